/*
 * Converts a workspace between one JSON envelope and flat rows that can be stored record by
 * record. splitWorkspace turns the array members of `db` into rows and keeps the rest in the
 * envelope; merge does the reverse, laying local rows over server rows. Records are moved rather
 * than copied where the input may be used up. Matching relies on recordId, and grouping on the
 * rows of one collection standing next to each other.
 */
#include "offline/workspace_rows.h"

#include "core/records.h"

#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

namespace brovana {

namespace {

// Rows of one collection: [begin, end) of a vector ordered by collection.
struct Group {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The keys are views of strings in rows, so the map is valid only while those strings stay in
// place. Rows A, A, B give A {0, 2} and B {2, 3}; of a collection split into two runs only the
// last would remain.
std::map<std::string_view, Group> groupByCollection(const std::vector<RecordRow>& rows) {
    std::map<std::string_view, Group> groups;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j < rows.size() && rows[j].collection == rows[i].collection)
            ++j;
        groups[rows[i].collection] = {i, j};
        i = j;
    }
    return groups;
}

// Numbers that are not finite have no JSON text form and are stored as null.
void asStored(Json& value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        value = nullptr;
    else if (value.is_structured())
        for (Json& member : value)
            asStored(member);
}

// One row per element of records, in order. Elements without a usable id get "#" and their
// index; of two elements with the same id only the later one, at its own position, is kept.
void appendRows(std::vector<RecordRow>& rows, const std::string& collection, Json& records) {
    const std::size_t first = rows.size();
    std::unordered_map<std::string, std::size_t> latest;
    std::vector<bool> superseded(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string id = recordId(records[i]);
        if (id.empty())
            id = "#" + std::to_string(i);
        const auto [earlier, added] = latest.try_emplace(id, i);
        if (!added) {
            superseded[earlier->second] = true;
            earlier->second = i;
        }
        asStored(records[i]);
        rows.push_back(
            {collection, std::move(id), static_cast<std::int64_t>(i), std::move(records[i])});
    }
    if (latest.size() == records.size())
        return;
    // Closes the gaps left by superseded rows; rows of earlier collections, before first, are not
    // touched. With first = 5 and ids a, b, a, row 5 is dropped, rows 6 and 7 move to 5 and 6, and
    // the size becomes 7. Their positions stay 1 and 2.
    std::size_t kept = first;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (superseded[i])
            continue;
        if (kept != first + i)
            rows[kept] = std::move(rows[first + i]);
        ++kept;
    }
    rows.resize(kept);
}

} // namespace

std::string recordId(const Json& record) {
    if (!record.is_object())
        return {};
    const auto id = record.find("id");
    return id == record.end() ? std::string() : label(*id);
}

bool identicalJson(const Json& a, const Json& b) {
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    switch (a.type()) {
    case Json::value_t::object:
        // Members are compared pairwise in iteration order, so the same members in another order
        // count as different. The sizes are equal by now, so the end of a is also the end of b.
        for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
            if (left.key() != right.key() || !identicalJson(left.value(), right.value()))
                return false;
        }
        return true;
    case Json::value_t::array:
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!identicalJson(a[i], b[i]))
                return false;
        }
        return true;
    case Json::value_t::number_float:
        // Keeps 0.0 and -0.0 apart.
        return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    default:
        return a == b;
    }
}

SplitWorkspace splitWorkspace(Json envelope) {
    SplitWorkspace split;
    split.envelope = Json::object();
    Json db = Json::object();
    if (envelope.is_object()) {
        for (auto& [key, value] : envelope.items()) {
            if (key == "db")
                db = std::move(value);
            else if (key != "result" && key != "offline")
                split.envelope[key] = std::move(value);
        }
    }
    Json scalars = Json::object();
    if (db.is_object()) {
        // Read before the loop below moves the member into dbScalars.
        const double revision = number(atPath(db, "revision"));
        // Keeps the cast within std::int64_t, whose maximum is about 9.22e18; a larger value or
        // NaN fails the test and leaves revision at 0. A revision of 12.7 becomes 12.
        if (std::fabs(revision) < 9e18)
            split.revision = static_cast<std::int64_t>(std::trunc(revision));
        for (auto& [collection, value] : db.items()) {
            // An empty array yields neither a row nor a dbScalars entry.
            if (value.is_array())
                appendRows(split.rows, collection, value);
            else
                scalars[collection] = std::move(value);
        }
    }
    split.envelope["dbScalars"] = std::move(scalars);
    return split;
}

namespace {

// mergeWorkspace, moving the records out of serverRows.
Json merge(Json storedEnvelope, std::vector<RecordRow>& serverRows,
           const std::vector<RecordRow>& localRows) {
    Json db = Json::object();
    if (storedEnvelope.is_object()) {
        if (const auto scalars = storedEnvelope.find("dbScalars");
            scalars != storedEnvelope.end()) {
            if (scalars->is_object())
                db = *scalars;
            storedEnvelope.erase(scalars);
        }
    } else {
        storedEnvelope = Json::object();
    }

    // Both maps view collection names inside the rows, which stay valid below because only data is
    // moved out. They iterate sorted by name, so collections are added in that order, the server's
    // first and then those found only locally.
    const auto serverGroups = groupByCollection(serverRows);
    const auto localGroups = groupByCollection(localRows);
    std::vector<std::string_view> collections;
    for (const auto& [name, group] : serverGroups)
        collections.push_back(name);
    for (const auto& [name, group] : localGroups)
        if (!serverGroups.contains(name))
            collections.push_back(name);
    // An ordered object copies its members when it grows: room for every collection first.
    db.get_ref<Json::object_t&>().reserve(db.size() + collections.size());

    for (std::string_view name : collections) {
        const auto local = localGroups.find(name);
        const auto server = serverGroups.find(name);
        const Group localGroup = local == localGroups.end() ? Group{} : local->second;
        const Group serverGroup = server == serverGroups.end() ? Group{} : server->second;
        Json merged = Json::array();
        // Sized once: a large collection reallocated as it grows would free big blocks.
        Json::array_t& records = merged.get_ref<Json::array_t&>();
        records.reserve(localGroup.end - localGroup.begin + serverGroup.end - serverGroup.begin);
        std::unordered_map<std::string_view, const Json*> localById;
        for (std::size_t i = localGroup.begin; i < localGroup.end; ++i) {
            const RecordRow& row = localRows[i];
            localById.emplace(row.id, &row.data);
            // Only a boolean true counts. A local row without it shows up solely in place of a
            // server row with its id, and is left out when there is none.
            if (row.data.is_object() && row.data.value("localOnly", Json()) == true)
                records.push_back(row.data);
        }
        for (std::size_t i = serverGroup.begin; i < serverGroup.end; ++i) {
            Json& record = serverRows[i].data;
            // The id comes from the record and not from the row, so a record stored under "#" and
            // its index is not replaced. Example: local n (localOnly) and b over server a and b
            // give n, a, local b.
            const std::string id = localById.empty() ? std::string() : recordId(record);
            const auto replacement = id.empty() ? localById.end() : localById.find(id);
            if (replacement != localById.end()) {
                records.push_back(*replacement->second);
                continue;
            }
            records.push_back(std::move(record));
        }
        db[std::string(name)] = std::move(merged);
    }
    storedEnvelope["db"] = std::move(db);
    return storedEnvelope;
}

} // namespace

// serverRows is taken by value because merge empties its records; pass it with std::move to avoid
// a copy.
Json mergeWorkspace(Json storedEnvelope, std::vector<RecordRow> serverRows,
                    const std::vector<RecordRow>& localRows) {
    return merge(std::move(storedEnvelope), serverRows, localRows);
}

Json moveIntoWorkspace(const Json& storedEnvelope, std::vector<RecordRow>& serverRows) {
    // With no local rows nothing is inserted or replaced, so records keep their row order: rows
    // with positions 1 and 2 land at indexes 0 and 1.
    return merge(storedEnvelope, serverRows, {});
}

} // namespace brovana
