// A workspace envelope split for storage and merged back with local rows gives what the store
// promises: the scalars and the collections (an element per id, the later one kept), local rows
// marked localOnly first, then each server record or the local row with its id.
//
// Input: {"envelope": any, "local": [{"collection", "id", "data"}, ...]}.
#include "core/records.h"
#include "fuzz_input.h"
#include "offline/workspace_rows.h"

#include <algorithm>
#include <map>
#include <set>

using namespace brovana;

namespace {

// The merge as the store describes it, built the plain way.
Json expectedMerge(const Json& envelope, const std::vector<RecordRow>& localRows) {
    Json expected = Json::object();
    Json db = Json::object();
    if (envelope.is_object()) {
        for (const auto& [key, value] : envelope.items())
            if (key == "db")
                db = value;
            else if (key != "result" && key != "offline")
                expected[key] = value;
    }
    std::map<std::string, Json> collections;
    Json merged = Json::object();
    if (db.is_object()) {
        for (const auto& [key, value] : db.items()) {
            if (!value.is_array()) {
                merged[key] = value;
                continue;
            }
            // Later elements with an id already seen replace the earlier one at their own place.
            std::vector<std::pair<std::string, Json>> kept;
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::string id = recordId(value[i]);
                if (id.empty())
                    id = "#" + std::to_string(i);
                std::erase_if(kept, [&](const auto& row) { return row.first == id; });
                kept.emplace_back(id, value[i]);
            }
            Json list = Json::array();
            for (auto& [id, record] : kept)
                list.push_back(record);
            if (!list.empty())
                collections[key] = list;
        }
    }
    std::set<std::string> names;
    for (const auto& [name, list] : collections)
        names.insert(name);
    for (const RecordRow& row : localRows)
        names.insert(row.collection);
    for (const std::string& name : names) {
        Json list = Json::array();
        for (const RecordRow& row : localRows)
            if (row.collection == name && row.data.is_object() &&
                row.data.value("localOnly", Json()) == true)
                list.push_back(row.data);
        for (const Json& record : collections[name]) {
            const std::string id = recordId(record);
            const auto local = std::find_if(localRows.begin(), localRows.end(), [&](const auto& r) {
                return !id.empty() && r.collection == name && r.id == id;
            });
            list.push_back(local != localRows.end() ? local->data : record);
        }
        merged[name] = list;
    }
    expected["db"] = merged;
    return expected;
}

// Order of members aside, as the stored text reads back.
bool sameContent(const Json& a, const Json& b) {
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

std::vector<RecordRow> localRowsOf(const Json& input) {
    std::vector<RecordRow> rows;
    std::set<std::pair<std::string, std::string>> seen;
    for (const Json& row : records(input.value("local", Json()))) {
        RecordRow local{label(row.value("collection", Json())), label(row.value("id", Json())), 0,
                        row.value("data", Json::object())};
        // The table's key: one local row per collection and id.
        if (seen.insert({local.collection, local.id}).second)
            rows.push_back(std::move(local));
    }
    // As the store reads them: by collection, then by position.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.collection < b.collection; });
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::jsonOf(data, size);
    if (!input || !input->is_object() || !fuzz::allFinite(*input))
        return 0;
    const Json envelope = input->value("envelope", Json());
    const std::vector<RecordRow> localRows = localRowsOf(*input);

    SplitWorkspace split = splitWorkspace(envelope);
    const Json merged = mergeWorkspace(split.envelope, split.rows, localRows);
    FUZZ_CHECK(sameContent(merged, expectedMerge(envelope, localRows)));
    return 0;
}
