/*
 * Holds the input forms of the application's pages as constant tables and hands them out as Json.
 * One table is keyed by page id, one by collection, and one lists pages that get a replacement
 * command and form. Each table is built on first use; the public functions search or walk it and
 * convert the chosen FormSpec with toFields. Callers receive their own Json on every call, so
 * editing a result leaves the tables as they are. The string views handed out point at literals
 * and stay valid after the call returns.
 */
#include "model/page_forms.h"

#include "model/field_spec.h"

#include <algorithm>
#include <utility>

namespace brovana {

namespace {

// Shared restaurant fields.
const FieldSpec amount{"amount", "Amount", "number", true, {}, 0.01};
// Used by several restaurant pages, by platform/expenses and by the platform/tasks/timesheets
// form, so a new key or label here reaches all of them at once.
const FieldSpec date{"date", "Date", "date", true};
// Goes into the leaves form as well as credit, petty-cash, stocktake and waste. The operations
// page has a field with the same key but its own label, "Notes", so it does not follow a change
// made here.
const FieldSpec reason{"reason", "Reason", "textarea", true};

// One entry of the table searched by pageForm. The rows are initialised by position, so the id
// must come first and the form second.
struct PageFormRow {
    // The whole id is compared: "expenses" and "platform/expenses" are separate rows with
    // different fields. The view does not own its text, which must last as long as the table, as a
    // literal does.
    std::string_view pageId;
    // In a field written by position, {} fills the fifth place so that the number after it lands
    // in the sixth: party in reservations ends with true, {}, 1. Reference fields put a name such
    // as "customers" in the fifth place instead.
    FormSpec form;
};

// Returns a reference to one table that lives until the program ends, so iterators into it outlast
// the call. It is built on the first call, and the language makes concurrent first calls wait for
// that single build.
const std::vector<PageFormRow>& pageForms() {
    // Fields with options or columns use designated initialisers to skip the members in between;
    // the names must keep the order in which FieldSpec declares them. A field with columns nests
    // further field entries: lines in purchases holds itemId, quantity and cost.
    static const std::vector<PageFormRow> table = {
        {"reservations",
         {{"name", "Guest name", "text", true},
          {"phone", "Phone", "tel", true},
          {"party", "Party size", "number", true, {}, 1},
          {"start", "Arrival", "datetime-local", true},
          {"notes", "Notes", "textarea"}}},
        {"waitlist",
         {{"name", "Guest name", "text", true},
          {"phone", "Phone", "text", true},
          {"party", "Party size", "number", true, {}, 1}}},
        {"credit",
         {{"customerId", "Customer", "reference", true, "customers"},
          amount,
          date,
          {"reference", "Reference"},
          reason}},
        {"supplier-bills",
         {{"vendorId", "Supplier", "reference", true, "vendors"},
          amount,
          date,
          {"reference", "Invoice reference"}}},
        {"expenses",
         {{"category", "Category", "text", true},
          amount,
          date,
          {"method", "Payment method", "reference", true, "paymentTypes"},
          {"reference", "Reference"},
          {"description", "Description", "textarea"}}},
        {"payroll",
         {{"staffId", "Staff", "reference", true, "users"},
          {"month", "Month (YYYY-MM)", "text", true},
          {"salary", "Monthly salary", "number", true}}},
        {"bank",
         {{"grossAmount", "Gross amount", "number", true, {}, 0.01},
          {"mdrFee", "MDR fee", "number"},
          date,
          {"channel", "Channel", "text", true},
          {"bankRef", "Bank reference", "text", true}}},
        {"petty-cash", {amount, date, reason}},
        {"operations", {{"opening", "Opening cash", "number", true}, {"reason", "Notes"}}},
        {"purchases",
         {{"vendorId", "Supplier", "reference", true, "vendors"},
          {.key = "lines",
           .label = "Items",
           .type = "rows",
           .columns = {{"itemId", "Stock item", "reference", true, "inventory"},
                       {"quantity", "Quantity", "number", true, {}, 0.001},
                       {"cost", "Unit cost", "number", true, {}, 0}}},
          {"notes", "Notes"}}},
        {"stocktake",
         {{.key = "lines",
           .label = "Stock counts",
           .type = "rows",
           .columns = {{"itemId", "Stock item", "reference", true, "inventory"},
                       {"expected", "Expected quantity", "number", true, {}, 0},
                       {"counted", "Counted quantity", "number", true, {}, 0}}},
          reason}},
        {"receiving",
         {{"vendorId", "Supplier", "reference", true, "vendors"},
          {"itemId", "Stock item", "reference", true, "inventory"},
          {"quantity", "Quantity received", "number", true, {}, 0.001},
          {"cost", "Unit cost", "number", true, {}, 0},
          {"expiry", "Expiry", "date"}}},
        {"waste",
         {{"itemId", "Ingredient", "reference", true, "inventory"},
          {"quantity", "Quantity", "number", true},
          reason}},
        {"checklists",
         {{.key = "kind", .label = "Shift", .type = "select", .options = {"opening", "closing"}},
          {.key = "tasks",
           .label = "Checklist items",
           .type = "rows",
           .columns = {{"label", "Task", "text", true}, {"checked", "Completed", "checkbox"}}}}},
        {"handovers", {{"note", "Handover notes", "textarea", true}}},
        {"whatsapp",
         {{"name", "Campaign name", "text", true}, {"body", "Message", "textarea", true}}},
        {"settings/operating-hours",
         {{.key = "schedule",
           .label = "Weekly hours",
           .type = "rows",
           .columns = {{"day", "Day", "text", true},
                       {"open", "Open", "time"},
                       {"close", "Close", "time"}}}}},
        {"settings/device-security",
         {{"name", "Device name", "text", true}, {"ip", "IP address", "text", true}}},
        {"platform/restaurants",
         {{"name", "Restaurant name", "text", true},
          {"city", "City", "text", true},
          {"address", "Address", "textarea", true},
          {"country", "Country code"},
          {"adminName", "Owner name", "text", true},
          {"adminEmail", "Owner email", "email", true},
          {"adminPassword", "Owner password", "password", true}}},
        {"platform/leads", {{"leads", "Restaurant leads", "rows"}}},
        {"platform/expenses",
         {{"category", "Category", "text", true},
          amount,
          date,
          {"description", "Description", "textarea", true},
          {"currency", "Currency", "text", true}}},
        {"platform/sales",
         {{"name", "Name", "text", true},
          {"email", "Email", "email", true},
          {"password", "Password", "password", true},
          {.key = "role",
           .label = "Role",
           .type = "select",
           .options = {"sales_person", "team_member", "support", "restaurant_admin"}},
          {"active", "Active", "checkbox"}}},
        {"platform/recruitment/jobs",
         {{"title", "Job title", "text", true},
          {"department", "Department"},
          {"location", "Location"},
          {"employmentType", "Employment type"},
          {"requirements", "Requirements", "textarea", true},
          {.key = "status",
           .label = "Status",
           .type = "select",
           .options = {"Open", "Closed", "Draft"}}}},
        {"platform/recruitment/candidates",
         {{"jobId", "Job", "reference", true, "recruitment.jobs"},
          {"name", "Candidate name", "text", true},
          {"email", "Email", "email"},
          {"phone", "Phone"},
          {"location", "Location"}}},
        {"platform/recruitment/settings",
         {{"name", "Company name", "text", true}, {"website", "Website", "url"}}},
        {"platform/security/ip-allowlist",
         {{"ip", "IP address", "text", true}, {"label", "Name", "text", true}}},
        {"platform/security/password-policy",
         {{"expiryDays", "Expiry (days)", "number"},
          {"minLength", "Minimum length", "number"},
          {"requireSpecial", "Require special character", "checkbox"}}},
        {"platform/security/webhooks",
         {{"url", "Webhook URL", "url", true},
          {.key = "events",
           .label = "Events",
           .type = "choices",
           .options = {"order.created", "subscription.paid", "restaurant.created"}}}},
    };
    return table;
}

// One entry of the table searched by taskForm. The key is a collection rather than a page id, so
// pages showing the same collection get the same command and form.
struct TaskFormRow {
    std::string_view collection;
    std::string_view command;
    // Preset values that taskForm turns into a Json object. In the tasks row, status has no field
    // in the form and comes from here alone, while the preset priority "Medium" has to remain one
    // of that field's options.
    std::vector<std::pair<std::string_view, std::string_view>> defaults;
    FormSpec form;
};

const std::vector<TaskFormRow>& taskForms() {
    // In the tasks row, projectId and assigneeId spell out false because the name after it is
    // matched by position: without it, "projects" would fall into the fourth place. A {} in the
    // third place of a row means that it has no presets.
    static const std::vector<TaskFormRow> table = {
        {"tasks",
         "task.save",
         {{"status", "To Do"}, {"priority", "Medium"}},
         {{"title", "Task title", "text", true},
          {"description", "Description", "textarea"},
          {"projectId", "Project", "reference", false, "projects"},
          {"assigneeId", "Assignee", "reference", false, "users"},
          {.key = "priority",
           .label = "Priority",
           .type = "select",
           .options = {"Urgent", "High", "Medium", "Low"}},
          {"dueDate", "Due date", "date"}}},
        {"projects",
         "project.save",
         {},
         {{"name", "Project name", "text", true},
          {"description", "Description", "textarea"},
          {"startDate", "Start date", "date"},
          {"endDate", "End date", "date"}}},
        {"notes",
         "note.save",
         {},
         {{"title", "Title", "text", true}, {"content", "Note", "textarea", true}}},
        {"leaves",
         "leave.apply",
         {},
         {{"type", "Leave type", "text", true},
          {"startDate", "From", "date", true},
          {"endDate", "Until", "date", true},
          reason}},
        {"dms",
         "dms.save",
         {},
         {{"title", "Document name", "text", true},
          {"fileUrl", "Document URL", "url", true},
          {"category", "Category"}}},
    };
    return table;
}

// One entry of the list made by reconfigurations, which walks this table from start to end instead
// of searching it by key.
struct ReconfigurationRow {
    std::string_view pageId;
    std::string_view command;
    std::string_view collection; // empty keeps the page's own
    FormSpec form;
};

const std::vector<ReconfigurationRow>& reconfigurationRows() {
    // The wiki row names another collection, "wikiArticles"; the other rows leave it empty. Their
    // {} has to stay in place, since the form after it is matched by position.
    static const std::vector<ReconfigurationRow> table = {
        {"platform/tasks/sprints",
         "project.sprint.save",
         {},
         {{"projectId", "Project", "reference", true, "projects"},
          {"name", "Sprint name", "text", true},
          {"goal", "Goal", "textarea"},
          {"startDate", "Start date", "date", true},
          {"endDate", "End date", "date", true},
          {"capacityPoints", "Capacity points", "number"}}},
        {"platform/tasks/wiki",
         "wiki.article.save",
         "wikiArticles",
         {{"title", "Article title", "text", true},
          {"category", "Category"},
          {"content", "Article", "textarea", true},
          {"tags", "Tags"},
          {"pinned", "Pinned", "checkbox"}}},
        {"platform/tasks/timesheets",
         "task.timelog",
         {},
         {{"taskId", "Task", "reference", true, "tasks"},
          {"hours", "Hours", "number", true, {}, 0.1},
          date,
          {"notes", "Work notes", "textarea"}}},
        {"platform/tasks/setup",
         "task.settings",
         {},
         {{.key = "statuses",
           .label = "Task statuses",
           .type = "choices",
           .options = {"To Do", "In Progress", "Under Review", "Completed", "Blocked",
                       "On Hold"}}}},
        {"platform/recruitment/calendar",
         "recruit.interview.external",
         {},
         {{"name", "Participant name", "text", true},
          {"email", "Email", "email"},
          {"at", "Interview time", "datetime-local", true},
          {"location", "Location"},
          {"notes", "Notes", "textarea"}}},
        {"platform/recruitment/documents",
         "recruit.document",
         {},
         {{"applicationId", "Application", "reference", true, "recruitment.applications"},
          {"title", "Document title", "text", true},
          {"body", "Document text", "textarea", true},
          {.key = "kind",
           .label = "Type",
           .type = "select",
           .options = {"task", "nda", "offer", "interview", "other"}},
          {"dueAt", "Due at", "datetime-local"},
          {.key = "status",
           .label = "Status",
           .type = "select",
           .options = {"Draft", "Open", "Submitted", "Completed", "Accepted", "Signed",
                       "Declined"}}}},
        {"platform/recruitment/outbox",
         "recruit.message",
         {},
         {{"applicationId", "Application", "reference", true, "recruitment.applications"},
          {"to", "Candidate email", "email", true},
          {"subject", "Subject", "text", true},
          {"body", "Draft message", "textarea", true}}},
    };
    return table;
}

} // namespace

// Looks the id up by linear search and converts the form found. An unknown id gives an empty array
// rather than null, so the result can be walked without a special case.
Json pageForm(std::string_view pageId) {
    const auto& table = pageForms();
    // The projection compares the pageId of each row and the search stops at the first match, so a
    // second row with the same id would never be reached.
    const auto row = std::ranges::find(table, pageId, &PageFormRow::pageId);
    return row == table.end() ? Json::array() : toFields(row->form);
}

// Finds the row of the collection and assembles a new TaskForm from it. For "tasks" the result has
// the command "task.save", the defaults status "To Do" and priority "Medium", and the converted
// fields; for "projects" the defaults are an empty object.
TaskForm taskForm(std::string_view collection) {
    const auto& table = taskForms();
    const auto row = std::ranges::find(table, collection, &TaskFormRow::collection);
    // An unlisted collection gives an empty command, an empty object and an empty array. The empty
    // command tells this result apart from a listed collection, because each row names a command.
    if (row == table.end())
        return {};
    // The values follow the declaration order of TaskForm: command, defaults, fields. The last two
    // are both Json, so swapping them would still compile.
    TaskForm form{row->command, Json::object(), toFields(row->form)};
    // Keys and values are copied into strings because the table holds views. If a row repeated a
    // key, the later value would replace the earlier one.
    for (const auto& [key, value] : row->defaults)
        form.defaults[std::string(key)] = std::string(value);
    return form;
}

// Builds a new list on each call, in table order and with freshly converted fields. An empty
// collection is passed on as it stands, so keeping the page's own is left to the caller.
std::vector<Reconfiguration> reconfigurations() {
    std::vector<Reconfiguration> list;
    // Rows are taken by reference, which avoids copying each form just to convert it.
    for (const auto& row : reconfigurationRows())
        list.push_back({row.pageId, row.command, row.collection, toFields(row.form)});
    return list;
}

} // namespace brovana
