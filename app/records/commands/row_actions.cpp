/*
 * Turns one record into the list of buttons offered for it, as plain data. The facts that the
 * conditions read are gathered once, then actionTable is walked from top to bottom: a row's first
 * function decides whether it applies, and only then does its second function build the actions.
 * The workspace overload collects the page, user and configuration and hands them to the scope
 * overload, which does the work. The functions after these supply delivery transitions and the
 * receipt form, and the table calls back into them.
 */
#include "records/commands/row_actions.h"

#include "core/records.h"
#include "model/page_forms.h"
#include "records/forms/field_rules.h"
#include "workspace/native_workspace.h"
#include "workspace/page_data.h"

#include <map>

namespace brovana {

namespace {

// What the conditions of the table read, worked out once per record.
struct Facts {
    // Both members are references, so a Facts must not outlive the call that built it. They also
    // have to stay declared first: members are initialised in declaration order, and id, status
    // and balance read the record.
    const RowActionScope& scope;
    const Json& record;
    std::string id = label(atPath(record, "id"));
    std::string status = label(atPath(record, "status"));
    // What is still owed: a total of 80 with 30 paid gives 50. A settled order gives 0 and an
    // overpaid one a negative value, so the rows test for a balance above 0.
    double balance = number(atPath(record, "total")) - number(atPath(record, "paidAmount"));

    const std::string& kind() const { return scope.page.kind; }
    const std::string& collection() const { return scope.page.collection; }
    bool platform() const { return scope.page.source == "platform"; }
    bool can(std::string_view permission) const { return holdsPermission(scope.user, permission); }
    bool superadmin() const { return label(atPath(scope.user, "role")) == "superadmin"; }
    std::string member(std::string_view key) const { return label(atPath(record, key)); }
    // Orders are shown on three kinds of page, and the order rows of the table apply to them all
    // alike.
    bool orderKind() const {
        return kind() == "orders" || kind() == "kitchen" || kind() == "delivery";
    }
    bool delivery() const { return orderKind() && member("type") == "Delivery"; }
};

using Actions = std::vector<RowAction>;

// One table row, made of plain function pointers. The lambdas therefore cannot capture anything,
// and whatever a row needs has to come through Facts. `make` runs only after `when` returned true
// for the same facts, so it may rely on what `when` checked.
struct ActionRow {
    bool (*when)(const Facts&);
    Actions (*make)(const Facts&);
};

// A list of bare strings. choiceOptions later turns each into an option whose id and name are both
// that string, so the text shown is also the value sent.
Json options(std::initializer_list<const char*> names) {
    Json list = Json::array();
    for (const char* name : names)
        list.push_back(name);
    return list;
}

Json reasonField() {
    return field("reason", "Reason", "textarea", true);
}

// Shared by the credit and supplier payments. The salary payment spells out its own fields,
// because its amount is declared without the extra argument given here and its date comes before
// the method.
Json paymentFields() {
    return Json::array({field("amount", "Amount", "number", true, std::nullopt, std::nullopt, 0.01),
                        field("method", "Method", "reference", true, std::nullopt, "paymentTypes"),
                        field("date", "Date", "date", true)});
}

Json tableField() {
    return field("tableId", "Table", "reference", true, std::nullopt, "tables");
}

// Leaves the kind at Form and enabledWhileBusy at false, so an action built here is disabled while
// the workspace is busy. An action that must stay enabled is written out with its members instead.
// With empty `fields` only `extra` adds content to the command.
RowAction form(std::string label, std::string command, Json fields, Json extra) {
    return {.label = std::move(label),
            .command = std::move(command),
            .fields = std::move(fields),
            .extra = std::move(extra)};
}

Actions one(RowAction action) {
    return {std::move(action)};
}

// The "id" of the open visit of a table (else its latest visit) in the page data.
std::string visitOf(const Json& pageData, const std::string& tableId) {
    std::string found;
    for (const Json& visit : records(atPath(pageData, "tableVisits"))) {
        if (label(atPath(visit, "tableId")) != tableId)
            continue;
        // Each visit of the table overwrites the last one found, so without an open visit the
        // result is the last in list order, whatever the dates say. Visits v1 Closed, v2 Open, v3
        // Closed give v2; if v2 were Closed too, the result would be v3. A table without visits
        // gives an empty string.
        found = label(atPath(visit, "id"));
        if (label(atPath(visit, "status")) == "Open")
            return found;
    }
    return found;
}

// One button per status, each sending `command` with {"id", "status"}; "Seated" asks for a table.
Actions statusButtons(const Facts& facts, const char* command,
                      std::initializer_list<const char*> statuses) {
    Actions actions;
    // The status serves as the button's label and as the value sent, so rewording one changes the
    // other. The comparison goes through string_view because comparing two const char* would
    // compare addresses, not text.
    for (const char* status : statuses)
        actions.push_back(
            form(status, command,
                 std::string_view(status) == "Seated" ? Json::array({tableField()}) : Json::array(),
                 {{"id", facts.id}, {"status", status}}));
    return actions;
}

Json taskStatusOptions(const Json& pageData) {
    // A configured list wins as soon as it is an array, even an empty one. The four built-in
    // statuses stand in only when the page data holds no array there.
    const Json statuses = atPath(pageData, "taskSettings.statuses");
    if (statuses.is_array())
        return statuses;
    return options({"To Do", "In Progress", "Under Review", "Completed"});
}

// Callers that leave `required` out get an optional choice, and dropDownChoices puts a "None"
// entry first for those.
Json selectField(const char* key, const char* name, Json choices, bool required = false) {
    return field(key, name, "select", required, std::move(choices));
}

Json noteField(const char* key, const char* name) {
    return field(key, name, "textarea", true);
}

// Keyed by the current status; the value holds the button's title and the status to send. An order
// in "New" shows "Start preparing" and sends "Preparing". "Completed" is no key, so the chain ends
// there.
const std::map<std::string, std::pair<std::string, std::string>> orderSteps = {
    {"New", {"Start preparing", "Preparing"}},
    {"Preparing", {"Mark ready", "Ready"}},
    {"Ready", {"Complete", "Completed"}},
};

// The table of row actions, in the order they are offered.
const ActionRow actionTable[] = {
    {[](const Facts& f) { return f.kind() == "resource"; },
     [](const Facts&) { return one({.label = "Edit", .kind = RowActionKind::Edit}); }},
    {[](const Facts& f) {
         return f.kind() == "resource" && f.collection() == "customers" && f.can("finance");
     },
     [](const Facts& f) {
         // The amount may have either sign, as its label says, and the reason is asked for along
         // with it.
         return one(form("Adjust wallet", "wallet.adjust",
                         {field("amount", "Amount (+/-)", "number", true), reasonField()},
                         {{"customerId", f.id}}));
     }},
    {[](const Facts& f) {
         return f.kind() == "resource" && f.collection() == "inventory" &&
                f.can("inventory.approve");
     },
     [](const Facts& f) {
         return one(
             form("Adjust stock", "stock.adjust",
                  {field("quantity", "Quantity change (+/-)", "number", true), reasonField()},
                  {{"itemId", f.id}}));
     }},
    {[](const Facts& f) {
         return f.kind() == "resource" && (f.collection() == "menu" || f.collection() == "combos");
     },
     [](const Facts& f) {
         // Menu items and combos share one delete command, so the collection has to travel with
         // the id to tell them apart.
         return one(form("Delete item", "resource.delete", {reasonField()},
                         {{"collection", f.collection()}, {"id", f.id}}));
     }},
    {[](const Facts& f) {
         // Users get no staff button on their own record, and nobody gets one on a superadmin's
         // record.
         return f.kind() == "users" && f.id != label(atPath(f.scope.user, "id")) &&
                f.member("role") != "superadmin";
     },
     [](const Facts&) {
         return one(
             {.label = "Edit staff", .kind = RowActionKind::EditStaff, .enabledWhileBusy = true});
     }},
    {[](const Facts& f) {
         return f.orderKind() && f.can("kitchen") && orderSteps.contains(f.status);
     },
     [](const Facts& f) {
         // at() throws for an unknown status. The contains() test in this row's condition rules
         // that out, so the two must keep using the same map and key.
         const auto& [title, next] = orderSteps.at(f.status);
         return one(
             form(title, "order.status", Json::array(), {{"orderId", f.id}, {"status", next}}));
     }},
    {[](const Facts& f) {
         // An order with nothing left to pay, or one that was cancelled, voided or refunded,
         // offers neither of the two payment buttons.
         return f.orderKind() && f.can("bills") && f.balance > 0 && f.status != "Cancelled" &&
                f.status != "Voided" && f.member("payment") != "Refunded";
     },
     [](const Facts& f) {
         // The label carries the balance formatted as money while `amount` keeps the plain number
         // for the payment. Only "Collect" stays enabled while the workspace is busy; "Split bill"
         // does not.
         return Actions{{.label = "Collect " + pageMoney(f.scope.pageData, f.balance),
                         .kind = RowActionKind::CollectPayment,
                         .amount = f.balance,
                         .enabledWhileBusy = true},
                        {.label = "Split bill", .kind = RowActionKind::SplitBill}};
     }},
    {[](const Facts& f) {
         // Cancelling is offered only before preparation starts. An order that is partly paid can
         // show this button and "Refund" together, since this row looks at the payment state and
         // the refund row at the paid amount.
         return f.orderKind() && f.can("cancel") && f.status == "New" &&
                f.member("payment") != "Paid";
     },
     [](const Facts& f) {
         return one(form("Cancel order", "order.cancel", {reasonField()}, {{"orderId", f.id}}));
     }},
    {[](const Facts& f) {
         // Depends on money having been received and not on the status, so a cancelled order with
         // 20 paid still offers a refund although it no longer offers to collect.
         return f.orderKind() && f.can("refund") && number(atPath(f.record, "paidAmount")) > 0;
     },
     [](const Facts& f) {
         return one(form(
             "Refund", "order.refund",
             {field("amount", "Refund amount", "number", true, std::nullopt, std::nullopt, 0.01),
              field("method", "Refund method", "text", true), reasonField()},
             {{"orderId", f.id}}));
     }},
    {[](const Facts& f) { return f.delivery() && f.can("dispatch") && f.status == "Ready"; },
     [](const Facts& f) {
         // The row's condition reads the order's own status, which must be "Ready"; the delivery
         // status is a separate member and plays no part here.
         return one(form("Assign rider", "delivery.assign",
                         {field("driverId", "Rider", "reference", true, std::nullopt, "drivers")},
                         {{"orderId", f.id}}));
     }},
    {[](const Facts& f) { return f.delivery() && (f.can("dispatch") || f.can("rider")); },
     [](const Facts& f) {
         Actions actions;
         // One button per status that may follow the current delivery status, labelled with that
         // status. From "Out for Delivery" the built-in transitions give "Delivered" and "Failed".
         // When nothing may follow, the list stays empty and the row adds no button.
         for (const std::string& next :
              nextDeliveryStatuses(f.scope.configuration, f.member("deliveryStatus"))) {
             Json fields = Json::array();
             // The cash question appears only if something is still owed: with a balance of 30
             // "Delivered" shows the checkbox, with 0 it has no fields. "Failed" and "Returned"
             // ask for a reason; other statuses ask nothing.
             if (next == "Delivered" && f.balance > 0)
                 fields.push_back(field("codCollected", "COD collected", "checkbox"));
             else if (next == "Failed" || next == "Returned")
                 fields.push_back(reasonField());
             actions.push_back(form(next, "delivery.status", std::move(fields),
                                    {{"orderId", f.id}, {"status", next}}));
         }
         return actions;
     }},
    {[](const Facts& f) { return f.kind() == "tables" && f.can("tables"); },
     [](const Facts& f) {
         // The visit to release is looked up now, when the buttons are built, and not when the
         // button is pressed. The action therefore names the visit known to the page data it was
         // made from.
         return Actions{form("Open table", "table.visit.open", Json::array(), {{"tableId", f.id}}),
                        form("Release table", "table.release", Json::array(),
                             {{"tableId", f.id}, {"visitId", visitOf(f.scope.pageData, f.id)}})};
     }},
    {[](const Facts& f) { return f.kind() == "tables" && f.can("tables") && f.can("waiter"); },
     [](const Facts& f) {
         return one(
             form("Call waiter", "waiter.call", {field("reason", "Request")}, {{"tableId", f.id}}));
     }},
    {[](const Facts& f) { return f.kind() == "tables" && f.can("tables") && f.can("pos"); },
     [](const Facts& f) {
         // The table of this record is the fixed source; the form asks only for the destination.
         return one(form(
             "Transfer orders", "table.transfer",
             {field("toTableId", "Destination table", "reference", true, std::nullopt, "tables")},
             {{"fromTableId", f.id}}));
     }},
    {[](const Facts& f) { return f.collection() == "reservations" && f.status == "Booked"; },
     [](const Facts& f) {
         return statusButtons(f, "reservation.status", {"Seated", "Cancelled", "No show"});
     }},
    {[](const Facts& f) { return f.collection() == "waitlist" && f.status == "Waiting"; },
     [](const Facts& f) {
         // The waitlist moves in two stages: a waiting party can be notified or cancelled, and
         // "Seated" is offered only by the next row, once the status is "Notified".
         return statusButtons(f, "waitlist.status", {"Notified", "Cancelled"});
     }},
    {[](const Facts& f) { return f.collection() == "waitlist" && f.status == "Notified"; },
     [](const Facts& f) {
         return statusButtons(f, "waitlist.status", {"Seated", "No show", "Cancelled"});
     }},
    {[](const Facts& f) { return f.collection() == "waiterRequests" && f.status == "Pending"; },
     [](const Facts& f) {
         return one(form("Complete request", "waiter.complete", Json::array(), {{"id", f.id}}));
     }},
    {[](const Facts& f) { return f.collection() == "cashSessions" && f.status == "Open"; },
     [](const Facts& f) {
         // Both actions belong to an open session only, name it by "sessionId" and require a
         // reason. The movement takes either sign, while the counted cash is an amount in itself.
         return Actions{
             form("Cash movement", "cash.move",
                  {field("amount", "Amount (+/-)", "number", true), reasonField()},
                  {{"sessionId", f.id}}),
             form("Close drawer", "cash.close",
                  {field("counted", "Counted cash", "number", true, std::nullopt, std::nullopt, 0),
                   reasonField()},
                  {{"sessionId", f.id}})};
     }},
    {[](const Facts& f) { return f.collection() == "customerCreditBills"; },
     [](const Facts& f) {
         // The record is the bill, so its own id goes out as "billId" and the customer is read
         // from the record. That value is passed on as the Json it is, not as label text.
         return one(form("Collect credit", "credit.collect", paymentFields(),
                         {{"customerId", atPath(f.record, "customerId")}, {"billId", f.id}}));
     }},
    {[](const Facts& f) { return f.collection() == "supplierBills"; },
     [](const Facts& f) {
         // Names the vendor only; unlike the credit payment above, the bill's id is not part of
         // the command.
         return one(form("Pay supplier", "supplier.pay", paymentFields(),
                         {{"vendorId", atPath(f.record, "vendorId")}}));
     }},
    {[](const Facts& f) { return f.collection() == "payroll"; },
     [](const Facts& f) {
         // The payment sends "kind" as a fixed "Salary", which the user is not asked about.
         return Actions{
             form(
                 "Record attendance", "payroll.attendance",
                 {field("date", "Date", "date", true),
                  selectField("status", "Attendance", options({"Full day", "Absent", "Half day"}))},
                 {{"payrollId", f.id}}),
             form("Record salary payment", "payroll.pay",
                  {field("amount", "Amount", "number", true), field("date", "Date", "date", true),
                   field("method", "Method", "reference", true, std::nullopt, "paymentTypes")},
                  {{"payrollId", f.id}, {"kind", "Salary"}})};
     }},
    {[](const Facts& f) {
         // Purchases are split by status and permission: a draft needs "inventory.approve" here,
         // an approved or partly received one needs "inventory.receive" in the next row. As the
         // statuses differ, one record never shows both buttons.
         return f.collection() == "purchaseOrders" && f.can("inventory.approve") &&
                f.status == "Draft";
     },
     [](const Facts& f) {
         return one(form("Approve purchase", "purchase.approve", Json::array(), {{"id", f.id}}));
     }},
    {[](const Facts& f) {
         return f.collection() == "purchaseOrders" && f.can("inventory.receive") &&
                (f.status == "Approved" || f.status == "Part received");
     },
     [](const Facts& f) {
         RowAction receive = form("Receive purchase", "purchase.receive",
                                  receiptLineFields(f.record, f.scope.pageData), {{"id", f.id}});
         // The key "lines" must match the key of the field made by receiptLineFields, and each
         // row's "lineId" must match one of its choices, or the form could not connect the
         // starting rows to its editors.
         receive.initial = {{"lines", receiptLines(f.record)}};
         return one(std::move(receive));
     }},
    {[](const Facts& f) { return f.platform() && f.collection() == "tasks"; },
     [](const Facts& f) {
         // The page's own fields take precedence; the standard task form fills in for a page that
         // declares none.
         Json fields = f.scope.page.fields.empty() ? taskForm("tasks").fields : f.scope.page.fields;
         // The commands name the task differently: the status update sends "id" and the comment
         // "taskId". Editing has no extra values and starts from a copy of the whole record.
         return Actions{
             form("Update status", "task.status",
                  {selectField("status", "Status", taskStatusOptions(f.scope.pageData), true)},
                  {{"id", f.id}}),
             form("Add comment", "task.comment", {noteField("text", "Comment")},
                  {{"taskId", f.id}}),
             {.label = "Edit task",
              .command = "task.save",
              .fields = std::move(fields),
              .initial = f.record,
              .enabledWhileBusy = true}};
     }},
    {[](const Facts& f) { return f.platform() && f.collection() == "leads"; },
     [](const Facts& f) {
         // The stages are a fixed list here, unlike the task statuses, which the page data can
         // replace. The form says "Stage", but the key sent is "status".
         return Actions{
             form("Update stage", "lead.status",
                  {selectField("status", "Stage",
                               options({"New", "Contacted", "Qualified", "Proposal", "Follow-up",
                                        "Won", "Lost", "On hold", "Closed"}))},
                  {{"id", f.id}}),
             form("Add note", "lead.note", {noteField("text", "Note")}, {{"id", f.id}})};
     }},
    {[](const Facts& f) {
         // Tests the user's role and not a permission, so holding other permissions does not bring
         // up these two buttons.
         return f.platform() && f.collection() == "restaurants" && f.superadmin();
     },
     [](const Facts& f) {
         return Actions{
             form("Restaurant status", "restaurant.status",
                  {selectField("status", "Status", options({"Active", "Suspended"}))},
                  {{"restaurantId", f.id}}),
             form("Assign salesperson", "restaurant.assign",
                  {field("salesPersonId", "Salesperson", "reference", true, std::nullopt, "users")},
                  {{"restaurantId", f.id}})};
     }},
    {[](const Facts& f) { return f.platform() && f.collection() == "leaves" && f.superadmin(); },
     [](const Facts& f) {
         return one(form("Review leave", "leave.status",
                         {selectField("status", "Decision", options({"Approved", "Rejected"}))},
                         {{"id", f.id}}));
     }},
    {[](const Facts& f) { return f.platform() && f.collection() == "recruitment.applications"; },
     [](const Facts& f) {
         // Applications use the key "stage" and the id name "applicationId", where leads use
         // "status" and "id", so the two blocks cannot share their fields or extra values.
         return Actions{
             form("Update stage", "recruit.stage",
                  {selectField("stage", "Stage",
                               options({"Sourced", "Screening", "Interview", "Task", "Selected",
                                        "Offer", "Hired", "Rejected", "On hold", "Withdrawn"}))},
                  {{"applicationId", f.id}}),
             form("Add candidate note", "recruit.note", {noteField("text", "Note")},
                  {{"applicationId", f.id}})};
     }},
    {[](const Facts& f) {
         // These collections have no form of their own here: the command and fields come from the
         // page. Without a page command there would be nothing to send, so the button is left out.
         return f.platform() && !f.scope.page.command.empty() &&
                (f.collection() == "projects" || f.collection() == "notes" ||
                 f.collection() == "recruitment.jobs");
     },
     [](const Facts& f) {
         return one({.label = "Edit",
                     .command = f.scope.page.command,
                     .fields = f.scope.page.fields,
                     .initial = f.record,
                     .title = "Edit " + f.scope.page.title,
                     .enabledWhileBusy = true});
     }},
    {[](const Facts& f) { return f.kind() == "support" && f.status != "Resolved"; },
     [](const Facts& f) {
         Actions actions{
             {.label = "Reply", .kind = RowActionKind::ReplyTicket, .enabledWhileBusy = true}};
         // Only a true value counts; a ticket without "canResolve" offers just the reply.
         if (atPath(f.record, "canResolve") == true)
             actions.push_back({.label = "Resolve",
                                .kind = RowActionKind::ResolveTicket,
                                .enabledWhileBusy = true});
         return actions;
     }},
    {[](const Facts& f) { return f.kind() == "restaurants"; },
     [](const Facts&) {
         return one(
             {.label = "Open menu", .kind = RowActionKind::OpenMenu, .enabledWhileBusy = true});
     }},
};

} // namespace

std::vector<RowAction> rowActions(const RowActionScope& scope, const Json& record) {
    const Facts facts{.scope = scope, .record = record};
    std::vector<RowAction> actions;
    // Every matching row contributes, not just the first, so table order is button order. A new
    // unpaid order of 50 that is no delivery, seen with the kitchen, bills and cancel permissions,
    // gives "Start preparing", "Collect", "Split bill" and "Cancel order".
    for (const ActionRow& row : actionTable) {
        if (!row.when(facts))
            continue;
        for (RowAction& action : row.make(facts))
            actions.push_back(std::move(action));
    }
    return actions;
}

std::vector<RowAction> rowActions(const NativeWorkspace& workspace, const Json& record) {
    if (!workspace.page())
        return {};
    // The scope holds references only, so the user is kept in a local that lives through the call.
    // The returned actions own their data and do not depend on it afterwards.
    const Json user = atPath(workspace.session(), "user");
    return rowActions(RowActionScope{.page = *workspace.page(),
                                     .user = user,
                                     .pageData = workspace.pageData(),
                                     .configuration = workspace.configuration()},
                      record);
}

std::vector<std::string> nextDeliveryStatuses(const Json& configuration,
                                              const std::string& status) {
    const Json configured = atPath(atPath(configuration, "transitions.delivery"), status);
    std::vector<std::string> next;
    // A configured array replaces the built-in transitions for this status, even when it is empty,
    // which is how a configuration allows no further step. A status without an array falls through
    // to the built-in ones.
    if (configured.is_array()) {
        for (const Json& entry : configured)
            next.push_back(label(entry));
        return next;
    }
    if (status == "Assigned")
        return {"Out for Delivery", "Failed"};
    if (status == "Out for Delivery")
        return {"Delivered", "Failed"};
    // A failed delivery can be assigned again or returned. "Delivered", "Returned" and unknown
    // statuses reach the end with an empty list.
    if (status == "Failed")
        return {"Assigned", "Returned"};
    return next;
}

Json receiptLineFields(const Json& purchase, const Json& pageData) {
    const Json inventory = records(atPath(pageData, "inventory"));
    Json choices = Json::array();
    for (const Json& line : records(atPath(purchase, "lines"))) {
        const std::string itemId = label(atPath(line, "itemId"));
        // The item id serves as the name when the inventory has no such item, so the line can
        // still be told apart and chosen.
        std::string name = itemId;
        for (const Json& item : inventory)
            if (label(atPath(item, "id")) == itemId) {
                name = label(atPath(item, "name"));
                break;
            }
        // The choice is identified by the purchase line and not by the item, which keeps two lines
        // of the same item separate.
        choices.push_back({{"id", atPath(line, "id")}, {"name", name}});
    }
    Json lines = field("lines", "Receipt lines", "rows");
    // The columns of a "rows" field sit under its own "fields" key, where rowColumns looks for
    // them.
    lines["fields"] = Json::array(
        {field("lineId", "Purchase line", "select", true, std::move(choices)),
         field("quantity", "Quantity received", "number", true, std::nullopt, std::nullopt, 0),
         field("expiry", "Expiry", "date")});
    return Json::array({std::move(lines)});
}

Json receiptLines(const Json& purchase) {
    Json rows = Json::array();
    for (const Json& line : records(atPath(purchase, "lines")))
        rows.push_back({{"lineId", atPath(line, "id")},
                        {"quantity", numberJson(number(atPath(line, "quantity")) -
                                                number(atPath(line, "received")))}});
    return rows;
}

} // namespace brovana
