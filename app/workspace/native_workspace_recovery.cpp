/*
 * Counts the queued changes of the open outlet and replays them once a fresh session shows that
 * the same user may still work there. refreshRecoveryCount keeps m_pendingRecovery, which load()
 * reads to decide whether to call recoverChanges. That method replays, loads silently and counts
 * again, holding m_busy and m_recovering so that no second run starts meanwhile.
 */
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "core/time.h"
#include "platform/clock.h"
#include "workspace/change_recovery.h"
#include "workspace/native_workspace.h"

#include <QPointer>
#include <algorithm>

namespace brovana {

namespace {

constexpr const char* otherAccount = "Sign in to the original account to recover these changes.";
constexpr const char* outletChanged =
    "Access to this outlet changed. Pending changes were retained for review.";

// Ids (as text) of the outlets the fetched session may still work in.
std::set<std::string> workableOutlets(const Json& session) {
    std::set<std::string> ids;
    for (const auto& outlet : records(atPath(session, "outlets"))) {
        const std::string status = label(atPath(outlet, "status"));
        // Only these three statuses shut an outlet out; any other status counts as workable.
        if (status != "Deleted" && status != "Archived" && status != "Suspended")
            ids.insert(label(atPath(outlet, "id")));
    }
    return ids;
}

} // namespace

QCoro::Task<void> NativeWorkspace::refreshRecoveryCount() {
    QPointer<NativeWorkspace> self(this);
    const Json expiresAt = atPath(*m_session, "expiresAt");
    // Compared in milliseconds. A withdrawn session with expiresAt 0 is never valid, and a value
    // that is not a number counts as expired.
    const bool sessionValid =
        expiresAt.is_number() && number(expiresAt) > epochMillis(m_services.clock.now());
    ChangeRecovery* changes = recovery();
    if (!m_outletId || !sessionValid || !changes) {
        m_pendingRecovery = 0;
        emit changed();
        co_return;
    }
    // Copied because the outlet may be switched during the await; a count that arrives for the
    // earlier outlet is dropped below.
    const std::string outletId = *m_outletId;
    try {
        const std::vector<QueuedMutation> pending = co_await changes->entries(outletId);
        if (!self || m_outletId != outletId)
            co_return;
        m_pendingRecovery = static_cast<int>(pending.size());
        emit changed();
    } catch (const ApiException&) {
        // The previous count stays.
    }
}

// Without an outlet or a recovery the list is empty. A failure to read the entries goes to the
// caller, unlike in refreshRecoveryCount.
QCoro::Task<std::vector<QueuedMutation>> NativeWorkspace::reviewEntries() {
    ChangeRecovery* changes = recovery();
    if (!m_outletId || !changes)
        co_return std::vector<QueuedMutation>();
    co_return co_await changes->entries(*m_outletId);
}

QCoro::Task<void> NativeWorkspace::acknowledgeRejection(std::string signature) {
    ChangeRecovery* changes = recovery();
    if (!changes)
        co_return;
    QPointer<NativeWorkspace> self(this);
    // If this throws, the exception goes to the caller and the count stays as it was.
    co_await changes->acknowledge(std::move(signature));
    if (self)
        co_await refreshRecoveryCount();
}

QCoro::Task<void> NativeWorkspace::recoverChanges() {
    QPointer<NativeWorkspace> self(this);
    // Nothing is replayed while an offline copy is shown, as that marks a lost connection.
    if (m_busy || m_recovering || m_offlineCopy)
        co_return;
    m_busy = true;
    m_recovering = true;
    emit changed();
    const int number = m_loadNumber;
    const std::optional<std::string> outletId = m_outletId;

    std::optional<ApiException> failure;
    try {
        Json fetched = co_await m_services.api.getSession();
        if (!self)
            co_return;
        // When a newer load or an outlet switch came in between, the replay is skipped, but the
        // flags are still reset below.
        if (isLatest(number) && m_outletId == outletId) {
            // Both checks come before the session is replaced, so a mismatch leaves it unchanged
            // and sends no change under another account.
            if (label(atPath(fetched, "user.id")) != userId())
                throw ApiException(otherAccount);
            if (!outletId || !workableOutlets(fetched).contains(*outletId))
                throw ApiException(outletChanged);
            *m_session = std::move(fetched);
            if (ChangeRecovery* changes = recovery()) {
                std::set<std::string> allowed;
                // The replay is limited to the open outlet, even if the user may work in others.
                allowed.insert(*outletId);
                co_await changes->replay(std::move(allowed));
                if (!self)
                    co_return;
            }
            // Brings the page up to date with the replayed changes. m_recovering is still set, so
            // this load does not start another recovery.
            co_await load(true);
        }
    } catch (const ApiException& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = ApiException(error.what());
    }
    if (!self)
        co_return;
    // load() keeps its own failures in m_error and does not pass them on as exceptions, so without
    // a failure here its message is left standing.
    if (failure) {
        const auto status = failure->statusCode();
        if (status == 401 || status == 403)
            invalidateAccess();
        m_error = failure->message();
    }
    m_busy = false;
    m_recovering = false;
    emit changed();
    co_await refreshRecoveryCount();
}

} // namespace brovana
