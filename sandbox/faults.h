#pragma once

#include "core/json.h"

#include <httplib.h>
#include <mutex>

namespace brovana::sandbox {

// Faults that tests switch on through "/__sandbox/fault": the next requests fail with a status,
// are delayed, or lose their connection. Thread-safe.
class Faults {
public:
    // Reads {"status", "count"}, {"delayMs", "count"} or {"dropConnections"}; false when the
    // body names none of them.
    bool configure(const Json& body);
    void clear();
    // Applies a pending fault to an ordinary request; true when the request is answered.
    bool intercept(httplib::Response& response);

private:
    std::mutex m_mutex;
    int m_status = 0;
    int m_statusCount = 0;
    int m_delayMs = 0;
    int m_delayCount = 0;
    int m_dropCount = 0;
};

} // namespace brovana::sandbox
