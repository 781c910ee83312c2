/*
 * Builds the forms for connecting, disconnecting and choosing an account, and sends what they
 * return to one endpoint. The methods differ in their form and in the action name; each form's
 * save step goes through saveStep to saveConnection, which posts the values and hands the answer
 * to the workspace as new page data. Choosing an account needs one request more, made before its
 * form opens, to fetch the choices.
 */
#include "pages/connections_controller.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "workspace/native_workspace.h"

namespace brovana {

namespace {

constexpr const char* integrationsPath = "/api/integrations";

SaveStep saveStep(NativeWorkspace& workspace, std::string action) {
    // The step runs when the form is saved, perhaps long after this call, so it owns its action
    // and only watches the workspace. The action is copied on each run, which lets the user save
    // again after a refusal.
    return [workspace = QPointer<NativeWorkspace>(&workspace), action = std::move(action)](
               Json values) { return saveConnection(workspace, action, std::move(values)); };
}

} // namespace

Json connectionOf(const Json& pageData, std::string_view key) {
    return record(atPath(pageData, key));
}

bool isConfigured(const Json& connection) {
    return atPath(connection, "configured") == Json(true);
}

RecordFormRequest connectionForm(std::string_view key, const Json& connection) {
    const bool keyRequired = !isConfigured(connection);
    // Any key other than "gtm" gets the AI form below.
    if (key == "gtm")
        return {.title = QStringLiteral("Connect GTM"),
                .fields = Json::array({field("key", "GTM API key", "password", keyRequired)})};
    // Defaults come first and saved members replace them: {"model": "x", "configured": true}
    // starts the form with provider "gemini" and model "x". Members without a field, such as
    // "configured", are carried along too; "key" is left out, so its field starts empty.
    Json initial = {{"provider", "gemini"}, {"model", "gemini-flash-lite-latest"}};
    for (const auto& [member, value] : connection.items())
        if (member != "key")
            initial[member] = value;
    return {.title = QStringLiteral("Configure personal AI"),
            .fields = Json::array(
                {field("provider", "Provider", "select", true, Json::array({"gemini", "groq"})),
                 field("model", "Model name", "text", true),
                 field("key", "API key", "password", keyRequired)}),
            .initial = std::move(initial)};
}

QCoro::Task<void> saveConnection(QPointer<NativeWorkspace> workspace, std::string action,
                                 Json values) {
    if (!workspace || !workspace->page())
        throw ApiException("The connections page is closed.");
    // Copied before the wait, since the user may have moved to another page by the time the answer
    // arrives.
    const std::string pageId = workspace->page()->id;
    Json body = {{"action", std::move(action)}};
    // A named copy lets the loop move the values out, and it outlives items(), which merely refers
    // to its object.
    Json members = record(values);
    // The values are laid over the body after "action", so a form field with that name would
    // replace the action.
    for (auto& [member, value] : members.items())
        body[member] = std::move(value);
    const Json answer = co_await workspace->send(integrationsPath, std::move(body));
    // The answer describes the connections page. Accepting it after a page change would put this
    // data under another page.
    if (workspace && workspace->page() && workspace->page()->id == pageId)
        workspace->acceptAnswer(answer);
}

ConnectionsController::ConnectionsController(NativeWorkspace& workspace, OpenForm openForm,
                                             QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_openForm(std::move(openForm)) {}

QCoro::Task<void> ConnectionsController::verify(std::string key) {
    RecordFormRequest request = connectionForm(key, connectionOf(m_workspace.pageData(), key));
    // For the key "ai" the action is "ai.save"; disconnecting uses "ai.disconnect" in the same
    // way.
    request.onSave = saveStep(m_workspace, key + ".save");
    co_await m_openForm(std::move(request));
}

QCoro::Task<void> ConnectionsController::disconnect(std::string key) {
    // Forms are built apart from the co_await: GCC 12 mishandles aggregate temporaries inside one.
    RecordFormRequest request{.title = QStringLiteral("Disconnect connection?"),
                              .submitLabel = QStringLiteral("Disconnect"),
                              .onSave = saveStep(m_workspace, key + ".disconnect")};
    co_await m_openForm(std::move(request));
}

QCoro::Task<void> ConnectionsController::chooseAccount() {
    QPointer<ConnectionsController> self(this);
    QPointer<NativeWorkspace> workspace(&m_workspace);
    Json answer;
    try {
        Json body = {{"action", "gtm.accounts"}};
        answer = co_await m_workspace.send(integrationsPath, std::move(body));
    } catch (const ApiException& failure) {
        // The controller may be gone by now, so the notice goes through the guarded pointer and
        // not through m_workspace.
        if (workspace)
            workspace->notify(QString::fromStdString(failure.message()));
        co_return;
    }
    if (!self)
        co_return;
    // The accounts are reshaped into the id and name pairs given to the select field: {"sid": "7",
    // "name": "Main"} becomes {"id": "7", "name": "Main"}.
    Json choices = Json::array();
    for (const Json& account : records(atPath(answer, "accounts")))
        choices.push_back(
            {{"id", label(atPath(account, "sid"))}, {"name", label(atPath(account, "name"))}});
    RecordFormRequest request{
        .title = QStringLiteral("Choose LinkedIn account"),
        .fields = Json::array({field("accountSid", "LinkedIn account", "select", true, choices)}),
        .onSave = saveStep(m_workspace, "gtm.select")};
    co_await m_openForm(std::move(request));
}

} // namespace brovana
