#pragma once

#include "core/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brovana {

// One stored record of a workspace collection.
struct RecordRow {
    std::string collection;
    std::string id;
    std::int64_t position = 0;
    Json data;
};

// A workspace envelope split for storage: the envelope without `db`, `result` and `offline`
// plus `dbScalars` (every non-array member of `db`), and one row per element of every array
// member of `db`, grouped by collection in member order and by position within each. Elements
// without a usable id get "#" followed by their index; of two elements of one collection with
// the same id only the later one is kept, at its own position. Numbers that are not finite
// become null, as they read back from JSON text.
struct SplitWorkspace {
    Json envelope;
    std::int64_t revision = 0;
    std::vector<RecordRow> rows;
};

// The records are moved out of envelope.
SplitWorkspace splitWorkspace(Json envelope);

// True when a and b are the same value with the same JSON types throughout, and so are written
// as the same text (1 and 1.0 are equal numbers but are not identical).
bool identicalJson(const Json& a, const Json& b);

// The identifier under which a record is stored: its `id` as text, or "" without one.
std::string recordId(const Json& record);

// Rebuilds an envelope from its stored form. serverRows and localRows each hold one run of rows
// per collection, ordered by position. Per collection: first the local rows marked localOnly
// (newest first), then the server rows, each replaced by the local row with the same id.
Json mergeWorkspace(Json storedEnvelope, std::vector<RecordRow> serverRows,
                    const std::vector<RecordRow>& localRows);

// What mergeWorkspace gives with no local rows, built by moving the records of serverRows in
// (their data is left null). The record of serverRows[i] is at its collection's index i minus
// the index of the collection's first row.
Json moveIntoWorkspace(const Json& storedEnvelope, std::vector<RecordRow>& serverRows);

} // namespace brovana
