#pragma once

#include "core/json.h"
#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

class NativeCommands;
class NativeRegister;
class TovikApi;

// Whose menu a guest opens, and how: the restaurant ("slug", "name"), the signed-in user's record
// ("role", "name"; empty for an anonymous guest) and, at a table, the table access token.
struct CustomerMenuEntry {
    Json restaurant = Json::object();
    Json user = Json::object();
    std::optional<std::string> tableToken;
};

// One service button of the guest menu: its form and the command its values are sent with.
struct GuestAction {
    QString label;
    QString title;
    Json fields = Json::array();
    std::string command;
};

// The forms and the record dialog of the guest menu, given by the view that shows it (tests script
// them).
class CustomerMenuPrompts {
public:
    virtual ~CustomerMenuPrompts() = default;
    // The values of the submitted form (after its save step succeeded), or none.
    virtual QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest request) = 0;
    // A record shown read-only under a title, with a "Close" button.
    virtual void showRecord(QString title, Json record) = 0;
};

// The guest table menu without widgets: a restaurant's public menu loaded from the server, the
// register in guest mode over it (pricing and ordering through the public menu path), the receipt
// of the guest's last order, and the guest service actions (reserve a table, join the waitlist,
// call the waiter, request payment, the table's orders and bill). Nothing here works offline and
// nothing is queued; the receipt token lives only as long as this screen.
class NativeCustomerMenu final : public QObject {
    Q_OBJECT
public:
    // The change sender is made a child of the menu (one without an owner: nothing is recorded
    // for replay).
    NativeCustomerMenu(TovikApi& api, NativeCommands* commands, CustomerMenuEntry entry,
                       QObject* parent = nullptr);
    ~NativeCustomerMenu() override;

    void setPrompts(CustomerMenuPrompts* prompts) { m_prompts = prompts; }

    // "/api/public/" + the encoded slug, and "/table" with a table token.
    std::string menuPath() const;
    // Loads the menu with the table and receipt tokens; on failure the shown payload stays.
    QCoro::Task<void> load();

    // The payload as the register reads it: dining options only for this kind of visit (those
    // that need a table at a table, the others elsewhere).
    Json catalog() const;
    // At a table: its table and the first dining option that needs one; elsewhere none.
    Json initialDetails() const;
    // True for a signed-in customer ordering from home (no table token).
    bool home() const;
    // "INR 12.50" in the currency of the payload's settings.
    std::string money(const Json& amount) const;

    // The register's two operations (guest mode).
    QCoro::Task<Json> quote(Json draft);
    QCoro::Task<Json> place(Json draft, double expectedTotal);

    // The service buttons this visit offers, in order.
    std::vector<GuestAction> actions() const;
    // Opens the action's form; saving sends its command, then the menu is loaded again. A failed
    // send stays in the form with its message.
    QCoro::Task<void> runAction(GuestAction action);
    // "Orders & bill": loads the menu, then shows the table visit.
    QCoro::Task<void> ordersAndBill();

    const CustomerMenuEntry& entry() const { return m_entry; }
    QString title() const;
    const std::optional<Json>& payload() const { return m_payload; }
    const std::string& error() const { return m_error; }
    bool loading() const { return m_loading; }
    const std::optional<std::string>& receiptToken() const { return m_receiptToken; }
    // The register, once a payload is present.
    NativeRegister* pos() const;

signals:
    void changed();

private:
    Json guestData(const Json& draft) const;
    void followPayload();

    TovikApi& m_api;
    NativeCommands* m_commands;
    CustomerMenuEntry m_entry;
    CustomerMenuPrompts* m_prompts = nullptr;
    std::optional<Json> m_payload;
    std::string m_error;
    bool m_loading = false;
    int m_loadNumber = 0;
    std::optional<std::string> m_receiptToken;
    QPointer<NativeRegister> m_register;
};

} // namespace brovana
