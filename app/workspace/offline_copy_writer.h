#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace brovana {

class OfflineWorkspaceCache;

// Writes outlets' offline copies into the offline workspace cache on a thread of its own, one
// after another, so that the window never waits while the copy of a large outlet is written. A
// copy still waiting when a newer one of the same outlet is handed over is left out: the newer
// one replaces it.
class OfflineCopyWriter {
public:
    explicit OfflineCopyWriter(OfflineWorkspaceCache& cache);
    // Waits for the copy being written.
    ~OfflineCopyWriter();
    OfflineCopyWriter(const OfflineCopyWriter&) = delete;
    OfflineCopyWriter& operator=(const OfflineCopyWriter&) = delete;

    // Hands the copy over and answers, once it is done, why it could not be written; empty when
    // it was written, was stored already, or was replaced by a newer copy.
    QCoro::Task<std::string> write(std::string server, Json session, std::string outletId,
                                   std::shared_ptr<const Json> envelope);
    // Waits for every copy handed over so far.
    void wait();

private:
    // The last copy handed over, by outlet; read on the writing thread.
    struct Latest {
        std::mutex mutex;
        std::map<std::string, std::uint64_t> handedOver;
    };

    OfflineWorkspaceCache& m_cache;
    std::shared_ptr<Latest> m_latest = std::make_shared<Latest>();
    std::uint64_t m_handedOver = 0;
    QThreadPool m_thread;
};

} // namespace brovana
