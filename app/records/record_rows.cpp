/*
 * Derives the rows a page shows from its loaded JSON. pageRecords picks a row builder from ownRows
 * by page id or falls back to collectionRows, then pageFilters applies the page's fixed rules;
 * filterRows narrows the result by search text, status and dates, and pageRows chains the two.
 * Rows that are merely selected stay inside the shared page data, while rows that are reshaped or
 * merged are copied into a new array that the list owns. statusValue serves both the status filter
 * and its choices, so both compare the same text.
 */
#include "records/record_rows.h"

#include "core/records.h"
#include "core/time.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace brovana {

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test comes first: for a text shorter than the suffix the unsigned subtraction would
    // wrap and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The list at path inside the page data, its records in place.
RowList listAt(const std::shared_ptr<const Json>& pageData, std::string_view path) {
    // This shared_ptr constructor points at the nested value but shares ownership of the whole
    // page data, so the list stays valid after the caller lets go of its own pointer.
    return RowList(std::shared_ptr<const Json>(pageData, &valueAt(*pageData, path)));
}

std::string labelAt(const Json& row, std::string_view key) {
    return label(valueAt(row, key));
}

// The first of keys that is present and not null.
const Json& firstPresent(const Json& row, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        const Json& value = valueAt(row, key);
        if (!value.is_null())
            return value;
    }
    // Static because a reference is returned; a default Json is null, which is what callers get
    // when none of the keys has a value.
    static const Json none;
    return none;
}

// Strict on purpose of type: a text "true" or a number 1 does not count.
bool isTrue(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

// Calls each with every record of list, in place.
template <typename Each> void forEachRecord(const Json& list, Each each) {
    // A value that is not a list gives no calls, and entries that are not objects are skipped.
    if (list.is_array())
        for (const Json& entry : list)
            if (entry.is_object())
                each(entry);
}

// Flattens the time logs of the tasks into one list: a task with three logs gives three rows, a
// task without logs gives none.
RowList timesheetRows(const std::shared_ptr<const Json>& pageData) {
    Json rows = Json::array();
    for (const Json& task : listAt(pageData, "tasks"))
        forEachRecord(valueAt(task, "timeLogs"), [&](const Json& entry) {
            // Copied because the page data is const and shared. The task's title and id are
            // written after the copy, so they replace fields of the same name in the log.
            Json log = entry;
            log["task"] = valueAt(task, "title");
            log["taskId"] = valueAt(task, "id");
            rows.push_back(std::move(log));
        });
    return RowList::owning(std::move(rows));
}

// Merges two sources: interviews nested in applications come first, then the external interviews
// unchanged. An application whose "interview" is not an object adds no row.
RowList interviewRows(const std::shared_ptr<const Json>& pageData) {
    const Json& recruitment = valueAt(*pageData, "recruitment");
    Json rows = Json::array();
    forEachRecord(valueAt(recruitment, "applications"), [&](const Json& application) {
        const Json& interview = valueAt(application, "interview");
        if (!interview.is_object())
            return;
        Json row = Json::object();
        // Set before the interview's own fields are copied, so an "id" inside the interview wins
        // and the application's id is a fallback. "applicationId" is set after them and therefore
        // holds the application's id in either case.
        row["id"] = valueAt(application, "id");
        for (const auto& [key, value] : interview.items())
            row[key] = value;
        row["applicationId"] = valueAt(application, "id");
        rows.push_back(std::move(row));
    });
    forEachRecord(valueAt(recruitment, "externalInterviews"),
                  [&](const Json& external) { rows.push_back(external); });
    return RowList::owning(std::move(rows));
}

RowList recycledTaskRows(const std::shared_ptr<const Json>& pageData) {
    return listAt(pageData, "tasks").kept([](const Json& task) {
        return !labelAt(task, "deletedAt").empty();
    });
}

RowList wasteRows(const std::shared_ptr<const Json>& pageData) {
    return listAt(pageData, "stockMovements").kept([](const Json& movement) {
        return labelAt(movement, "type") == "waste";
    });
}

struct OwnRows {
    std::string_view pageId;
    RowList (*rows)(const std::shared_ptr<const Json>& pageData);
};

// Matched by exact page id in pageRecords; other pages read their collection. Rows built here
// still pass through pageFilters.
constexpr std::array ownRows{
    OwnRows{"platform/tasks/timesheets", timesheetRows},
    OwnRows{"platform/recruitment/calendar", interviewRows},
    OwnRows{"platform/tasks/recycle-bin", recycledTaskRows},
    OwnRows{"waste", wasteRows},
};

// Whether a delivery belongs to the signed-in rider. A user without an id owns nothing, so
// records that lack a rider are not shown to everyone.
bool ridesFor(const Json& delivery, const Json& drivers, const std::string& userId) {
    if (userId.empty())
        return false;
    if (labelAt(delivery, "riderId") == userId || labelAt(delivery, "driverUserId") == userId)
        return true;
    if (!drivers.is_array())
        return false;
    // The delivery may name its rider through "driver", the id of an entry in drivers. With driver
    // "d1" and user "u7" it matches when drivers holds {"id": "d1", "userId": "u7"}.
    const std::string driver = labelAt(delivery, "driver");
    return std::ranges::any_of(drivers, [&](const Json& entry) {
        return entry.is_object() && labelAt(entry, "id") == driver &&
               labelAt(entry, "userId") == userId;
    });
}

// The rules run one after another and add up: a row stays only if it passes each rule that applies
// to the page.
RowList pageFilters(const NativePage& page, RowList rows, const Json& pageData, const Json& user) {
    const auto status = [](const Json& row) { return labelAt(row, "status"); };
    if (page.id == "cancelled-orders")
        rows = rows.kept([&](const Json& row) { return status(row) == "Cancelled"; });
    if (page.id == "orders")
        rows = rows.kept([&](const Json& row) { return status(row) != "Cancelled"; });
    if (page.kind == "kitchen")
        rows = rows.kept([&](const Json& row) {
            const std::string s = status(row);
            return s == "New" || s == "Preparing" || s == "Ready";
        });
    if (page.kind == "delivery") {
        rows = rows.kept([](const Json& row) { return labelAt(row, "type") == "Delivery"; });
        if (page.id == "rider") {
            const std::string userId = label(valueAt(user, "id"));
            const Json& drivers = valueAt(pageData, "drivers");
            rows = rows.kept([&](const Json& row) { return ridesFor(row, drivers, userId); });
        }
    }
    // The two rules exclude each other: if both ran, a drafts page over the "tasks" collection
    // would first keep only drafts and then drop them all.
    if (endsWith(page.id, "/drafts"))
        rows = rows.kept([](const Json& row) { return isTrue(valueAt(row, "draft")); });
    else if (page.collection == "tasks")
        rows = rows.kept([](const Json& row) {
            return !isTrue(valueAt(row, "draft")) && labelAt(row, "deletedAt").empty();
        });
    if (endsWith(page.id, "/approvals"))
        rows = rows.kept([](const Json& row) {
            return labelAt(row, "approvalStatus") == "Pending" ||
                   labelAt(row, "reviewStatus") == "Pending";
        });
    return rows;
}

QString lowered(const std::string& text) {
    return QString::fromStdString(text).toLower();
}

// Joins the labels of the plain fields with spaces and searches the joined text, so a match may
// span neighbouring fields: status "New" followed by type "Delivery" is found by "new delivery".
// Nested lists and maps are not searched. The needle must already be in lower case, because only
// the record's text is lowered here.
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

// startOfDay without a zone means local time, so the date filter follows the local calendar day
// and not the UTC one.
Instant startOf(QDate day) {
    return fromEpochMillis(day.startOfDay().toMSecsSinceEpoch());
}

// The first key with a value decides: when "createdAt" is present but cannot be parsed, "date" and
// the others are not tried.
std::optional<Instant> recordDate(const Json& row) {
    return parseIsoDateTime(label(firstPresent(row, {"createdAt", "date", "dueDate", "at"})));
}

} // namespace

RowList collectionRows(const NativePage& page, const PageData& pageData) {
    if (!pageData.data)
        return {};
    if (pageData.users && page.collection == "users")
        return RowList(pageData.users);
    const Json& value = valueAt(*pageData.data, page.collection);
    // A map has to be rebuilt because its keys become part of the rows; anything else is passed on
    // in place.
    if (!value.is_object())
        return listAt(pageData.data, page.collection);
    Json rows = Json::array();
    for (const auto& [key, entry] : value.items()) {
        // For example {"t1": {"seats": 4}, "tax": 5} gives the rows {"id": "t1", "seats": 4} and
        // {"name": "tax", "value": 5}.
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
    return RowList::owning(std::move(rows));
}

RowList pageRecords(const NativePage& page, const PageData& pageData, const Json& user) {
    if (!pageData.data)
        return {};
    const auto own = std::ranges::find(ownRows, page.id, &OwnRows::pageId);
    RowList rows = own != ownRows.end() ? own->rows(pageData.data) : collectionRows(page, pageData);
    return pageFilters(page, std::move(rows), *pageData.data, user);
}

RowList filterRows(RowList rows, const RowFilters& filters) {
    if (!filters.search.empty()) {
        const QString needle = lowered(filters.search);
        rows = rows.kept([&](const Json& row) { return matchesSearch(row, needle); });
    }
    if (!filters.status.empty())
        rows = rows.kept([&](const Json& row) { return statusValue(row) == filters.status; });
    // The range is half open: with both dates on 5 May it runs from the start of that day up to,
    // but not including, 24 hours later. A missing end leaves that side unbounded. Once either
    // date is set, a record without a readable date is dropped.
    if (filters.from.isValid() || filters.to.isValid()) {
        const Instant from = filters.from.isValid() ? startOf(filters.from) : Instant::min();
        const Instant until =
            filters.to.isValid() ? startOf(filters.to) + std::chrono::hours(24) : Instant::max();
        rows = rows.kept([&](const Json& row) {
            const std::optional<Instant> at = recordDate(row);
            return at && *at >= from && *at < until;
        });
    }
    return rows;
}

RowList pageRows(const NativePage& page, const PageData& pageData, const Json& user,
                 const RowFilters& filters) {
    return filterRows(pageRecords(page, pageData, user), filters);
}

std::string statusValue(const Json& record) {
    return label(firstPresent(record, {"status", "payment", "active"}));
}

std::vector<std::string> statusChoices(const RowList& rows, const std::string& current) {
    std::vector<std::string> choices;
    for (const Json& row : rows) {
        std::string value = statusValue(row);
        if (!value.empty() && std::ranges::find(choices, value) == choices.end())
            choices.push_back(std::move(value));
    }
    // RecordsView passes rows already narrowed by `current`. When none is left, the chosen status
    // would disappear from the choices without this.
    if (!current.empty() && std::ranges::find(choices, current) == choices.end())
        choices.push_back(current);
    return choices;
}

} // namespace brovana
