#pragma once

#include "core/json.h"

#include <functional>
#include <string_view>

namespace brovana::reports {

// Calls visit(element) for each element of a list, in order, fetching the records a few places
// ahead into the processor cache: each record's object and member table, and when nestedList
// names a list member of the records (an order's items), that list and its records as well.
// The records of a large workspace lie scattered in memory; without this every record would
// wait for memory several times before any work is done on it.
void eachElement(const Json& list, const std::function<void(const Json&)>& visit,
                 std::string_view nestedList = {});

} // namespace brovana::reports
