#pragma once

#include "core/json.h"
#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <string>
#include <string_view>

namespace brovana {

class NativeWorkspace;

// The connection of the page data under `key` ("ai" or "gtm"): an empty record when absent.
Json connectionOf(const Json& pageData, std::string_view key);
// Whether the connection's "configured" is exactly true.
bool isConfigured(const Json& connection);

// The form of a card's "Verify & save" (without its save step): the provider, model and API key
// for "ai", the GTM API key for "gtm"; the key is required only until the connection is
// configured. The "ai" form starts from the default provider and model overlaid with the
// connection's members, never with a key.
RecordFormRequest connectionForm(std::string_view key, const Json& connection);

// Sends {"action": action, …values} to "/api/integrations" through the user's change sender; when
// the connections page is still current, the answer becomes its data. A typed API key lives only
// in this request. Throws ApiException.
QCoro::Task<void> saveConnection(QPointer<NativeWorkspace> workspace, std::string action,
                                 Json values);

// The connections page without widgets: opens the forms of the cards' buttons through `openForm`;
// their save steps run saveConnection, so a refusal shows in the form.
class ConnectionsController final : public QObject {
    Q_OBJECT
public:
    ConnectionsController(NativeWorkspace& workspace, OpenForm openForm, QObject* parent = nullptr);

    // "Verify & save" of the card `key`.
    QCoro::Task<void> verify(std::string key);
    // "Disconnect" of the card `key`.
    QCoro::Task<void> disconnect(std::string key);
    // "Choose account" of the LinkedIn card: reads the accounts, then offers them in a form; a
    // failure to read them is shown as a notice.
    QCoro::Task<void> chooseAccount();

private:
    NativeWorkspace& m_workspace;
    OpenForm m_openForm;
};

} // namespace brovana
