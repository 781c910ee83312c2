/*
 * Loads the open page of the workspace from a local answer, the server or a stored copy, hands it
 * to acceptAnswer and tells the views with changed(). Each load takes a number, and the checks
 * after a suspension drop a load that a newer one has overtaken. A restaurant answer also brings
 * the session and the allowed pages up to date and goes to the offline copy writer, whose outcome
 * is awaited last. When the connection fails, the stored copy stands in for the answer. Pending
 * changes are counted after a load and may start a recovery, which loads again.
 */
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "workspace/native_workspace.h"
#include "workspace/offline_copy_writer.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

namespace brovana {

namespace {

// Messages below a warning are off by default, so the qCInfo in showStoredCopy appears only when
// the logging rules enable it.
Q_LOGGING_CATEGORY(lcWorkspace, "brovana.workspace", QtWarningMsg)

constexpr const char* signInAgain = "Sign in again to open this workspace.";
constexpr const char* offlineCopyUnavailable =
    "Offline copy unavailable. Keep a connection to use this workspace.";

bool isAccessFailure(const ApiException& failure) {
    const auto status = failure.statusCode();
    return status == 401 || status == 403;
}

// The fixed answers of sources that have nothing to fetch.
std::shared_ptr<const Json> localAnswer(const NativePage& page, const Json& session) {
    if (page.source == "account")
        return std::make_shared<const Json>(atPath(session, "user"));
    if (page.source == "backup")
        return std::make_shared<const Json>(Json::object());
    if (page.source == "discovery")
        return std::make_shared<const Json>(Json{{"restaurants", Json::array()}});
    // Null tells load() that the server has to be asked.
    return nullptr;
}

// An expiresAt of exactly 0 is the mark load() leaves after a 401 or 403. A missing or non-numeric
// value does not count as withdrawn.
bool isWithdrawn(const Json& session) {
    const Json expiresAt = atPath(session, "expiresAt");
    return expiresAt.is_number() && expiresAt == 0;
}

} // namespace

QCoro::Task<void> NativeWorkspace::load(bool silent) {
    // The workspace can be destroyed while the coroutine is suspended. The pointer then turns
    // null, so it is checked before members are used again.
    QPointer<NativeWorkspace> self(this);
    if (!m_page) {
        m_loading = false;
        emit changed();
        co_return;
    }
    // A load started while this one waits raises m_loadNumber again, which marks this one as
    // outdated.
    const int number = ++m_loadNumber;
    // A silent load leaves the loading state and the shown error alone until its result is known.
    if (!silent) {
        m_loading = true;
        m_error.clear();
        emit changed();
    }
    // Page, outlet and session pointer are copied because the members may change during a
    // suspension, while the answer still belongs to what was asked for here.
    const NativePage page = *m_page;
    const std::optional<std::string> outletId = m_outletId;
    const bool restaurantPage = page.source == "restaurant" && outletId.has_value();
    const std::shared_ptr<Json> session = m_session;
    TovikApi& api = m_services.api;

    std::optional<ApiException> failure;
    bool pageWithdrawn = false;
    std::shared_ptr<const Json> answer;
    std::optional<QCoro::Task<std::string>> copying;
    try {
        // A withdrawn session is fetched anew before any page is requested with it.
        if (isWithdrawn(*session)) {
            Json fresh = co_await api.getSession();
            if (!self || !isLatest(number))
                co_return;
            // If another user has signed in meanwhile, the 401 sends this load down the same path
            // as a refusal by the server: the page data is cleared.
            if (label(atPath(fresh, "user.id")) != label(atPath(*session, "user.id")))
                throw ApiException(signInAgain, 401);
            *session = std::move(fresh);
        } else if (restaurantPage && !silent && !m_derived) {
            // The outlet's first page since sign-in or an outlet switch: the copy stored on
            // this computer is shown while the server is asked.
            co_await showStoredCopy(number, *outletId);
            if (!self || !isLatest(number))
                co_return;
        }

        answer = localAnswer(page, *session);
        if (!answer) {
            RequestOptions options;
            if (page.source == "restaurant")
                options.outletId = outletId;
            answer = co_await api.sharedRequest(endpoint(page), std::move(options));
            if (!self || !isLatest(number))
                co_return;
        }

        if (restaurantPage) {
            *session = api.reconcileWorkspaceAccess(*session, *answer);
            // Worked out after the session took in the answer's access. A page that is no longer
            // in the list is neither accepted nor written as an offline copy.
            m_pages = allowedPages();
            pageWithdrawn = std::ranges::find(m_pages, page.id, &NativePage::id) == m_pages.end();
            if (!pageWithdrawn)
                copying = m_offlineCopies->write(api.serverUrl(), *session, *outletId, answer);
        }
    } catch (const ApiException& error) {
        // The failure is only kept here, because C++ allows no co_await inside a handler and the
        // handling below needs one.
        failure = error;
    } catch (const std::exception& error) {
        failure = ApiException(error.what());
    }
    if (!self)
        co_return;

    if (pageWithdrawn) {
        // The first restaurant page replaces the withdrawn one, else the first page left. With no
        // page left m_page is empty, and the load() below ends at its first check.
        const auto restaurant = std::ranges::find(m_pages, "restaurant", &NativePage::source);
        if (restaurant != m_pages.end())
            m_page = *restaurant;
        else if (!m_pages.empty())
            m_page = m_pages.front();
        else
            m_page.reset();
        // Cleared before changed(), so that the views do not show the withdrawn page's data under
        // the new page.
        clearPageData();
        emit changed();
        co_await load();
        co_return;
    }

    if (!failure) {
        if (!isLatest(number))
            co_return;
        acceptAnswer(std::move(answer));
        m_error.clear();
        m_loading = false;
        m_offlineCopy = false;
        // The notice of a copy follows once the writer is done with it.
        if (!copying)
            m_offlineNotice.clear();
        // The page is announced before the recovery count and the copy's outcome are awaited, so
        // that neither delays it.
        emit changed();
        co_await refreshRecoveryCount();
        // m_recovering is set while recoverChanges runs its own silent load, which keeps the two
        // from calling each other endlessly. That inner load takes a new number, so the outcome of
        // this load's copy is then only logged if it failed.
        if (self && isLatest(number) && m_pendingRecovery > 0 && !m_recovering)
            co_await recoverChanges();
        if (self && copying) {
            // Named apart from the co_await: GCC 12 mishandles temporaries inside one.
            QCoro::Task<void> showing = showCopyOutcome(number, std::move(*copying));
            co_await std::move(showing);
        }
        co_return;
    }

    if (isAccessFailure(*failure)) {
        // Done even for an outdated load, since the refusal concerns the access itself. The
        // session mark and the clearing below are left to the latest load.
        api.invalidateOfflineAccess();
        if (isLatest(number)) {
            (*session)["expiresAt"] = 0;
            clearPageData();
        }
    }
    const bool offline = failure->connectivityFailure() && page.source == "restaurant";
    std::optional<Json> saved;
    if (offline && outletId) {
        // Blocks until the copies handed over are done, so that the read below does not miss one
        // still waiting to be written.
        m_offlineCopies->wait();
        try {
            saved = api.offlineCache().workspace(api.serverUrl(), *session, *outletId);
        } catch (const std::exception& error) {
            // An unreadable copy counts as no copy: the load goes on and shows the connection
            // failure.
            qCWarning(lcWorkspace) << "offline copy not readable:" << error.what();
        }
    }
    if (!isLatest(number))
        co_return;
    if (saved)
        acceptAnswer(std::make_shared<const Json>(std::move(*saved)));
    // Set for a connection failure even when no copy was found. It also keeps recoverChanges from
    // starting.
    m_offlineCopy = offline;
    if (offline && !saved)
        clearPageData();
    // A saved copy replaces the error text. Without one the message is shown; a failure that
    // concerns neither access nor connection leaves the earlier page data in place.
    m_error = saved ? std::string() : failure->message();
    m_loading = false;
    emit changed();
    co_await refreshRecoveryCount();
}

QCoro::Task<void> NativeWorkspace::showCopyOutcome(int number, QCoro::Task<std::string> copying) {
    QPointer<NativeWorkspace> self(this);
    const std::string failure = co_await std::move(copying);
    // Logged before the checks, so that a failed write leaves a trace even when the workspace is
    // gone or a newer load has begun.
    if (!failure.empty())
        qCWarning(lcWorkspace) << "offline copy not saved:" << failure.c_str();
    if (!self || !isLatest(number) || m_offlineCopy)
        co_return;
    const std::string notice = failure.empty() ? std::string() : offlineCopyUnavailable;
    // Views are told only when the notice really changes, for instance not for a second successful
    // copy in a row.
    if (notice != m_offlineNotice) {
        m_offlineNotice = notice;
        emit changed();
    }
}

QCoro::Task<void> NativeWorkspace::showStoredCopy(int number, std::string outletId) {
    QPointer<NativeWorkspace> self(this);
    std::shared_ptr<const Json> stored;
    // Only an ApiException is swallowed, and load() then goes on to the server. Any other
    // exception reaches load() and counts as a failed load.
    try {
        stored = co_await m_services.api.storedWorkspace(std::move(outletId));
    } catch (const ApiException& error) {
        qCInfo(lcWorkspace) << "stored copy not shown:" << error.message().c_str();
    }
    if (!self || !isLatest(number) || !stored)
        co_return;
    // Only the copy this user read: another user's may show what this one may not see.
    if (label(atPath(*stored, "user.id")) != label(atPath(*m_session, "user.id")))
        co_return;
    acceptAnswer(std::move(stored));
}

} // namespace brovana
