#include "api/api_messages.h"
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "sync/native_commands.h"
#include "workspace/native_workspace.h"
#include "workspace/offline_copy_writer.h"

#include <QPointer>

namespace brovana {

namespace {

constexpr const char* offlineCopyRefusal =
    "This is a saved offline copy. Reconnect before making changes.";

bool isPlatformScope(const std::string& source) {
    return source == "platform" || source == "discovery";
}

// The "name" of the user whose id is the data's "staffId", else the id itself.
std::string staffName(const Json& people, const Json& data) {
    const std::string staffId = label(atPath(data, "staffId"));
    for (const Json& user : records(people)) {
        if (label(atPath(user, "id")) != staffId)
            continue;
        const std::string name = label(atPath(user, "name"));
        return name.empty() ? staffId : name;
    }
    return staffId;
}

// The acknowledgement of a change applied offline, which holds only what the change wrote.
bool appliedOffline(const Json& answer) {
    return atPath(answer, "changedOnly") == true;
}

} // namespace

QCoro::Task<Json> NativeWorkspace::command(std::string name, Json data) {
    if (m_offlineCopy)
        throw ApiException(offlineCopyRefusal);
    NativeCommands* sender = commands();
    if (!sender)
        throw ApiException(messages::changeNotStored);
    const std::string source = m_page ? m_page->source : std::string();
    const bool platform = isPlatformScope(source);
    if (!data.is_object())
        data = Json::object();
    if (name == "payroll.salary")
        data["staffName"] = staffName(people(), data);
    const std::optional<std::string> outletId = platform ? std::nullopt : m_outletId;
    Json body = {{"command", name}, {"revision", atPath(pageData(), "revision")}, {"data", data}};

    QPointer<NativeWorkspace> self(this);
    setBusy(true);
    std::shared_ptr<const Json> answer;
    std::optional<ApiException> failure;
    try {
        answer = std::make_shared<const Json>(co_await sender->send(
            platform ? "/api/platform" : "/api/restaurant", std::move(body), outletId));
        // Only the server's answers tell the user's access; a change applied offline does not.
        if (self && source == "restaurant" && outletId && !appliedOffline(*answer))
            *m_session = m_services.api.reconcileWorkspaceAccess(*m_session, *answer);
    } catch (const ApiException& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = ApiException(error.what());
    }
    if (failure) {
        if (self) {
            setBusy(false);
            const auto status = failure->statusCode();
            if (status == 401 || status == 403)
                invalidateAccess();
            else if (status == 409)
                launch(load(true));
            launch(refreshRecoveryCount());
        }
        throw *failure;
    }
    Json result = record(atPath(*answer, "result"));
    if (!self)
        co_return result;
    // The answer is newer than any load still on its way: that load's result is dropped.
    ++m_loadNumber;
    m_loading = false;
    if (appliedOffline(*answer)) {
        // Applied offline: the answer holds only what changed. The register shows no history;
        // other pages read the stored copy again, off this thread.
        if (outletId && m_page && m_page->kind != "pos")
            launch(showStoredCopy(m_loadNumber, *outletId));
        setBusy(false);
        launch(refreshRecoveryCount());
        co_return result;
    }
    if (source == "restaurant" && outletId) {
        QCoro::Task<std::string> copying =
            m_offlineCopies->write(m_services.api.serverUrl(), *m_session, *outletId, answer);
        launch(showCopyOutcome(m_loadNumber, std::move(copying)));
    }
    acceptAnswer(std::move(answer));
    setBusy(false);
    launch(refreshRecoveryCount());
    co_return result;
}

QCoro::Task<Json> NativeWorkspace::send(std::string path, Json body,
                                        std::optional<std::string> outletId) {
    NativeCommands* sender = commands();
    if (!sender)
        throw ApiException(messages::changeNotStored);
    co_return co_await sender->send(std::move(path), std::move(body), std::move(outletId));
}

} // namespace brovana
