#pragma once

#include "core/json.h"
#include "model/native_page.h"
#include "records/row_list.h"

#include <QDate>
#include <memory>
#include <string>
#include <vector>

namespace brovana {

// What the person narrowed the record list to; empty text and invalid dates mean "no filter".
struct RowFilters {
    std::string search = {};
    std::string status = {};
    QDate from = {};
    QDate to = {};
};

// The records at the page's collection path. A map there gives one record per entry: an entry
// holding a map becomes that map with "id" set to the entry's key first (the map's own "id"
// wins), any other entry becomes {"name": key, "value": value}. The records of a list are read in
// place and keep the page data alive. The collection "users" is the outlet's people when the
// page data has them beside its data.
RowList collectionRows(const NativePage& page, const PageData& pageData);

// The records of a page before the person's filters: its own rows when it builds them from
// several lists, else the collection, then the page's fixed filters. `user` is the session's
// user record (the rider page keeps only that rider's deliveries).
RowList pageRecords(const NativePage& page, const PageData& pageData, const Json& user);

// The page's records after the search text, status and date range.
RowList filterRows(RowList rows, const RowFilters& filters);

// pageRecords followed by filterRows: the rows the record views show.
RowList pageRows(const NativePage& page, const PageData& pageData, const Json& user,
                 const RowFilters& filters);

// The text of a record's status: its "status", else "payment", else "active" (the first that is
// present and not null), as label.
std::string statusValue(const Json& record);

// The choices of the status filter after "All statuses": the distinct non-empty status values of
// the rows in order of first appearance, then `current` when it is set and not among them.
std::vector<std::string> statusChoices(const RowList& rows, const std::string& current);

} // namespace brovana
