/*
 * Arms faults through configure() and spends them as requests arrive. A count per kind says how
 * many requests or commands still get that fault, and one mutex guards the settings and counts
 * together. intercept() acts before an ordinary request is handled, while loseAnswer() acts after
 * a command has been stored, so only the second leaves a change behind without an answer.
 */
#include "sandbox/faults.h"

#include <chrono>
#include <thread>

namespace brovana::sandbox {

namespace {

// Reads a count leniently: -3 becomes 0, while a missing key, "2" as text or 1.5 gives the
// fallback.
int count(const Json& body, const char* key, int fallback) {
    const auto it = body.find(key);
    return it != body.end() && it->is_number_integer() ? std::max(0, it->get<int>()) : fallback;
}

// A provider that gives up after the headers makes the server close the connection before the
// body is complete: the client never reads an answer.
void dropConnection(httplib::Response& response) {
    response.set_content_provider(
        64, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

} // namespace

// One body can arm several faults, and "count" serves both status and delay. The status range is
// checked before any field is written, so a bad status changes nothing. Kinds that are not named
// keep their earlier counts.
bool Faults::configure(const Json& body) {
    std::lock_guard lock(m_mutex);
    bool known = false;
    if (body.contains("status")) {
        const int status = count(body, "status", 0);
        if (status < 100 || status > 599)
            return false;
        m_status = status;
        m_statusCount = count(body, "count", 1);
        known = true;
    }
    if (body.contains("delayMs")) {
        m_delayMs = std::min(count(body, "delayMs", 0), 120000);
        m_delayCount = count(body, "count", 1);
        known = true;
    }
    if (body.contains("dropConnections")) {
        m_dropCount = count(body, "dropConnections", 0);
        known = true;
    }
    if (body.contains("loseAnswers")) {
        m_loseAnswers = count(body, "loseAnswers", 0);
        known = true;
    }
    return known;
}

void Faults::clear() {
    std::lock_guard lock(m_mutex);
    m_statusCount = m_delayCount = m_dropCount = m_loseAnswers = 0;
}

// A request spends at most one fault, in the order drop, status, delay. With one drop and one
// status armed, the first request loses its connection and the second gets the status.
bool Faults::intercept(httplib::Response& response) {
    int delay = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_dropCount > 0) {
            --m_dropCount;
            dropConnection(response);
            return true;
        }
        if (m_statusCount > 0) {
            --m_statusCount;
            response.status = m_status;
            response.set_content(
                Json{{"error", "Sandbox fault " + std::to_string(m_status) + "."}}.dump(),
                "application/json; charset=utf-8");
            return true;
        }
        if (m_delayCount > 0) {
            --m_delayCount;
            delay = m_delayMs;
        }
    }
    // Sleeps after the lock is released, so a delayed request does not hold up others that check
    // for faults.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return false;
}

bool Faults::loseAnswer(httplib::Response& response) {
    std::lock_guard lock(m_mutex);
    if (m_loseAnswers <= 0)
        return false;
    --m_loseAnswers;
    dropConnection(response);
    return true;
}

} // namespace brovana::sandbox
