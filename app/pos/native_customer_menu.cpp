/*
 * Runs a guest's visit to a restaurant's public menu: it fetches the payload, keeps a register
 * over it and sends quotes, orders and service requests to the path from menuPath(). A load stores
 * the payload first and then creates or updates the register, whose hooks call back into quote()
 * and place(). The table token decides the kind of visit: which dining options and actions are
 * offered, and whether the register starts with a table. Placing an order stores the receipt token
 * and reloads, so the next payload is requested with it. Any wait on the network or a form can
 * outlast this object, so members are used afterwards only behind a QPointer check.
 */
#include "pos/native_customer_menu.h"

#include "api/commands.h"
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/money.h"
#include "core/records.h"
#include "pos/native_register.h"
#include "pos/public_paths.h"
#include "sync/native_commands.h"

namespace brovana {

namespace {

constexpr const char* menuClosed = "The menu was closed. Open it again.";

Json requiredField(const char* key, const char* name, const char* type = "text") {
    return field(key, name, type, true);
}

Json partySize() {
    return field("party", "Party size", "number", true, std::nullopt, std::nullopt, 1);
}

// A missing or null flag compares unequal to true, so such an option counts as one that needs no
// table.
bool requiresTable(const Json& option) {
    return option.value("requiresTable", Json()) == true;
}

// The save step of a guest action's form.
QCoro::Task<void> sendGuestCommand(QPointer<NativeCustomerMenu> menu, NativeCommands* commands,
                                   std::string path, std::optional<std::string> tableToken,
                                   std::string command, Json values) {
    // The check must come before commands is used: the sender is a child of the menu and is
    // deleted with it, so a form that outlives the menu would hold a dangling pointer. The
    // exception gives that form a message to show instead.
    if (!menu)
        throw ApiException(menuClosed);
    co_await commands->send(std::move(path),
                            commandBody(std::move(command), std::nullopt, std::move(values)),
                            std::nullopt, std::move(tableToken));
}

// A free coroutine with by-value parameters keeps its own copies of the pointer and the draft, so
// it does not depend on the lifetime of the lambda that called it.
QCoro::Task<Json> quoteFor(QPointer<NativeCustomerMenu> menu, Json draft) {
    if (!menu)
        throw ApiException(menuClosed);
    co_return co_await menu->quote(std::move(draft));
}

QCoro::Task<Json> placeFor(QPointer<NativeCustomerMenu> menu, Json draft, double expectedTotal) {
    if (!menu)
        throw ApiException(menuClosed);
    co_return co_await menu->place(std::move(draft), expectedTotal);
}

} // namespace

NativeCustomerMenu::NativeCustomerMenu(TovikApi& api, NativeCommands* commands,
                                       CustomerMenuEntry entry, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_commands(commands)
    , m_entry(std::move(entry)) {
    m_commands->setParent(this);
}

NativeCustomerMenu::~NativeCustomerMenu() = default;

std::string NativeCustomerMenu::menuPath() const {
    return publicMenuPath(label(m_entry.restaurant.value("slug", Json())),
                          m_entry.tableToken.has_value());
}

NativeRegister* NativeCustomerMenu::pos() const {
    return m_register.data();
}

QString NativeCustomerMenu::title() const {
    return QString::fromStdString(label(m_entry.restaurant.value("name", Json())));
}

QCoro::Task<void> NativeCustomerMenu::load() {
    QPointer<NativeCustomerMenu> self(this);
    // Each load takes a new number so that only the latest one may write its result. If load 1 is
    // still waiting when load 2 starts, m_loadNumber is 2 and the answer to load 1 is dropped;
    // m_loading then stays true until load 2 ends.
    const int number = ++m_loadNumber;
    m_loading = true;
    emit changed();
    RequestOptions options;
    options.tableToken = m_entry.tableToken;
    options.receiptToken = m_receiptToken;
    std::optional<Json> payload;
    std::string failure;
    try {
        payload = co_await m_api.request(menuPath(), std::move(options));
    } catch (const ApiException& error) {
        failure = error.message();
    }
    // self is tested first because m_loadNumber can't be read once the menu is gone.
    if (!self || number != m_loadNumber)
        co_return;
    if (payload) {
        // The payload has to be in place before followPayload(), which builds the catalog from
        // m_payload. The old error is cleared only here, so it stays readable while a retry is
        // running.
        m_payload = std::move(payload);
        m_error.clear();
        followPayload();
    } else {
        m_error = failure;
    }
    m_loading = false;
    emit changed();
}

// Later payloads go into the existing register instead of a new one, so the lines and details a
// guest has already entered survive a reload.
void NativeCustomerMenu::followPayload() {
    if (m_register) {
        m_register->setCatalog(catalog());
        return;
    }
    QPointer<NativeCustomerMenu> self(this);
    RegisterHost host;
    host.sources = [self] { return self && self->m_payload ? *self->m_payload : Json::object(); };
    host.onQuote = [self](Json draft) { return quoteFor(self, std::move(draft)); };
    // The third argument, the register's payments, is ignored: the order command carries the
    // guest's data and the expected total only.
    host.onPlace = [self](Json draft, double expectedTotal, Json) {
        return placeFor(self, std::move(draft), expectedTotal);
    };
    host.money = [self](const Json& amount) { return self ? self->money(amount) : label(amount); };
    host.guestMode = true;
    // Read once, when the register is created; reloads go through setCatalog() and leave the
    // details alone.
    host.initialDetails = initialDetails();
    m_register = new NativeRegister(catalog(), std::move(host), this);
}

// An option stays when its need for a table equals the presence of a token. With "Dine in" needing
// a table and "Takeaway" not, a visit with a token keeps "Dine in" and one without keeps
// "Takeaway". The filtering is done on a copy, so m_payload keeps the full list.
Json NativeCustomerMenu::catalog() const {
    Json copy = m_payload ? record(*m_payload) : Json::object();
    Json options = Json::array();
    const bool atTable = m_entry.tableToken.has_value();
    for (const Json& option : records(copy.value("diningOptions", Json())))
        if (requiresTable(option) == atTable)
            options.push_back(option);
    copy["diningOptions"] = std::move(options);
    return copy;
}

Json NativeCustomerMenu::initialDetails() const {
    if (!m_entry.tableToken)
        return Json::object();
    const Json payload = m_payload ? record(*m_payload) : Json::object();
    // Stays empty if no option needs a table; the register's review() then asks for the order
    // details before pricing.
    std::string type;
    for (const Json& option : records(payload.value("diningOptions", Json())))
        if (requiresTable(option)) {
            type = label(option.value("name", Json()));
            break;
        }
    return {{"table", label(atPath(payload, "tableVisit.table.id"))}, {"type", type}};
}

bool NativeCustomerMenu::home() const {
    return !m_entry.tableToken && label(m_entry.user.value("role", Json())) == "customer";
}

std::string NativeCustomerMenu::money(const Json& amount) const {
    // Without a payload, or with no currency in its settings, amounts are shown in INR.
    const std::string currency =
        m_payload ? label(atPath(*m_payload, "settings.currency")) : std::string();
    return formatMoney(currency.empty() ? "INR" : currency, number(amount));
}

// The shared body of quote() and place(), so both describe the order in the same way. A name typed
// into the draft wins over the signed-in user's name; the phone comes from the draft alone.
Json NativeCustomerMenu::guestData(const Json& draft) const {
    const std::string draftName = label(draft.value("customerName", Json()));
    return {{"draft", draft},
            {"home", home()},
            {"name", draftName.empty() ? label(m_entry.user.value("name", Json())) : draftName},
            {"phone", label(draft.value("phone", Json()))}};
}

// Uses no member after the wait, which is why it needs no QPointer as place() does.
QCoro::Task<Json> NativeCustomerMenu::quote(Json draft) {
    RequestOptions options;
    options.tableToken = m_entry.tableToken;
    options.body = commandBody("quote", std::nullopt, guestData(draft));
    const Json answer = co_await m_api.request(menuPath(), std::move(options));
    co_return record(atPath(answer, "result.quote"));
}

QCoro::Task<Json> NativeCustomerMenu::place(Json draft, double expectedTotal) {
    QPointer<NativeCustomerMenu> self(this);
    Json data = guestData(draft);
    data["expectedTotal"] = expectedTotal;
    const Json answer = co_await m_commands->send(
        menuPath(), commandBody("guest.order", std::nullopt, std::move(data)), std::nullopt,
        m_entry.tableToken);
    const Json result = record(answer.value("result", Json()));
    if (self) {
        // The token is stored before load() so that the reload sends it. An answer without one
        // keeps the token of the earlier order.
        const std::string receipt = label(result.value("receiptToken", Json()));
        if (!receipt.empty())
            m_receiptToken = receipt;
        // The reload is started but not awaited: the register stays busy until this coroutine
        // returns, and it should not wait for a second request.
        QCoro::connect(load(), this, [] {});
    }
    co_return result;
}

std::vector<GuestAction> NativeCustomerMenu::actions() const {
    std::vector<GuestAction> list;
    // Before the first payload the settings are empty, so a visit without a table offers no
    // actions yet.
    const Json settings = m_payload ? record(m_payload->value("settings", Json())) : Json::object();
    if (!m_entry.tableToken) {
        if (settings.value("reservationsEnabled", Json()) == true)
            list.push_back({QStringLiteral("Reserve a table"), QStringLiteral("Reserve a table"),
                            Json::array({requiredField("name", "Name"),
                                         requiredField("phone", "Phone"), partySize(),
                                         requiredField("start", "Arrival time", "datetime-local")}),
                            "guest.reservation"});
        if (settings.value("selfJoin", Json()) == true)
            list.push_back({QStringLiteral("Join waitlist"), QStringLiteral("Join waitlist"),
                            Json::array({requiredField("name", "Name"),
                                         requiredField("phone", "Phone"), partySize()}),
                            "guest.waitlist"});
        return list;
    }
    list.push_back({QStringLiteral("Call waiter"), QStringLiteral("Call waiter"), Json::array(),
                    "guest.waiter"});
    list.push_back({QStringLiteral("Request payment"), QStringLiteral("Request table payment"),
                    Json::array(), "guest.table-pay"});
    return list;
}

QCoro::Task<void> NativeCustomerMenu::runAction(GuestAction action) {
    if (!m_prompts)
        co_return;
    QPointer<NativeCustomerMenu> self(this);
    RecordFormRequest request;
    request.title = action.title;
    request.fields = std::move(action.fields);
    request.initial = {{"name", label(m_entry.user.value("name", Json()))}};
    request.sources = m_payload.value_or(Json::object());
    // The path, token and command are copied when the form opens, so saving needs nothing from the
    // menu except the proof that it still exists, which sendGuestCommand() checks before it uses
    // the sender.
    request.onSave = [self, commands = m_commands, path = menuPath(), token = m_entry.tableToken,
                      command = action.command](Json values) {
        return sendGuestCommand(self, commands, path, token, command, std::move(values));
    };
    const auto saved = co_await m_prompts->editRecord(std::move(request));
    // A dismissed form yields no values and changes nothing on the server, so there is no reload.
    if (self && saved)
        co_await load();
}

QCoro::Task<void> NativeCustomerMenu::ordersAndBill() {
    QPointer<NativeCustomerMenu> self(this);
    co_await load();
    // The prompts are checked after the wait because they can be unset meanwhile. If the load
    // failed, the visit from the last good payload is shown, or an empty record if there was none.
    if (self && m_prompts)
        m_prompts->showRecord(QStringLiteral("Orders & bill"),
                              m_payload ? record(m_payload->value("tableVisit", Json()))
                                        : Json::object());
}

} // namespace brovana
