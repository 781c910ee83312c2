/*
 * Turns page state into forms and the forms' saved values into workspace requests. An operation
 * reads the workspace, builds a RecordFormRequest with fields, initial values and a save step, and
 * hands it to openForm, which adds the lookup lists and awaits the opener. The save step runs
 * later, so it holds copies and a QPointer instead of the RecordCommands object, and checks that
 * pointer again after a wait. Resource, settings, payment and generic forms end in sendCommand;
 * staff and tickets use the workspace's send with their own follow-up.
 */
#include "records/commands/record_commands.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "records/forms/field_rules.h"
#include "workspace/native_workspace.h"

#include <QDate>
#include <algorithm>

namespace brovana {

namespace {

constexpr const char* workspaceClosed = "This workspace was closed. Open it again to make changes.";

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// Turns a workspace that is already gone into an ApiException, so a save made too late is reported
// as a failure instead of dereferencing null.
NativeWorkspace& require(const QPointer<NativeWorkspace>& workspace) {
    if (!workspace)
        throw ApiException(workspaceClosed);
    return *workspace;
}

// The values with the fixed entries on top.
Json merged(Json values, const Json& extra) {
    // Form values that are not an object are dropped for an empty one, since string keys can't be
    // set on an array or a number.
    if (!values.is_object())
        values = Json::object();
    const Json fixed = record(extra);
    // Fixed entries win on a clash: values {"action": "x", "note": "a"} with extra {"action":
    // "in"} give {"action": "in", "note": "a"}.
    for (const auto& [key, value] : fixed.items())
        values[key] = value;
    return values;
}

// Save steps. They are free coroutines taking everything by value: a form may outlive the screen
// that opened it, and a coroutine's parameters live in its frame.

QCoro::Task<void> sendCommand(QPointer<NativeWorkspace> workspace, std::string command, Json data,
                              QString notice) {
    co_await require(workspace).command(std::move(command), std::move(data));
    // The workspace may be destroyed during the wait above, so the pointer is tested again. An
    // empty notice means nothing is shown.
    if (workspace && !notice.isEmpty())
        workspace->notify(notice);
}

// The outlet id is the one captured when the form opened, so switching outlets meanwhile does not
// redirect the save.
QCoro::Task<void> sendStaff(QPointer<NativeWorkspace> workspace, Json values,
                            std::optional<std::string> outletId) {
    values["action"] = "user.save";
    co_await require(workspace).send("/api/session", std::move(values), std::move(outletId));
    // By now the change has been sent, so a closed workspace ends the step quietly instead of
    // raising an error as require does.
    if (!workspace)
        co_return;
    // Reloading comes before the notice, and is a second wait, which is why the pointer is checked
    // once more after it.
    co_await workspace->load();
    if (workspace)
        workspace->notify(QStringLiteral("Staff saved."));
}

// Used for creating, answering and resolving tickets; the body's "action" entry tells them apart.
// The reply goes to the workspace through acceptAnswer, without the reload that sendStaff does.
QCoro::Task<void> sendTicket(QPointer<NativeWorkspace> workspace, Json body) {
    const Json answer = co_await require(workspace).send("/api/support", std::move(body));
    if (workspace)
        workspace->acceptAnswer(answer);
}

// A save step that sends the values under `valuesKey` next to the fixed entries.
SaveStep wrappingStep(const QPointer<NativeWorkspace>& workspace, std::string command, Json fixed,
                      std::string valuesKey, QString notice) {
    return [workspace, command = std::move(command), fixed = std::move(fixed),
            valuesKey = std::move(valuesKey), notice = std::move(notice)](Json values) {
        // Works on a copy because the same step may run again after a failed save. With fixed
        // {"collection": "c"} and key "record", the data becomes {"collection": "c", "record":
        // {...}}.
        Json data = fixed;
        data[valuesKey] = std::move(values);
        return sendCommand(workspace, command, std::move(data), notice);
    };
}

// Unlike wrappingStep, this sends the form values flat, at the top level of the command data, with
// the extra entries laid over them.
SaveStep commandStep(const QPointer<NativeWorkspace>& workspace, std::string command, Json extra,
                     QString notice) {
    return [workspace, command = std::move(command), extra = std::move(extra),
            notice = std::move(notice)](Json values) {
        return sendCommand(workspace, command, merged(std::move(values), extra), notice);
    };
}

// Builds the staff form's permission choices from the configuration. Anything but an array gives
// an empty list, and entries that are not objects, such as plain strings, pass through unchanged.
Json permissionChoices(const Json& configuration) {
    Json choices = Json::array();
    const Json options = atPath(configuration, "permissionOptions");
    if (!options.is_array())
        return choices;
    for (const Json& entry : options) {
        if (!entry.is_object()) {
            choices.push_back(entry);
            continue;
        }
        // Falls back from "id" to "value", and below from "label" to "name". Indexing the const
        // entry is valid because atPath has just found a value there; on a missing key it would be
        // undefined.
        const Json id = atPath(entry, "id").is_null() ? atPath(entry, "value") : entry["id"];
        const Json name = atPath(entry, "label").is_null() ? atPath(entry, "name") : entry["label"];
        choices.push_back({{"id", id}, {"name", name}});
    }
    return choices;
}

// The password is required when adding; when editing, the label marks it as optional and the form
// accepts it empty.
Json staffFields(bool adding, const Json& configuration) {
    return Json::array({
        field("name", "Full name", "text", true),
        field("email", "Email", "email", true),
        field("password", adding ? "Password" : "New password (optional)", "password", adding),
        field("role", "Role", "select", false,
              Json::array({"restaurant_admin", "staff", "cashier", "kitchen", "waiter", "rider"})),
        field("active", "Active", "checkbox"),
        field("permissions", "Permissions", "choices", false, permissionChoices(configuration)),
        field("outletIds", "Outlets", "multi", false, std::nullopt, "outlets"),
    });
}

// Lays an edited record over the defaults, whole entries at a time: a null or an empty list in the
// record also replaces the default. With no record the defaults stand.
Json withRecord(Json initial, const std::optional<Json>& edited) {
    const Json entries = record(edited.value_or(Json()));
    for (const auto& [key, value] : entries.items())
        initial[key] = value;
    return initial;
}

// The local calendar date as yyyy-MM-dd, for example 2024-03-09.
std::string today() {
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

} // namespace

Json settingsOf(const Json& pageData) {
    return record(atPath(pageData, "settings"));
}

Json settingsDetails(const NativePage& page, const Json& pageData) {
    const Json settings = settingsOf(pageData);
    Json details = Json::object();
    for (const Json& descriptor : records(page.fields)) {
        const Json key = atPath(descriptor, "key");
        // A key that is not text is written as JSON, so the number 5 becomes "5" and a missing key
        // becomes "null".
        const std::string name = key.is_string() ? key.get<std::string>() : key.dump();
        details[name] = atPath(settings, name);
    }
    return details;
}

// Resource and staff pages need no command of their own, because their forms send fixed requests.
// Other kinds depend on the page's command, which addForm passes on.
bool addsRecords(const NativePage& page, bool hasOutlets) {
    if (page.kind == "resource" || page.kind == "users")
        return true;
    if (page.kind == "support")
        return hasOutlets || !page.command.empty();
    return !page.command.empty();
}

RecordCommands::RecordCommands(NativeWorkspace& workspace, OpenForm open, QObject* parent)
    : QObject(parent)
    , m_workspace(&workspace)
    , m_open(std::move(open)) {}

// The namespace is spelled out because this method hides the free function of the same name.
std::vector<RowAction> RecordCommands::rowActions(const Json& record) const {
    return m_workspace ? brovana::rowActions(*m_workspace, record) : std::vector<RowAction>();
}

// Picks the form by the kind of the current page, not by the record. The private form methods
// called here rely on this check and use the workspace and page without testing them again.
QCoro::Task<void> RecordCommands::edit(std::optional<Json> record) {
    if (!m_workspace || !m_workspace->page())
        co_return;
    const std::string kind = m_workspace->page()->kind;
    if (kind == "resource")
        co_await editResource(std::move(record));
    else if (kind == "users")
        co_await editStaff(std::move(record));
    else if (kind == "support")
        co_await createTicket();
    else
        co_await addForm();
}

QCoro::Task<void> RecordCommands::editResource(std::optional<Json> edited) {
    const NativePage& page = *m_workspace->page();
    const Json fields = m_workspace->resourceFields();
    Json initial = Json::object();
    for (const Json& descriptor : fields) {
        if (fieldType(descriptor) != "checkbox")
            continue;
        const std::string key = fieldKey(descriptor);
        // A new record starts with these three boxes ticked and other checkboxes cleared. The
        // edited record's own values then replace them.
        initial[key] = key == "available" || key == "enabled" || key == "active";
    }
    RecordFormRequest request{
        .title = qtext((edited ? "Edit " : "Add ") + humanize(page.collection)),
        .fields = fields,
        .initial = withRecord(std::move(initial), edited),
        .onSave = wrappingStep(m_workspace, "resource.save", {{"collection", page.collection}},
                               "record", QStringLiteral("Saved.")),
    };
    co_await openForm(std::move(request));
}

QCoro::Task<void> RecordCommands::editStaff(std::optional<Json> edited) {
    const Json& configuration = m_workspace->configuration();
    const std::optional<std::string> outletId = m_workspace->outletId();
    Json outletIds = Json::array();
    if (outletId)
        outletIds.push_back(*outletId);
    // A new staff member starts with the permissions configured for the "staff" role, matching the
    // role preset below, or with none if that entry is not an array.
    const Json defaults = atPath(configuration, "rolePermissions.staff");
    Json initial = {{"role", "staff"},
                    {"active", true},
                    {"outletIds", std::move(outletIds)},
                    {"permissions", defaults.is_array() ? defaults : Json::array()}};
    // The save step captures this pointer and not `this`, as the form may outlive the object that
    // opened it.
    QPointer<NativeWorkspace> workspace = m_workspace;
    RecordFormRequest request{
        .title = edited ? QStringLiteral("Edit staff") : QStringLiteral("Add staff"),
        .fields = staffFields(!edited, configuration),
        .initial = withRecord(std::move(initial), edited),
        .onSave = [workspace, outletId](
                      Json values) { return sendStaff(workspace, std::move(values), outletId); },
    };
    co_await openForm(std::move(request));
}

QCoro::Task<void> RecordCommands::createTicket() {
    const std::optional<std::string> outletId = m_workspace->outletId();
    QPointer<NativeWorkspace> workspace = m_workspace;
    // The restaurant is preset to the current outlet; without one it starts as null and the user
    // must choose, since the field is required.
    RecordFormRequest request{
        .title = QStringLiteral("Create support ticket"),
        .fields = Json::array({
            field("restaurantId", "Restaurant", "reference", true, std::nullopt, "outlets"),
            field("subject", "Subject", "text", true),
            field("message", "Describe the issue", "textarea", true),
        }),
        .initial = Json{{"restaurantId", outletId ? Json(*outletId) : Json()}},
        .onSave =
            [workspace](Json values) {
                values["action"] = "create";
                return sendTicket(workspace, std::move(values));
            },
    };
    co_await openForm(std::move(request));
}

// Builds the Add form for page kinds without a form of their own, from the page's fields and
// defaults, then adjusts it for two particular pages.
QCoro::Task<void> RecordCommands::addForm() {
    const NativePage& page = *m_workspace->page();
    Json fields = page.fields.is_array() ? page.fields : Json::array();
    Json initial = record(page.defaults);
    const Json user = atPath(m_workspace->session(), "user");
    const std::string role = label(atPath(user, "role"));
    // Users other than a superadmin don't get the fields for a new admin account. A
    // restaurant_admin is preset as the owner through their own user id; other roles get a
    // required owner field instead.
    if (page.id == "platform/restaurants" && role != "superadmin") {
        Json kept = Json::array();
        for (const Json& descriptor : fields) {
            const std::string key = fieldKey(descriptor);
            if (key != "adminName" && key != "adminEmail" && key != "adminPassword")
                kept.push_back(descriptor);
        }
        fields = std::move(kept);
        if (role != "restaurant_admin")
            fields.push_back(
                field("adminId", "Restaurant owner", "reference", true, std::nullopt, "users"));
        initial["createAdmin"] = false;
        if (role == "restaurant_admin")
            initial["adminId"] = atPath(user, "id");
    }
    // One line per inventory item that is not archived, with the count preset to the expected
    // quantity: an item at 12 starts as expected 12, counted 12, so just the differences need
    // typing. A missing "archived" entry counts as not archived.
    if (page.id == "stocktake") {
        Json lines = Json::array();
        for (const Json& item : records(atPath(m_workspace->pageData(), "inventory")))
            if (atPath(item, "archived") != true)
                lines.push_back({{"itemId", atPath(item, "id")},
                                 {"expected", atPath(item, "quantity")},
                                 {"counted", atPath(item, "quantity")}});
        initial["lines"] = std::move(lines);
    }
    // Set last, so today's date replaces a "date" from the page defaults.
    initial["date"] = today();
    co_await action("Add " + page.title, page.command, std::move(fields), Json::object(),
                    std::move(initial));
}

QCoro::Task<void> RecordCommands::action(std::string title, std::string command, Json fields,
                                         Json extra, Json initial) {
    if (!m_workspace)
        co_return;
    // Serves as both form title and start of the notice: "Check in" leads to "Check in saved."
    const QString heading = qtext(title);
    RecordFormRequest request{
        .title = heading,
        .fields = std::move(fields),
        .initial = std::move(initial),
        .onSave = commandStep(m_workspace, std::move(command), std::move(extra),
                              heading + QStringLiteral(" saved.")),
    };
    co_await openForm(std::move(request));
}

QCoro::Task<void> RecordCommands::perform(RowAction action, Json record) {
    if (!m_workspace)
        co_return;
    switch (action.kind) {
    case RowActionKind::Form:
        // `this->` is needed because the parameter `action` hides the method. An action without a
        // title uses its button label as the form title.
        co_await this->action(action.title.empty() ? action.label : action.title, action.command,
                              std::move(action.fields), std::move(action.extra),
                              std::move(action.initial));
        break;
    // Both kinds go through edit, so the page kind decides whether the resource or the staff form
    // opens.
    case RowActionKind::Edit:
    case RowActionKind::EditStaff:
        co_await edit(std::move(record));
        break;
    case RowActionKind::CollectPayment:
        co_await payOrder(std::move(record), action.amount);
        break;
    // Handed straight to the workspace, with no form and nothing to wait for; OpenMenu below works
    // the same way.
    case RowActionKind::SplitBill:
        m_workspace->openSplitBill(record);
        break;
    case RowActionKind::ReplyTicket:
    case RowActionKind::ResolveTicket:
        co_await replyToTicket(std::move(record), action.kind == RowActionKind::ResolveTicket);
        break;
    case RowActionKind::OpenMenu:
        m_workspace->openRestaurant(record);
        break;
    }
}

// The amount is fixed when the form opens and is shown in the title, not as a field.
QCoro::Task<void> RecordCommands::payOrder(Json order, double amount) {
    if (!m_workspace)
        co_return;
    const std::string orderId = label(atPath(order, "id"));
    const Json paid = numberJson(amount);
    QPointer<NativeWorkspace> workspace = m_workspace;
    RecordFormRequest request{
        .title = qtext("Collect " + m_workspace->money(amount)),
        .fields = Json::array({
            field("method", "Payment method", "reference", true, std::nullopt, "paymentTypes"),
            field("reference", "Reference"),
        }),
        .onSave =
            [workspace, orderId, paid](Json values) {
                // Written over the form values, so the payment carries the amount from the title.
                // For 40 the data is {"orderId": ..., "payments": [{"method": ..., "reference":
                // ..., "amount": 40}]}.
                values["amount"] = paid;
                return sendCommand(workspace, "order.pay",
                                   {{"orderId", orderId}, {"payments", Json::array({values})}},
                                   QStringLiteral("Payment recorded."));
            },
    };
    co_await openForm(std::move(request));
}

// Resolving uses a form without fields, so saving it just confirms; a reply requires a message.
// The action and ticket id are added at save time.
QCoro::Task<void> RecordCommands::replyToTicket(Json ticket, bool resolve) {
    if (!m_workspace)
        co_return;
    const Json id = atPath(ticket, "id");
    QPointer<NativeWorkspace> workspace = m_workspace;
    RecordFormRequest request{
        .title = resolve ? QStringLiteral("Resolve ticket") : QStringLiteral("Reply to ticket"),
        .fields =
            resolve ? Json::array() : Json::array({field("message", "Reply", "textarea", true)}),
        .onSave =
            [workspace, id, resolve](Json values) {
                values["action"] = resolve ? "resolve" : "reply";
                values["id"] = id;
                return sendTicket(workspace, std::move(values));
            },
    };
    co_await openForm(std::move(request));
}

QCoro::Task<void> RecordCommands::editSettings() {
    if (!m_workspace || !m_workspace->page())
        co_return;
    const NativePage& page = *m_workspace->page();
    // Takes the part after the last slash: "a/b" gives "b". Without a slash, rfind returns npos,
    // adding 1 wraps to 0, and the whole id is used.
    const std::string category = page.id.substr(page.id.rfind('/') + 1);
    RecordFormRequest request{
        .title = qtext(page.title),
        .fields = records(page.fields),
        .initial = settingsOf(m_workspace->pageData()),
        .onSave = wrappingStep(m_workspace, "settings.save", {{"category", category}}, "values",
                               QStringLiteral("Settings saved.")),
    };
    co_await openForm(std::move(request));
}

// The form has no fields; the direction travels in the extra entries as "in" or "out", which
// commandStep merges into the data.
QCoro::Task<void> RecordCommands::checkAttendance(bool checkIn) {
    Json extra = {{"action", checkIn ? "in" : "out"}};
    co_await action(checkIn ? "Check in" : "Check out", "attendance.check", Json::array(),
                    std::move(extra));
}

// The box starts ticked whatever the rider's present state, as nothing is read from the workspace
// here.
QCoro::Task<void> RecordCommands::updateRiderAvailability() {
    Json fields = Json::array({field("online", "Available for deliveries", "checkbox")});
    Json initial = {{"online", true}};
    co_await action("Update availability", "rider.availability", std::move(fields), Json::object(),
                    std::move(initial));
}

// The common last step of the forms above. Without an opener it ends at once and nothing is saved.
QCoro::Task<void> RecordCommands::openForm(RecordFormRequest request) {
    if (!m_open)
        co_return;
    // The lists are looked up from the fields before the request is moved away. If the workspace
    // is gone, the form opens without them and its save step reports the closed workspace.
    if (m_workspace)
        request.sources = m_workspace->sources(request.fields);
    co_await m_open(std::move(request));
}

} // namespace brovana
