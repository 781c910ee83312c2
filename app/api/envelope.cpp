/*
 * Reads the staff list and the revision from a workspace envelope and splits its db into arrays
 * and everything else.
 */
#include "api/envelope.h"

#include "core/records.h"

namespace brovana {
namespace {

Json membersWhere(const Json& db, bool wantCollections) {
    Json selected = Json::object();
    if (!db.is_object()) {
        return selected;
    }
    for (const auto& [key, value] : db.items()) {
        // One test serves both halves, so a member lands in exactly one of collections and
        // scalars.
        if (isCollection(value) == wantCollections) {
            selected[key] = value;
        }
    }
    return selected;
}

} // namespace

Json envelopeUsers(const Json& envelope) {
    // The first array found wins, even an empty one: "users": [] hides a filled db.users.
    for (const char* path : {"users", "db.users"}) {
        Json users = atPath(envelope, path);
        if (users.is_array()) {
            return users;
        }
    }
    return Json::array();
}

bool isCollection(const Json& dbMember) {
    return dbMember.is_array();
}

Json collections(const Json& db) {
    return membersWhere(db, true);
}

Json scalars(const Json& db) {
    return membersWhere(db, false);
}

std::optional<std::int64_t> envelopeRevision(const Json& envelope) {
    const Json revision = atPath(envelope, "db.revision");
    if (!isInteger(revision)) {
        return std::nullopt;
    }
    return revision.get<std::int64_t>();
}

} // namespace brovana
