#pragma once

#include "core/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace brovana::test {

// Sets TZ for the lifetime of the object and restores the previous value afterwards.
class LocalZone {
public:
    explicit LocalZone(const char* zone);
    ~LocalZone();
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::string m_saved;
    bool m_hadZone;
};

// Runs a report with "YYYY-MM-DD" bounds ("" for none) at a fixed time (2025-06-15 12:00 UTC).
Json report(const Json& collections, std::string_view id, std::string_view from = "",
            std::string_view until = "");

// The values of one column, row by row.
Json column(const Json& rows, const std::string& name);

// The column titles of the first row.
std::vector<std::string> columnsOf(const Json& rows);

} // namespace brovana::test
