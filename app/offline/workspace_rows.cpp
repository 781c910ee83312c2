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

} // namespace

std::string recordId(const Json& record) {
    if (!record.is_object())
        return {};
    const auto id = record.find("id");
    return id == record.end() ? std::string() : label(*id);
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
        const double revision = number(atPath(db, "revision"));
        if (std::fabs(revision) < 9e18)
            split.revision = static_cast<std::int64_t>(std::trunc(revision));
        for (auto& [collection, value] : db.items()) {
            if (!value.is_array()) {
                scalars[collection] = std::move(value);
                continue;
            }
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::string id = recordId(value[i]);
                if (id.empty())
                    id = "#" + std::to_string(i);
                split.rows.push_back(
                    {collection, std::move(id), static_cast<std::int64_t>(i), std::move(value[i])});
            }
        }
    }
    split.envelope["dbScalars"] = std::move(scalars);
    return split;
}

Json mergeWorkspace(Json storedEnvelope, std::vector<RecordRow> serverRows,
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

    const auto serverGroups = groupByCollection(serverRows);
    const auto localGroups = groupByCollection(localRows);
    std::vector<std::string_view> collections;
    for (const auto& [name, group] : serverGroups)
        collections.push_back(name);
    for (const auto& [name, group] : localGroups)
        if (!serverGroups.contains(name))
            collections.push_back(name);

    for (std::string_view name : collections) {
        Json merged = Json::array();
        std::unordered_map<std::string_view, const Json*> localById;
        if (const auto local = localGroups.find(name); local != localGroups.end()) {
            for (std::size_t i = local->second.begin; i < local->second.end; ++i) {
                const RecordRow& row = localRows[i];
                localById.emplace(row.id, &row.data);
                if (row.data.is_object() && row.data.value("localOnly", Json()) == true)
                    merged.push_back(row.data);
            }
        }
        if (const auto server = serverGroups.find(name); server != serverGroups.end()) {
            for (std::size_t i = server->second.begin; i < server->second.end; ++i) {
                Json& record = serverRows[i].data;
                const std::string id = localById.empty() ? std::string() : recordId(record);
                const auto local = id.empty() ? localById.end() : localById.find(id);
                if (local == localById.end())
                    merged.push_back(std::move(record));
                else
                    merged.push_back(*local->second);
            }
        }
        db[std::string(name)] = std::move(merged);
    }
    storedEnvelope["db"] = std::move(db);
    return storedEnvelope;
}

} // namespace brovana
