#pragma once

#include "core/json.h"
#include "records/row_list.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brovana {

// Formats an amount with the workspace's currency ("INR 12.50").
using MoneyFormat = std::function<std::string(const Json& amount)>;

// Where a cell is shown: the wide table words booleans as "Active"/"Disabled", cards do not.
enum class CellStyle { Table, Card };

// The columns of the record table for a page of this kind: every key of the first row on report
// pages; else up to seven of the preferred keys that some row holds; else up to five keys of the
// first row whose values are neither maps nor lists.
std::vector<std::string> chooseColumns(std::string_view kind, const RowList& rows);

// The text of one cell: money for prices, amounts and totals, booleans worded for the table,
// label for anything else; an absent amount is empty.
std::string cellText(std::string_view key, const Json& value, const MoneyFormat& money,
                     CellStyle style);

// A bill changed after it was made: it has an "invoiceId" and is flagged "isModified", carries a
// "modifiedAt", or an "updatedAt" that differs from its "createdAt".
bool isModified(const Json& record);

} // namespace brovana
