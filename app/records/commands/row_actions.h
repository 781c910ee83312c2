#pragma once

#include "core/json.h"
#include "model/native_page.h"

#include <string>
#include <vector>

namespace brovana {

class NativeWorkspace;

// What a row action does when pressed.
enum class RowActionKind {
    Form,           // opens `fields` titled `label`, then sends `command` with the values + `extra`
    Edit,           // the page's Edit form of the record (resource pages)
    EditStaff,      // the staff form of the record (users pages)
    CollectPayment, // payOrder with `amount`
    SplitBill,      // "Split bill" of the order
    ReplyTicket,    // the ticket reply form
    ResolveTicket,  // the ticket resolve form
    OpenMenu,       // the guest menu of a listed restaurant
};

// One button of a record's row actions, as data.
struct RowAction {
    std::string label = {};
    RowActionKind kind = RowActionKind::Form;
    std::string command = {};
    Json fields = Json::array();
    Json extra = Json::object();
    Json initial = Json::object();
    // Form title when it differs from the label.
    std::string title = {};
    double amount = 0;
    bool enabledWhileBusy = false;
};

// What the row actions of a record depend on besides the record.
struct RowActionScope {
    const NativePage& page;
    // The signed-in user's record (role, permissions, id).
    const Json& user;
    const Json& pageData;
    // The workspace configuration document (delivery transitions).
    const Json& configuration;
};

// The row actions of one record, in their order: one declarative table of conditions over the
// page, the user's permissions and the record.
std::vector<RowAction> rowActions(const RowActionScope& scope, const Json& record);
// The same for a record of the workspace's current page (none without a page).
std::vector<RowAction> rowActions(const NativeWorkspace& workspace, const Json& record);

// The delivery statuses that may follow `status`: the configuration's "transitions.delivery"
// entry, else the built-in transitions.
std::vector<std::string> nextDeliveryStatuses(const Json& configuration, const std::string& status);

// The "lines" form of receiving a purchase and its starting rows, one per purchase line.
Json receiptLineFields(const Json& purchase, const Json& pageData);
Json receiptLines(const Json& purchase);

} // namespace brovana
