#pragma once

#include "core/json.h"

#include <cstdint>
#include <optional>

namespace brovana {

// Readers for the workspace envelope of one outlet ({db, users, user, outlets, outletId, ...}).
// All are lenient: a missing or mistyped member reads as empty.

// The staff list: the envelope's "users" array, else db.users, else [].
Json envelopeUsers(const Json& envelope);

// A member of db is a collection when it holds an array; anything else (settings, revision) is a
// scalar.
bool isCollection(const Json& dbMember);
// The collection members of db, in their order, as an object; {} when db is not an object.
Json collections(const Json& db);
// The scalar members of db, in their order, as an object; {} when db is not an object.
Json scalars(const Json& db);

// db.revision when it is a JSON integer.
std::optional<std::int64_t> envelopeRevision(const Json& envelope);

} // namespace brovana
