#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brovana {

class SqliteConnection;

// A damaged local database that was moved out of the way, and what could still be read from it.
struct SetAsideDatabase {
    // Where the damaged file now lies (it is never deleted).
    std::string path;
    // Outbox entries copied into the new database, each with its idempotency key and status, so
    // that none is lost or sent a second time.
    std::int64_t changesRecovered = 0;
};

// Copies, row by row, what still reads from the damaged database at damagedPath into the new
// one: terminal settings, every outbox entry with its stored result, local records, offline
// sign-in verifiers and unprinted tickets. Rows on damaged pages are skipped; a file that does
// not open at all yields nothing. Answers the number of outbox entries copied.
std::int64_t salvageDatabase(SqliteConnection& fresh, const std::string& damagedPath,
                             const std::optional<std::string>& key);

} // namespace brovana
