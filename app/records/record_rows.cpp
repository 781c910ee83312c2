#include "records/record_rows.h"

#include "core/records.h"
#include "core/time.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace brovana {

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Json keepIf(const Json& rows, const std::function<bool(const Json&)>& keep) {
    Json kept = Json::array();
    for (const Json& row : rows)
        if (keep(row))
            kept.push_back(row);
    return kept;
}

// The first of keys that is present and not null.
Json firstPresent(const Json& row, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        const Json value = atPath(row, key);
        if (!value.is_null())
            return value;
    }
    return nullptr;
}

bool isTrue(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

Json timesheetRows(const Json& pageData) {
    Json rows = Json::array();
    for (const Json& task : records(atPath(pageData, "tasks")))
        for (Json log : records(atPath(task, "timeLogs"))) {
            log["task"] = atPath(task, "title");
            log["taskId"] = atPath(task, "id");
            rows.push_back(std::move(log));
        }
    return rows;
}

Json interviewRows(const Json& pageData) {
    const Json recruitment = record(atPath(pageData, "recruitment"));
    Json rows = Json::array();
    for (const Json& application : records(atPath(recruitment, "applications"))) {
        const Json interview = atPath(application, "interview");
        if (!interview.is_object())
            continue;
        Json row = Json::object();
        row["id"] = atPath(application, "id");
        for (const auto& [key, value] : interview.items())
            row[key] = value;
        row["applicationId"] = atPath(application, "id");
        rows.push_back(std::move(row));
    }
    for (const Json& external : records(atPath(recruitment, "externalInterviews")))
        rows.push_back(external);
    return rows;
}

Json recycledTaskRows(const Json& pageData) {
    return keepIf(records(atPath(pageData, "tasks")),
                  [](const Json& task) { return !label(atPath(task, "deletedAt")).empty(); });
}

Json wasteRows(const Json& pageData) {
    return keepIf(records(atPath(pageData, "stockMovements")),
                  [](const Json& movement) { return label(atPath(movement, "type")) == "waste"; });
}

struct OwnRows {
    std::string_view pageId;
    Json (*rows)(const Json& pageData);
};

constexpr std::array ownRows{
    OwnRows{"platform/tasks/timesheets", timesheetRows},
    OwnRows{"platform/recruitment/calendar", interviewRows},
    OwnRows{"platform/tasks/recycle-bin", recycledTaskRows},
    OwnRows{"waste", wasteRows},
};

// Whether a delivery belongs to the signed-in rider. A user without an id owns nothing, so
// records that lack a rider are not shown to everyone.
bool ridesFor(const Json& delivery, const Json& pageData, const std::string& userId) {
    if (userId.empty())
        return false;
    if (label(atPath(delivery, "riderId")) == userId ||
        label(atPath(delivery, "driverUserId")) == userId)
        return true;
    const std::string driver = label(atPath(delivery, "driver"));
    return std::ranges::any_of(records(atPath(pageData, "drivers")), [&](const Json& entry) {
        return label(atPath(entry, "id")) == driver && label(atPath(entry, "userId")) == userId;
    });
}

Json pageFilters(const NativePage& page, Json rows, const Json& pageData, const Json& user) {
    const auto status = [](const Json& row) { return label(atPath(row, "status")); };
    if (page.id == "cancelled-orders")
        rows = keepIf(rows, [&](const Json& row) { return status(row) == "Cancelled"; });
    if (page.id == "orders")
        rows = keepIf(rows, [&](const Json& row) { return status(row) != "Cancelled"; });
    if (page.kind == "kitchen")
        rows = keepIf(rows, [&](const Json& row) {
            const std::string s = status(row);
            return s == "New" || s == "Preparing" || s == "Ready";
        });
    if (page.kind == "delivery") {
        rows =
            keepIf(rows, [](const Json& row) { return label(atPath(row, "type")) == "Delivery"; });
        if (page.id == "rider") {
            const std::string userId = label(atPath(user, "id"));
            rows = keepIf(rows, [&](const Json& row) { return ridesFor(row, pageData, userId); });
        }
    }
    if (endsWith(page.id, "/drafts"))
        rows = keepIf(rows, [](const Json& row) { return isTrue(atPath(row, "draft")); });
    else if (page.collection == "tasks")
        rows = keepIf(rows, [](const Json& row) {
            return !isTrue(atPath(row, "draft")) && label(atPath(row, "deletedAt")).empty();
        });
    if (endsWith(page.id, "/approvals"))
        rows = keepIf(rows, [](const Json& row) {
            return label(atPath(row, "approvalStatus")) == "Pending" ||
                   label(atPath(row, "reviewStatus")) == "Pending";
        });
    return rows;
}

QString lowered(const std::string& text) {
    return QString::fromStdString(text).toLower();
}

bool matchesSearch(const Json& row, const QString& needle) {
    std::string haystack;
    for (const auto& [key, value] : row.items()) {
        if (value.is_object() || value.is_array())
            continue;
        if (!haystack.empty())
            haystack += ' ';
        haystack += label(value);
    }
    return lowered(haystack).contains(needle);
}

Instant startOf(QDate day) {
    return fromEpochMillis(day.startOfDay().toMSecsSinceEpoch());
}

std::optional<Instant> recordDate(const Json& row) {
    return parseIsoDateTime(label(firstPresent(row, {"createdAt", "date", "dueDate", "at"})));
}

} // namespace

Json collectionRows(const NativePage& page, const Json& pageData) {
    Json value = atPath(pageData, page.collection);
    if (!value.is_object())
        return records(std::move(value));
    Json rows = Json::array();
    for (const auto& [key, entry] : value.items()) {
        Json row = Json::object();
        if (entry.is_object()) {
            row["id"] = key;
            for (const auto& [field, fieldValue] : entry.items())
                row[field] = fieldValue;
        } else {
            row["name"] = key;
            row["value"] = entry;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Json pageRecords(const NativePage& page, const Json& pageData, const Json& user) {
    const auto own = std::ranges::find(ownRows, page.id, &OwnRows::pageId);
    Json rows = own != ownRows.end() ? own->rows(pageData) : collectionRows(page, pageData);
    return pageFilters(page, std::move(rows), pageData, user);
}

Json filterRows(Json rows, const RowFilters& filters) {
    Json kept = records(std::move(rows));
    if (!filters.search.empty()) {
        const QString needle = lowered(filters.search);
        kept = keepIf(kept, [&](const Json& row) { return matchesSearch(row, needle); });
    }
    if (!filters.status.empty())
        kept = keepIf(kept, [&](const Json& row) { return statusValue(row) == filters.status; });
    if (filters.from.isValid() || filters.to.isValid()) {
        const std::optional<Instant> from =
            filters.from.isValid() ? std::optional(startOf(filters.from)) : std::nullopt;
        const std::optional<Instant> until =
            filters.to.isValid() ? std::optional(startOf(filters.to) + std::chrono::hours(24))
                                 : std::nullopt;
        kept = keepIf(kept, [&](const Json& row) {
            const std::optional<Instant> at = recordDate(row);
            return at && (!from || *at >= *from) && (!until || *at < *until);
        });
    }
    return kept;
}

Json pageRows(const NativePage& page, const Json& pageData, const Json& user,
              const RowFilters& filters) {
    return filterRows(pageRecords(page, pageData, user), filters);
}

std::string statusValue(const Json& record) {
    return label(firstPresent(record, {"status", "payment", "active"}));
}

std::vector<std::string> statusChoices(const Json& rows, const std::string& current) {
    std::vector<std::string> choices;
    if (!rows.is_array())
        return choices;
    for (const Json& row : rows) {
        if (!row.is_object())
            continue;
        std::string value = statusValue(row);
        if (!value.empty() && std::ranges::find(choices, value) == choices.end())
            choices.push_back(std::move(value));
    }
    if (!current.empty() && std::ranges::find(choices, current) == choices.end())
        choices.push_back(current);
    return choices;
}

} // namespace brovana
