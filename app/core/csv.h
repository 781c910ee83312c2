#pragma once

#include "core/json.h"

#include <span>
#include <string>

namespace brovana {

// The CSV text of one value: label(value), with a leading "'" when a text looks like a
// spreadsheet formula, double quotes doubled, and always enclosed in double quotes.
std::string exportCell(const Json& value);

// A CSV document of a list of records: the union of their keys (in order of first occurrence,
// secret keys left out) as the header line, then one line per record (secret keys nested in
// record and list cells left out too); lines are joined with
// CR LF and there is no line break after the last. An empty list gives "".
std::string exportCsv(const Json& records);
// The same of records read where they are.
std::string exportCsv(std::span<const Json* const> records);

} // namespace brovana
