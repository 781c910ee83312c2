/*
 * Runs the writing of offline copies as jobs on a pool with a single thread. write() numbers a
 * copy, notes the number under its outlet and awaits the job, which gives up when the noted number
 * is no longer its own.
 */
#include "workspace/offline_copy_writer.h"

#include "api/offline_workspace_cache.h"
#include "platform/background_threads.h"
#include "platform/pool_task.h"

namespace brovana {

// Jobs use the cache by reference, so it must outlive the writer, whose destructor waits for them.
OfflineCopyWriter::OfflineCopyWriter(OfflineWorkspaceCache& cache)
    : m_cache(cache) {
    // One thread keeps the jobs from overlapping.
    m_thread.setMaxThreadCount(1);
}

OfflineCopyWriter::~OfflineCopyWriter() {
    m_thread.waitForDone();
}

QCoro::Task<std::string> OfflineCopyWriter::write(std::string server, Json session,
                                                  std::string outletId,
                                                  std::shared_ptr<const Json> envelope) {
    // Raised without the lock, so write() must be called from one thread. If an outlet's copies 1
    // and 2 both wait, job 1 finds 2 noted and returns without writing.
    const std::uint64_t number = ++m_handedOver;
    {
        const std::lock_guard lock(m_latest->mutex);
        m_latest->handedOver[outletId] = number;
    }
    // Built apart from the co_await: GCC 12 mishandles temporaries inside one.
    auto writing = [&cache = m_cache, latest = m_latest, number, server = std::move(server),
                    session = std::move(session), outletId = std::move(outletId),
                    envelope = std::move(envelope)]() -> std::string {
        lowerToBackgroundPriority();
        {
            const std::lock_guard lock(latest->mutex);
            if (latest->handedOver[outletId] != number)
                return {};
        }
        try {
            cache.rememberWorkspace(server, session, outletId, envelope);
        } catch (const std::exception& failure) {
            // Passed on as text rather than thrown, so that awaiting the copy does not fail the
            // page.
            return failure.what();
        }
        return {};
    };
    QCoro::Task<std::string> written = runOnPool<std::string>(m_thread, std::move(writing));
    co_return co_await std::move(written);
}

void OfflineCopyWriter::wait() {
    m_thread.waitForDone();
}

} // namespace brovana
