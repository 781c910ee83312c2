/*
 * Builds the list of workspace pages from fixed tables and from two catalogues in the
 * configuration. Most tables hold rows that toPage turns into pages; task, recruitment, settings
 * and report pages have their own builders, which derive ids, permissions or forms by rule. Forms
 * come from the page form functions, looked up by page id or, for tasks, by collection. A last
 * pass changes the command, fields and sometimes the collection of pages already in the list, so
 * it has to follow the builders.
 */
#include "model/page_catalogue.h"

#include "core/records.h"
#include "model/page_forms.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace brovana {

namespace {

using Roles = std::vector<std::string_view>;

// These two lists are set up during static initialisation and copied into the tables when those
// are first used. Calling nativePages from the initialiser of another global could therefore copy
// them while they are still empty, and an empty role list admits every role.
const Roles platformTeam = {"superadmin", "sales_person", "team_member"};
const Roles superadminOnly = {"superadmin"};

// Most rows are written by position, so the member order is part of the tables: a member added in
// the middle would shift the values after it. New members belong at the end, with a default. The
// views do not own their text, so rows must be built from literals or other text that lives as
// long as the table.
struct PageRow {
    std::string_view id;
    std::string_view title;
    std::string_view group;
    std::string_view collection;
    // When empty, NativePage::allowed asks for no permission and the roles and source decide.
    std::string_view permission = {};
    std::string_view kind = "records";
    // When empty, toPage looks up no form and the page has no fields.
    std::string_view command = {};
    // The default makes a page need a selected outlet; rows for other places must name their
    // source.
    std::string_view source = "restaurant";
    Roles roles = {};
    // An object needs double braces: {{"currency", "INR"}} is an object with one key, while
    // {"currency", "INR"} would be an array of two texts.
    Json defaults = Json::object();
};

// Pages of an outlet, kept in display groups. Several rows read the same "orders" collection and
// differ in kind and permission, so the collection does not identify a page; the id does. The
// "academy" row names its members because it skips the permission, kind and command; it has its
// own source, so it needs no outlet, and its role list decides who sees it.
const std::vector<PageRow>& restaurantPages() {
    // Built on the first call and shared by later ones; callers get a constant reference and copy
    // what they need.
    static const std::vector<PageRow> table = {
        {"overview", "Dashboard", "Service", "", "reports", "dashboard"},
        {"pos", "POS & Billing", "Service", "", "pos", "pos"},
        {"orders", "Orders", "Service", "orders", "orders|bills|invoices", "orders"},
        {"cancelled-orders", "Cancelled Orders", "Service", "orders", "orders", "orders"},
        {"tables", "Tables", "Service", "tables", "tables", "tables"},
        {"kitchen", "Kitchen Display", "Service", "orders", "kitchen", "kitchen"},
        {"management", "Management overview", "Management", "", "reports", "dashboard"},
        {"menu", "Menu Manager", "Management", "menu", "menu", "resource"},
        {"inventory", "Smart Inventory", "Management", "inventory", "inventory", "resource"},
        {"vendors", "Suppliers", "Management", "vendors", "inventory", "resource"},
        {"customers", "Loyalty & CRM", "Management", "customers", "customers", "resource"},
        {"reports", "Analytics", "Management", "orders", "reports", "reports"},
        {"dispatch", "Dispatch", "Management", "orders", "dispatch", "delivery"},
        {"rider", "My Deliveries", "Management", "orders", "rider", "delivery"},
        {"reservations", "Reservations", "Guest Service", "reservations", "reservations", "records",
         "reservation.create"},
        {"waitlist", "Waitlist", "Guest Service", "waitlist", "waitlist", "records",
         "waitlist.join"},
        {"waiter", "Waiter requests", "Guest Service", "waiterRequests", "waiter"},
        {"credit", "Customer credit", "Accounts", "customerCreditBills", "finance", "records",
         "credit.bill"},
        {"supplier-bills", "Supplier bills", "Accounts", "supplierBills", "finance", "records",
         "supplier.bill"},
        {"expenses", "Expenses", "Accounts", "expenses", "finance", "records", "expense.record"},
        {"payroll", "Payroll", "Accounts", "payroll", "finance", "records", "payroll.salary"},
        {"profit", "Profit", "Accounts", "orders", "finance", "reports"},
        {"bank", "Bank reconciliation", "Accounts", "bankSettlements", "finance", "records",
         "bank.settlement.record"},
        {"petty-cash", "Petty cash", "Accounts", "pettyCashVouchers", "finance", "records",
         "pettycash.voucher"},
        {"currency", "Multi-currency FX", "Accounts", "fxRates", "finance"},
        {"audit", "Audit log", "Accounts", "audit", "settings"},
        {"operations", "Cash Operations", "Operations", "cashSessions", "finance", "records",
         "cash.open"},
        {"purchases", "Purchase orders", "Operations", "purchaseOrders", "inventory", "records",
         "purchase.create"},
        {"stock-register", "Stock register", "Operations", "stockMovements", "inventory"},
        {"stocktake", "Stocktake", "Operations", "stocktakes", "inventory.approve", "records",
         "stocktake.post"},
        {"receiving", "Receive stock", "Operations", "receipts", "inventory.receive", "records",
         "stock.receive"},
        {"waste", "Waste & spoilage", "Operations", "wastage", "inventory", "records",
         "wastage.record"},
        {"checklists", "Shift checklists", "Operations", "checklists", "settings", "records",
         "checklist.save"},
        {"handovers", "Shift handovers", "Operations", "handovers", "pos", "records",
         "handover.save"},
        {"whatsapp", "WhatsApp campaigns", "Workspace", "campaigns", "whatsapp", "records",
         "campaign.save"},
        {"notifications", "Notification jobs", "Workspace", "notificationJobs", "whatsapp"},
        {"assistant", "Assistant", "Workspace", "", "reports", "assistant"},
        {.id = "academy",
         .title = "Academy",
         .group = "Workspace",
         .collection = "lessons",
         .source = "academy",
         .roles = {"superadmin", "restaurant_admin", "staff", "cashier", "kitchen", "waiter",
                   "rider", "sales_person", "support", "team_member"}},
    };
    return table;
}

// These ids share the "settings/" prefix with the pages built from the configuration, but the rows
// are fixed and carry their own commands. They keep the default source, so a selected outlet is
// required.
const std::vector<PageRow>& securityPages() {
    static const std::vector<PageRow> table = {
        {"settings/operating-hours", "Operating hours", "Security", "operatingHours", "settings",
         "records", "operating.hours.save"},
        {"settings/device-security", "POS device & IP lock", "Security", "posDevices", "settings",
         "records", "device.authorize"},
        {"settings/2fa-security", "Admin 2FA security", "Security", "admin2fa", "settings",
         "records", "auth.2fa.setup"},
    };
    return table;
}

// The permission is empty throughout, so access rests on the roles and on the rule for team
// members in NativePage::allowed. With the source "platform" or "discovery", a team member needs
// the second part of the id as a permission, so renaming "platform/expenses" would also change the
// permission asked for.
const std::vector<PageRow>& platformPages() {
    static const std::vector<PageRow> table = {
        {"platform/restaurants",
         "Restaurants",
         "Platform",
         "restaurants",
         "",
         "records",
         "restaurant.create",
         "platform",
         {"superadmin", "restaurant_admin", "sales_person", "team_member"},
         {{"createAdmin", true}}},
        {"platform/health", "Health & SLAs", "Platform", "restaurantHealth", "", "records", "",
         "platform", superadminOnly},
        {"platform/discovery", "Find restaurants", "Platform", "restaurants", "", "discovery", "",
         "discovery", platformTeam},
        {"platform/leads", "Sales pipeline", "Platform", "leads", "", "records", "lead.import",
         "platform", platformTeam},
        {"platform/expenses",
         "Company expenses",
         "Platform Finance",
         "expenses",
         "",
         "records",
         "expense.save",
         "platform",
         platformTeam,
         {{"currency", "INR"}}},
        {"platform/salary", "Salary & commissions", "Platform Finance", "salaryPayments", "",
         "records", "", "platform", platformTeam},
        {"platform/commissions", "Commission payouts", "Platform Finance", "commissionPayouts", "",
         "records", "", "platform", platformTeam},
        {"platform/sales",
         "Sales team & staff",
         "Administration",
         "users",
         "",
         "records",
         "user.create",
         "platform",
         superadminOnly,
         {{"active", true}, {"role", "team_member"}}},
        {"backup", "Backup & restore", "Administration", "", "", "backup", "", "backup",
         superadminOnly},
    };
    return table;
}

// Task pages: name, title, collection, kind. Command, defaults and form follow the collection.
struct TaskRow {
    // Last part of the page id: "board" becomes "platform/tasks/board".
    std::string_view name;
    std::string_view title;
    std::string_view collection;
    std::string_view kind;
};

// Rows with the same collection get the same command, fields and defaults. "board", "calendar" and
// "list" all read "tasks" and differ only in name, title and the kind that shows them.
const std::vector<TaskRow>& taskPages() {
    static const std::vector<TaskRow> table = {
        {"board", "Kanban board", "tasks", "kanban"},
        {"calendar", "Calendar", "tasks", "calendar"},
        {"list", "Task list", "tasks", "records"},
        {"projects", "Projects & Milestones", "projects", "records"},
        {"gantt", "Gantt & Timeline", "projects", "calendar"},
        {"sprints", "Sprints & Milestones", "projectSprints", "records"},
        {"wiki", "Internal Wiki & SOPs", "wiki", "records"},
        {"client-portal", "Client Shared Portal", "clientPortals", "records"},
        {"documents", "DMS (Documents)", "dms", "records"},
        {"timesheets", "Timesheets", "timesheets", "records"},
        {"attendance", "Attendance & Leaves", "attendance", "records"},
        {"hr-team", "HR & People Operations", "users", "records"},
        {"leaves", "Leave requests", "leaves", "records"},
        {"notes", "Notes & Scratchpad", "notes", "records"},
        {"inbox", "Inbox", "taskNotifications", "records"},
        {"approvals", "Approvals", "tasks", "records"},
        {"reports", "Task reports", "tasks", "reports"},
        {"drafts", "Drafts", "tasks", "records"},
        {"recycle-bin", "Recycle bin", "deletedTasks", "records"},
        {"setup", "Automation & setup", "taskSettings", "records"},
    };
    return table;
}

// Recruitment pages: name, title, collection inside "recruitment", command, defaults.
struct RecruitmentRow {
    // Last part of the page id, which also selects the form when there is a command.
    std::string_view name;
    std::string_view title;
    // Written without the "recruitment." prefix, which appendRecruitment adds.
    std::string_view collection;
    std::string_view command = {};
    Json defaults = Json::object();
};

// Rows without a command are pages that cannot add records. The "jobs" row also presets the status
// "Open" for its form.
const std::vector<RecruitmentRow>& recruitmentPages() {
    static const std::vector<RecruitmentRow> table = {
        {"dashboard", "Job matrix", "applications"},
        {"jobs", "Jobs", "jobs", "recruit.job", {{"status", "Open"}}},
        {"candidates", "Candidates", "candidates", "recruit.candidate"},
        {"find-talent", "Find talent", "sourcingSearches"},
        {"calendar", "Interviews", "interviews"},
        {"documents", "Tasks & documents", "documents"},
        {"outbox", "Email outbox", "messages"},
        {"imports", "Imports", "imports"},
        {"settings", "Recruitment settings", "company", "recruit.settings"},
    };
    return table;
}

// The superadmin role is the one check left here besides an active account, as the rows have no
// permission and a source that needs no outlet.
const std::vector<PageRow>& platformSecurityPages() {
    static const std::vector<PageRow> table = {
        {"platform/security/ip-allowlist", "Platform IP allowlist", "Platform Security",
         "ipAllowlist", "", "records", "security.ipallowlist.save", "platform", superadminOnly},
        {"platform/security/active-sessions", "Active sessions & security", "Platform Security",
         "activeSessions", "", "records", "", "platform", superadminOnly},
        {"platform/security/password-policy", "Password expiry policy", "Platform Security",
         "passwordPolicy", "", "records", "security.passwordpolicy.save", "platform",
         superadminOnly},
        {"platform/security/role-audit", "Role change audit", "Platform Security", "roleAuditLog",
         "", "records", "", "platform", superadminOnly},
        {"platform/security/webhooks", "Webhooks & outbound events", "Platform Security",
         "webhooks", "", "records", "platform.webhook.save", "platform", superadminOnly},
    };
    return table;
}

// The sources here differ from "restaurant", so the pages open without an outlet; the role lists
// separate customers from the others. A customer is admitted to the two "customer" pages but not
// to "support".
const std::vector<PageRow>& helpAndCustomerPages() {
    static const std::vector<PageRow> table = {
        {"support",
         "Support",
         "Help",
         "tickets",
         "",
         "support",
         "",
         "support",
         {"superadmin", "restaurant_admin", "support", "staff", "cashier", "kitchen", "waiter",
          "rider", "sales_person"}},
        {"customer",
         "Browse restaurants",
         "Customer",
         "restaurants",
         "",
         "restaurants",
         "",
         "customer",
         {"customer"}},
        {"customer/orders",
         "My orders",
         "Customer",
         "orders",
         "",
         "records",
         "",
         "customerOrders",
         {"customer"}},
    };
    return table;
}

// The "account" row has neither roles nor a permission, so every active user may open it, whatever
// the role.
const std::vector<PageRow>& accountPages() {
    static const std::vector<PageRow> table = {
        {"connections", "My connections", "Account", "", "", "connections", "", "integrations",
         platformTeam},
        {"account", "My account", "Account", "", "", "account", "", "account"},
    };
    return table;
}

// Copies the row's views into strings the page owns, so the result does not depend on the table.
NativePage toPage(const PageRow& row) {
    NativePage page;
    page.id = row.id;
    page.title = row.title;
    page.group = row.group;
    page.source = row.source;
    page.collection = row.collection;
    page.permission = row.permission;
    page.kind = row.kind;
    page.command = row.command;
    // A form is looked up only for pages that can add records; the others keep the empty array.
    if (!row.command.empty())
        page.fields = pageForm(row.id);
    page.defaults = row.defaults;
    // A plain assignment would not compile, because the row holds views and the page holds
    // strings.
    page.roles.assign(row.roles.begin(), row.roles.end());
    return page;
}

// Keeps the table's order, which becomes the order of the pages.
void appendRows(std::vector<NativePage>& pages, const std::vector<PageRow>& rows) {
    for (const auto& row : rows)
        pages.push_back(toPage(row));
}

// Settings pages of the configuration: the collection decides the kind and the permission.
void appendSettings(std::vector<NativePage>& pages, const Json& config) {
    // A missing catalogue, or one that is not an array, reads as an empty list and adds no pages.
    for (const auto& entry : records(atPath(config, "settingsCatalog"))) {
        NativePage page;
        // The id may be a text or a number in the configuration; label gives its text form for
        // both.
        page.id = "settings/" + label(atPath(entry, "id"));
        page.title = label(atPath(entry, "title"));
        page.group = "Settings";
        page.collection = label(atPath(entry, "collection"));
        // Combos and offers follow the permission of the menu they belong with.
        const bool menuLike =
            page.collection == "menu" || page.collection == "combos" || page.collection == "offers";
        // For example, "users" asks for "team", "offers" for "menu", and "taxes" or an empty
        // collection for "settings".
        page.permission = page.collection == "users" ? "team" : menuLike ? "menu" : "settings";
        // Tested for emptiness first: an entry without a collection has no records to list and is
        // shown as plain settings.
        page.kind = page.collection.empty()      ? "settings"
                    : page.collection == "users" ? "users"
                                                 : "resource";
        // Elements that are not objects are dropped. The command stays empty, unless a
        // reconfiguration sets one later.
        page.fields = records(atPath(entry, "fields"));
        pages.push_back(std::move(page));
    }
}

// Task pages carry no permission. Their id prefix matters to NativePage::allowed, which exempts
// "platform/tasks/" from the extra check on team members; with another prefix they would need a
// permission for each page.
void appendTasks(std::vector<NativePage>& pages) {
    for (const auto& row : taskPages()) {
        // Looked up by collection rather than by page, so a new row over a known collection needs
        // no form of its own.
        const TaskForm form = taskForm(row.collection);
        NativePage page;
        page.id = "platform/tasks/" + std::string(row.name);
        page.title = row.title;
        page.group = "Tasks & Projects";
        page.source = "platform";
        page.collection = row.collection;
        page.kind = row.kind;
        page.command = form.command;
        page.fields = form.fields;
        page.defaults = form.defaults;
        // Converts the views to the strings the page owns.
        page.roles.assign(platformTeam.begin(), platformTeam.end());
        pages.push_back(std::move(page));
    }
}

// The id is put together before the form lookup, because pageForm is asked for the full id, such
// as "platform/recruitment/jobs", not the short name.
void appendRecruitment(std::vector<NativePage>& pages) {
    for (const auto& row : recruitmentPages()) {
        NativePage page;
        page.id = "platform/recruitment/" + std::string(row.name);
        page.title = row.title;
        page.group = "Recruitment";
        page.source = "platform";
        // A dotted path: "jobs" becomes "recruitment.jobs", the list "jobs" inside the object
        // "recruitment".
        page.collection = "recruitment." + std::string(row.collection);
        page.command = row.command;
        if (!row.command.empty())
            page.fields = pageForm(page.id);
        page.defaults = row.defaults;
        page.roles.assign(superadminOnly.begin(), superadminOnly.end());
        pages.push_back(std::move(page));
    }
}

// One page per entry of the report catalogue, with the default source, so a selected outlet is
// needed as well as the permission.
void appendReports(std::vector<NativePage>& pages, const Json& config) {
    for (const auto& entry : records(atPath(config, "reportCatalog"))) {
        // Kept as JSON for the comparison below; a missing group is null, which adds nothing to
        // the title and leads to the "reports" permission.
        const Json group = atPath(entry, "group");
        NativePage page;
        page.id = "reports/" + label(atPath(entry, "id"));
        page.title = label(atPath(entry, "name"));
        page.group = "Reports · " + label(group);
        // Holds the report's id, not a path to records: the id "sales" gives the page
        // "reports/sales" with the collection "sales".
        page.collection = label(atPath(entry, "id"));
        // An exact match: "inventory" in lower case would fall under "reports".
        page.permission = group == Json("Inventory") ? "inventory" : "reports";
        // Not the same as the kind "reports", which the fixed tables use for analytics pages.
        page.kind = "report";
        pages.push_back(std::move(page));
    }
}

// Overrides pages in place, found by id. Title, kind, permission, roles and defaults stay as the
// builders set them.
void applyReconfigurations(std::vector<NativePage>& pages) {
    for (auto& change : reconfigurations()) {
        // Finds the first page with this id; a second one with the same id would stay unchanged.
        const auto page = std::ranges::find(pages, change.pageId, &NativePage::id);
        // A change for an absent page is skipped, for instance when the configuration has no such
        // settings entry.
        if (page == pages.end())
            continue;
        // The command and the fields are replaced even when the new ones are empty; only an empty
        // collection means "keep the old one".
        page->command = change.command;
        page->fields = std::move(change.fields);
        if (!change.collection.empty())
            page->collection = change.collection;
    }
}

} // namespace

// The order of these calls is the order of the pages in the result. Ids are not checked for
// duplicates, so an id from the configuration should not repeat a fixed one such as
// "settings/operating-hours".
std::vector<NativePage> nativePages(const Json& config) {
    std::vector<NativePage> pages;
    appendRows(pages, restaurantPages());
    appendSettings(pages, config);
    appendRows(pages, securityPages());
    appendRows(pages, platformPages());
    appendTasks(pages);
    appendRecruitment(pages);
    appendRows(pages, platformSecurityPages());
    appendRows(pages, helpAndCustomerPages());
    appendReports(pages, config);
    appendRows(pages, accountPages());
    // Must stay last: it searches the finished list, and pages appended after it would miss their
    // changes.
    applyReconfigurations(pages);
    return pages;
}

} // namespace brovana
