#pragma once

#include "core/json.h"

#include <httplib.h>
#include <mutex>

namespace brovana::sandbox {

// Faults that tests switch on through "/__sandbox/fault": the next requests fail with a status,
// are delayed, or lose their connection before they are handled; or the next applied commands
// lose their answer after the change is stored. Thread-safe.
class Faults {
public:
    // Reads {"status", "count"}, {"delayMs", "count"}, {"dropConnections"} or {"loseAnswers"};
    // false when the body names none of them.
    bool configure(const Json& body);
    void clear();
    // Applies a pending fault to an ordinary request; true when the request is answered.
    bool intercept(httplib::Response& response);
    // Called once a command has been applied and stored: true when its answer is to be lost, in
    // which case the response drops the connection instead of answering.
    bool loseAnswer(httplib::Response& response);

private:
    std::mutex m_mutex;
    int m_status = 0;
    int m_statusCount = 0;
    int m_delayMs = 0;
    int m_delayCount = 0;
    int m_dropCount = 0;
    int m_loseAnswers = 0;
};

} // namespace brovana::sandbox
