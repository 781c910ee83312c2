/*
 * Serves the platform back office over HTTP: its state, the commands that change it and two place
 * searches. A posted command is looked up in a table that names its list, id prefix and required
 * access, then checked against the sender's role. It works on a copy of the list, which is written
 * back at the end. The handler commits the platform data on success or rolls it back on an
 * exception, and answers with the result and the state this user may see. The code relies on
 * refuse not returning, as the lines after it use what was just checked.
 */
#include "core/records.h"
#include "core/time.h"
#include "sandbox/access.h"
#include "sandbox/http_support.h"
#include "sandbox/password.h"
#include "sandbox/routes.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace brovana::sandbox {

namespace {

// The roles "support" and "restaurant_admin" are not among these, so callers that let a restaurant
// administrator in test for that role separately.
bool isPlatformRole(const Json& user) {
    const std::string role = text(user, "role");
    return role == "superadmin" || role == "sales_person" || role == "team_member";
}

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The records whose name, area or city holds the query, ignoring case.
Json matching(const Json& places, const std::string& query) {
    // An empty query is found in every text, so it returns all places; a caller that does not want
    // this has to refuse it first.
    const std::string needle = lowerCase(query);
    Json found = Json::array();
    for (const Json& place : records(places)) {
        // The fields are joined by spaces, so a query can run across them: "cafe north" finds a
        // place named "Blue Cafe" in the area "North".
        const std::string haystack =
            lowerCase(text(place, "name") + " " + text(place, "area") + " " + text(place, "city"));
        if (haystack.find(needle) != std::string::npos)
            found.push_back(place);
    }
    return found;
}

std::string nowIso(SandboxState& state) {
    return isoUtcMillis(fromEpochMillis(state.nowMillis()));
}

// The platform state as served: no secrets, and only the own restaurant for its administrator.
Json platformState(SandboxState& state, const Json& user) {
    // A copy, so the erasing and replacing below leave the stored state as it is.
    Json result = state.platform().data();
    for (const char* internal :
         {"tickets", "videos", "directory", "integrations", "outlets", "listings"})
        result.erase(internal);
    if (text(user, "role") == "restaurant_admin") {
        Json own = Json::array();
        for (const Json& restaurant : records(result["restaurants"]))
            if (text(restaurant, "adminId") == text(user, "id"))
                own.push_back(restaurant);
        // Built from nothing but the filtered list, so a collection added to the platform later
        // does not reach restaurant administrators by itself.
        return {{"restaurants", own}};
    }
    Json users = Json::array();
    for (const Account& account : state.accounts())
        users.push_back(publicProfile(account));
    // Replaces whatever "users" holds in the copied data with the public profiles of the accounts,
    // which are kept apart from the platform data.
    result["users"] = users;
    return result;
}

// A platform command: where its record goes and who may send it. An empty segment means any
// platform role; "superadmin" limits it to the superadmin.
struct PlatformCommand {
    const char* collection; // dotted: "recruitment.jobs" lives in the scalar "recruitment"
    // Start of new ids: "task" gives "task-" and 12 hex digits. Empty marks a command that changes
    // an existing record and never creates one.
    const char* prefix;
    const char* access; // "superadmin", a team permission segment, or "" (tasks)
    // Given to a new record that brings no status of its own; null sets none.
    const char* status;
};

// The prefix decides which branch of runPlatformCommand a row takes. "user.create" and
// "task.settings" are handled before any list is opened, so only their access column counts. A new
// row with an empty prefix ends up setting "status" unless that branch is taught otherwise.
const std::map<std::string, PlatformCommand>& platformCommands() {
    static const std::map<std::string, PlatformCommand> table = {
        {"restaurant.create", {"restaurants", "rest", "restaurants", "Active"}},
        {"lead.import", {"leads", "lead", "leads", "New"}},
        {"expense.save", {"expenses", "pex", "expenses", nullptr}},
        {"user.create", {"users", "usr", "superadmin", nullptr}},
        {"task.save", {"tasks", "task", "", "To Do"}},
        {"project.save", {"projects", "prj", "", nullptr}},
        {"project.sprint.save", {"projectSprints", "spr", "", nullptr}},
        {"wiki.article.save", {"wikiArticles", "wiki", "", nullptr}},
        {"note.save", {"notes", "note", "", nullptr}},
        {"leave.apply", {"leaves", "lv", "", "Pending"}},
        {"dms.save", {"dms", "dms", "", nullptr}},
        {"task.timelog", {"timesheets", "ts", "", nullptr}},
        {"recruit.job", {"recruitment.jobs", "job", "superadmin", "Open"}},
        {"recruit.candidate", {"recruitment.candidates", "cand", "superadmin", nullptr}},
        {"recruit.settings", {"recruitment.company", "company", "superadmin", nullptr}},
        {"recruit.interview.external", {"recruitment.interviews", "int", "superadmin", nullptr}},
        {"recruit.document", {"recruitment.documents", "doc", "superadmin", nullptr}},
        {"recruit.message", {"recruitment.messages", "msg", "superadmin", nullptr}},
        {"security.ipallowlist.save", {"ipAllowlist", "ip", "superadmin", nullptr}},
        {"security.passwordpolicy.save", {"passwordPolicy", "policy", "superadmin", nullptr}},
        {"platform.webhook.save", {"webhooks", "wh", "superadmin", nullptr}},
        // Changes of existing records.
        {"task.status", {"tasks", "", "", nullptr}},
        {"task.comment", {"tasks", "", "", nullptr}},
        {"task.settings", {"taskSettings", "", "", nullptr}},
        {"lead.status", {"leads", "", "leads", nullptr}},
        {"lead.note", {"leads", "", "leads", nullptr}},
        {"restaurant.status", {"restaurants", "", "superadmin", nullptr}},
        {"restaurant.assign", {"restaurants", "", "superadmin", nullptr}},
        {"leave.status", {"leaves", "", "superadmin", nullptr}},
        {"recruit.stage", {"recruitment.applications", "", "superadmin", nullptr}},
        {"recruit.note", {"recruitment.applications", "", "superadmin", nullptr}},
    };
    return table;
}

// The order of the tests carries the rule. The superadmin passes at once, roles outside the
// platform and commands kept for the superadmin are refused, and a sales person then passes
// whatever segment is named. Only a team member has the segment checked, and an empty one lets
// them through.
void checkAccess(const Json& user, const std::string& command, const PlatformCommand& spec) {
    const std::string role = text(user, "role");
    const std::string access = spec.access;
    if (role == "superadmin")
        return;
    // Has to come before the next test, which would refuse this role because it is not a platform
    // role.
    if (command == "restaurant.create" && role == "restaurant_admin")
        return;
    if (!isPlatformRole(user) || access == "superadmin")
        refuse(403, "You do not have permission for this action.");
    if (role == "team_member" && !access.empty() && !hasPermission(user, access))
        refuse(403, "You do not have permission for this action.");
}

// Reads and writes a platform list by dotted path (one level into a scalar object).
class PlatformList {
public:
    PlatformList(ScopeData& platform, const std::string& path)
        : m_platform(platform) {
        // "recruitment.jobs" splits into "recruitment" and "jobs". Without a dot, substr(0, npos)
        // keeps the whole path as the collection name and the inner part stays empty.
        const auto dot = path.find('.');
        m_outer = path.substr(0, dot);
        m_inner = dot == std::string::npos ? std::string() : path.substr(dot + 1);
        m_list = m_inner.empty() ? platform.list(m_outer)
                                 : records(atPath(platform.scalar(m_outer), m_inner));
    }
    // The pointer leads into the copied list and can be invalidated by a put that appends.
    Json* find(const std::string& id) {
        for (Json& item : m_list)
            if (idOf(item) == id)
                return &item;
        return nullptr;
    }
    void put(Json record) {
        if (Json* existing = find(idOf(record)))
            *existing = std::move(record);
        else
            m_list.push_back(std::move(record));
    }
    void save() {
        if (m_inner.empty()) {
            // Logs the collection as replaced whole, so even a change of one record rewrites all
            // of it in the store and sends all of it to readers of the changes.
            m_platform.replace(m_outer, m_list);
            return;
        }
        // Read again now rather than kept from the constructor, so sibling lists saved in the
        // meantime survive. "recruit.candidate" needs this: it saves the applications first, then
        // the candidates, both inside "recruitment".
        Json outer = record(m_platform.scalar(m_outer));
        outer[m_inner] = m_list;
        m_platform.setScalar(m_outer, outer);
    }

private:
    ScopeData& m_platform;
    std::string m_outer;
    std::string m_inner;
    Json m_list;
};

Json createAccount(SandboxState& state, const Json& data) {
    const std::string email = text(data, "email");
    const std::string password = text(data, "password");
    // "superadmin" is not in the list, so such an account cannot be made by this command.
    static const std::vector<std::string> roles = {"sales_person", "team_member", "support",
                                                   "restaurant_admin"};
    const std::string role = text(data, "role").empty() ? "team_member" : text(data, "role");
    if (text(data, "name").empty() || email.find('@') == std::string::npos)
        refuse(400, "Enter a name and an email.");
    if (std::find(roles.begin(), roles.end(), role) == roles.end())
        refuse(400, "Choose a role.");
    // Counts bytes, not characters, so letters outside ASCII count more than once.
    if (password.size() < 8)
        refuse(400, "Choose a password of at least 8 characters.");
    if (state.accountByEmail(email))
        refuse(409, "Another account uses this email.");
    // The profile is put together field by field, so other keys in the data are ignored, and
    // permissions and outlets start empty. A missing "active" means true; a sent one counts only
    // if it is the JSON value true. The password hash is passed beside the profile, not in it.
    Account account{{{"id", "usr-" + randomHex(6)},
                     {"name", text(data, "name")},
                     {"email", email},
                     {"role", role},
                     {"active", !data.contains("active") || data["active"] == true},
                     {"permissions", Json::array()},
                     {"outletIds", Json::array()}},
                    hashSecret(password),
                    {}};
    state.saveAccount(account);
    return {{"id", account.profile["id"]}};
}

// Runs one command and returns its result. A command creates or updates a record, imports leads,
// or changes one field of an existing record. Changes to the platform data are left uncommitted
// for the caller to commit or roll back.
Json runPlatformCommand(SandboxState& state, const Json& user, const std::string& command,
                        const Json& data) {
    const auto it = platformCommands().find(command);
    if (it == platformCommands().end())
        refuse(400, "Unknown command \"" + command + "\".");
    const PlatformCommand& spec = it->second;
    checkAccess(user, command, spec);
    if (command == "user.create")
        return createAccount(state, data);

    ScopeData& platform = state.platform();
    const std::string now = nowIso(state);
    // "taskSettings" is a single object and not a list, so it is set as a scalar and does not go
    // through PlatformList.
    if (command == "task.settings") {
        platform.setScalar("taskSettings", {{"statuses", data.value("statuses", Json::array())}});
        return {{"ok", true}};
    }
    PlatformList list(platform, spec.collection);
    Json result;
    if (command == "lead.import") {
        Json ids = Json::array();
        for (Json lead : records(data.value("leads", Json()))) {
            // Id, status, owner and notes are set here even if the lead brings its own. With a
            // fresh id, put appends the lead and replaces nothing.
            lead["id"] = "lead-" + randomHex(6);
            lead["status"] = "New";
            lead["ownerId"] = text(user, "id");
            lead["notes"] = Json::array();
            ids.push_back(lead["id"]);
            list.put(std::move(lead));
        }
        result = {{"imported", ids}};
    } else if (*spec.prefix) {
        Json record = data;
        // Dropped before the merge, so a stored record keeps its own "date" when it is updated.
        record.erase("date");
        // Without an id the record is new. With a known id it is merged below, and with an unknown
        // one it is appended as sent, without createdAt, createdBy or a default status.
        const bool creating = idOf(record).empty();
        if (creating) {
            record["id"] = std::string(spec.prefix) + "-" + randomHex(6);
            record["createdAt"] = now;
            record["createdBy"] = text(user, "id");
            if (spec.status && !record.contains("status"))
                record["status"] = spec.status;
        } else if (Json* existing = list.find(idOf(record))) {
            // Sent keys win and the others stay: a stored title "A" and status "Done" updated with
            // title "B" give "B" and "Done". The merge goes one level deep, so a nested object or
            // array is replaced whole.
            Json merged = *existing;
            for (const auto& [key, value] : record.items())
                merged[key] = value;
            record = merged;
        }
        // The administrator's account is made first because its id becomes the restaurant's
        // "adminId", by which platformState picks the restaurants an administrator sees. If the
        // account is refused, the exception leaves before the restaurant is stored.
        if (command == "restaurant.create" && creating &&
            record.value("createAdmin", false) == true)
            record["adminId"] = createAccount(state, {{"name", text(record, "adminName")},
                                                      {"email", text(record, "adminEmail")},
                                                      {"password", text(record, "adminPassword")},
                                                      {"role", "restaurant_admin"}})["id"];
        // After the account is made, which needs the password, and before the record is put in the
        // list, which must not hold it.
        record.erase("adminPassword");
        // Overwrites any user id that was sent, so time is logged for the sender.
        if (command == "task.timelog")
            record["userId"] = text(user, "id");
        // A new candidate also gets an application in the stage "Sourced", which the commands
        // "recruit.stage" and "recruit.note" later change. A jobId or name that was not sent
        // becomes null in both records, because operator[] adds the missing key.
        if (command == "recruit.candidate" && creating) {
            PlatformList applications(platform, "recruitment.applications");
            applications.put({{"id", "app-" + randomHex(6)},
                              {"jobId", record["jobId"]},
                              {"candidateId", record["id"]},
                              {"name", record["name"]},
                              {"stage", "Sourced"},
                              {"notes", Json::array()}});
            applications.save();
        }
        // Taken before the record is moved into the list.
        result = {{"id", record["id"]}};
        list.put(std::move(record));
    } else {
        // The first key present wins, in the order id, taskId, restaurantId, applicationId.
        // {"taskId": "task-1"} has no "id", so "task-1" is used.
        const std::string id = label(data.value(
            "id",
            data.value("taskId", data.value("restaurantId", data.value("applicationId", Json())))));
        Json* found = list.find(id);
        if (!found)
            refuse(404, "Record not found.");
        if (command == "task.comment" || command == "lead.note" || command == "recruit.note") {
            const char* key = command == "task.comment" ? "comments" : "notes";
            // Not every record starts with this array: imported leads and new applications get
            // empty notes, but a task has no comments until the first one.
            if (!(*found)[key].is_array())
                (*found)[key] = Json::array();
            (*found)[key].push_back(
                {{"at", now}, {"by", text(user, "name")}, {"text", text(data, "text")}});
        } else if (command == "restaurant.assign") {
            (*found)["salesPersonId"] = text(data, "salesPersonId");
        } else if (command == "recruit.stage") {
            (*found)["stage"] = text(data, "stage");
        } else {
            (*found)["status"] = text(data, "status");
        }
        (*found)["updatedAt"] = now;
        result = {{"id", id}};
    }
    // Until here the main list was changed only in its copy; a refusal above leaves the platform's
    // own list as it was.
    list.save();
    return result;
}

Json health(SandboxState& state) {
    return {{"status", "ok"},
            {"service", "brovana-sandbox"},
            {"time", nowIso(state)},
            {"restaurantHealth", state.platform().list("restaurantHealth")}};
}

} // namespace

void registerPlatformRoutes(httplib::Server& server, SandboxState& state) {
    // Does not ask for a session, unlike the other routes here.
    server.Get("/api/platform/health", locked(state, [&state](const auto&, auto& response) {
                   sendJson(response, 200, health(state));
               }));
    server.Get("/api/platform", locked(state, [&state](const auto& request, auto& response) {
                   const Json& user = requireSession(state, request).account->profile;
                   if (!isPlatformRole(user) && text(user, "role") != "restaurant_admin")
                       refuse(403, "This account cannot open the platform back office.");
                   sendJson(response, 200, {{"state", platformState(state, user)}});
               }));
    server.Post(
        "/api/platform", locked(state, [&state](const auto& request, auto& response) {
            // No role is tested here, because what a user may send depends on the command and is
            // decided by checkAccess.
            const Json& user = requireSession(state, request).account->profile;
            const Json body = jsonBody(request);
            ScopeData& platform = state.platform();
            Json result;
            // Any exception, a refusal included, may come after part of the platform data was
            // changed, for instance by the saved applications of a candidate. It is rolled back
            // first and then passed on, so commit is reached only by a command that ran to its
            // end.
            try {
                result = runPlatformCommand(state, user, text(body, "command"),
                                            record(body.value("data", Json())));
            } catch (...) {
                state.rollback(platform);
                throw;
            }
            state.commit(platform);
            sendJson(response, 200, {{"result", result}, {"state", platformState(state, user)}});
        }));
    server.Get("/api/platform/maps", locked(state, [&state](const auto& request, auto& response) {
                   const Json& user = requireSession(state, request).account->profile;
                   if (!isPlatformRole(user))
                       refuse(403, "This account cannot search restaurants.");
                   // Searches the platform's own restaurants. A missing parameter reads as an
                   // empty query and lists all of them.
                   sendJson(response, 200,
                            {{"restaurants", matching(state.platform().list("restaurants"),
                                                      request.get_param_value("query"))}});
               }));
    // The restaurant listing search of the discovery page: the seeded listings whose name, area
    // or city holds the query, as leads. No outside service is asked.
    server.Post("/api/platform/maps", locked(state, [&state](const auto& request, auto& response) {
                    const Json& user = requireSession(state, request).account->profile;
                    if (!isPlatformRole(user))
                        refuse(403, "This account cannot search restaurants.");
                    const Json body = jsonBody(request);
                    if (text(body, "action") != "search")
                        refuse(400, "Unknown search action.");
                    const std::string query = text(body, "query");
                    // An empty query would match every listing.
                    if (query.empty())
                        refuse(400, "Enter a city, restaurant or area.");
                    sendJson(response, 200,
                             {{"leads", matching(state.platform().list("listings"), query)}});
                }));
}

} // namespace brovana::sandbox
