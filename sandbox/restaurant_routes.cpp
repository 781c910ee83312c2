/*
 * Serves an outlet's workspace at /api/restaurant: GET returns it, in full or as changes, and POST
 * runs one named command on it. Both first settle the session and the outlet. A command is then
 * checked for permission, answered from the idempotency store if its key is known, compared with
 * the client's revision and only then run. Its changes are made in memory first and written to the
 * database together with the stored answer, while a failing handler has them rolled back.
 */
#include "core/records.h"
#include "sandbox/access.h"
#include "sandbox/commands.h"
#include "sandbox/envelope.h"
#include "sandbox/faults.h"
#include "sandbox/http_support.h"
#include "sandbox/routes.h"

#include <charconv>

namespace brovana::sandbox {

namespace {

// The outlet named by "X-Outlet-Id" when the signed-in user may open it.
std::string openOutlet(SandboxState& state, const httplib::Request& request, const Json& user) {
    if (!isRestaurantRole(user) && text(user, "role") != "superadmin")
        refuse(403, "This account cannot open restaurant workspaces.");
    const std::string outletId = request.get_header_value("X-Outlet-Id");
    if (outletId.empty())
        refuse(400, "Choose an outlet.");
    const Json* outlet = state.outlet(outletId);
    // An unknown outlet and one the user may not open get the same answer, so the reply does not
    // reveal which outlets exist.
    if (!outlet || !canOpenOutlet(user, *outlet))
        refuse(403, "You do not have access to this outlet.");
    return outletId;
}

// An unreadable value counts as no value, so the reader gets the full workspace instead of an
// error.
std::optional<std::int64_t> sinceRevision(const httplib::Request& request) {
    if (!request.has_param("since"))
        return std::nullopt;
    const std::string value = request.get_param_value("since");
    std::int64_t since = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), since);
    // Parsing stops at the first character that does not fit, so the end is compared too: "12x"
    // would otherwise pass as 12.
    if (ec != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return since;
}

// The check is optional: a body without a revision, or with null, runs against whatever state is
// current.
void checkRevision(const Json& body, std::int64_t current) {
    const auto it = body.find("revision");
    if (it == body.end() || it->is_null())
        return;
    if (!it->is_number())
        refuse(400, "The revision must be a number.");
    // A client may send 12.0 for 12, so fractional numbers are compared as doubles. Converting to
    // an integer instead would cut 12.5 down to 12 and accept it.
    const bool matches = it->is_number_integer()
                             ? it->get<std::int64_t>() == current
                             : it->get<double>() == static_cast<double>(current);
    if (!matches)
        refuse(409, "The workspace changed since you loaded it. Reload and try again.");
}

// Answers from the idempotency store: the first answer's status and members, with the current
// workspace for successful commands.
void replay(SandboxState& state, const StoredAnswer& stored, const std::string& outletId,
            const Json& user, httplib::Response& response) {
    // Successful answers are stored without the workspace, which is added here; refusals are
    // stored complete.
    if (stored.status >= 200 && stored.status < 300)
        sendJsonText(response, stored.status, envelopeText(state, outletId, user, stored.body));
    else
        sendJson(response, stored.status, stored.body);
}

void runCommand(SandboxState& state, Faults& faults, const httplib::Request& request,
                httplib::Response& response) {
    const auto session = requireSession(state, request);
    const Json& user = session.account->profile;
    const std::string outletId = openOutlet(state, request, user);
    const Json body = jsonBody(request);
    const std::string command = text(body, "command");
    if (command.empty())
        refuse(400, "Name the command to run.");
    const Json data = record(body.value("data", Json()));
    const auto permission = commandPermission(command, data);
    // A quote has a permission but no handler, so it is excused from the handler lookup.
    if (!permission || (command != "quote" && !restaurantCommand(command)))
        refuse(400, "Unknown command \"" + command + "\".");
    if (!hasPermission(user, *permission))
        refuse(403, "You do not have permission for this action.");

    ScopeData& db = state.scope(outletId);
    // Pricing a draft writes nothing, so it returns ahead of the archive, key and revision checks
    // and also works for an archived outlet.
    if (command == "quote") {
        const Json quote = priceDraft(db.data(), record(data.value("draft", Json())));
        sendJson(response, 200, {{"result", {{"quote", quote}}}, {"quote", quote}});
        return;
    }
    if (text(*state.outlet(outletId), "status") == "archived")
        refuse(403, "This outlet is archived.");

    const std::string key = request.get_header_value("Idempotency-Key");
    // What the key stands for: the revision may change between retries, the change may not.
    const std::string change = Json{{"command", command}, {"data", data}}.dump();
    // This has to come before the revision check. A client at revision 7 whose answer got lost
    // retries with 7, but its own first run has already raised the revision, so the check would
    // refuse the retry with a 409.
    if (!key.empty()) {
        if (const auto stored = state.store().answer(outletId, key)) {
            // A key reused for a different change is recorded as a conflict. The client still gets
            // the first answer, and the new change is not run.
            if (!stored->request.empty() && stored->request != change)
                state.store().putKeyConflict(outletId, key, change);
            replay(state, *stored, outletId, user, response);
            return;
        }
    }
    checkRevision(body, db.revision());

    CommandContext context{state, db, user, data, command, outletId, state.nowMillis()};
    Json result;
    // The handler, the audit entry and the new revision succeed or fail as one; an error in any of
    // them undoes all three.
    try {
        result = restaurantCommand(command)(context);
        audit(context, command);
        db.raiseRevision();
    } catch (const Refusal& refusal) {
        state.rollback(db);
        // Stored after the rollback, so a retry with this key gets the same refusal. Unexpected
        // errors are not stored, and neither is a revision conflict, which is raised before this
        // block; a retry after those runs the command.
        if (!key.empty())
            state.store().putAnswer(outletId, key,
                                    {refusal.status, {{"error", refusal.message}}, change});
        throw;
    } catch (...) {
        state.rollback(db);
        throw;
    }
    const Json leading = {{"result", result}};
    {
        // The data and the answer are committed together. If only the data were saved, a retry
        // with the same key would apply the change a second time.
        Transaction transaction(state.store().database());
        db.flush(state.store());
        if (!key.empty())
            state.store().putAnswer(outletId, key, {200, leading, change});
        transaction.commit();
    }
    // Comes after the commit, so the change stands even when no answer is sent, and a retry with
    // the key is answered by replay.
    if (faults.loseAnswer(response))
        return;
    sendJsonText(response, 200, envelopeText(state, outletId, user, leading));
}

} // namespace

// The handlers hold references to state and faults, so both must outlive the server.
void registerRestaurantRoutes(httplib::Server& server, SandboxState& state, Faults& faults) {
    server.Get("/api/restaurant", locked(state, [&state](const auto& request, auto& response) {
                   const auto session = requireSession(state, request);
                   const Json& user = session.account->profile;
                   const std::string outletId = openOutlet(state, request, user);
                   const auto since = sinceRevision(request);
                   // Polling readers that are up to date get a short answer, which spares building
                   // the whole workspace.
                   if (since && *since == state.scope(outletId).revision()) {
                       sendJson(response, 200, {{"unchanged", true}});
                       return;
                   }
                   // A reader that asks for changes gets them instead of the outlet, when the
                   // journal reaches back to its revision.
                   if (since && request.get_param_value("changes") == "1") {
                       const Json changes = state.scope(outletId).changesSince(*since);
                       if (!changes.is_null()) {
                           sendJsonText(response, 200, changesText(state, outletId, user, changes));
                           return;
                       }
                   }
                   sendJsonText(response, 200, envelopeText(state, outletId, user));
               }));
    server.Post("/api/restaurant",
                locked(state, [&state, &faults](const auto& request, auto& response) {
                    runCommand(state, faults, request, response);
                }));
}

} // namespace brovana::sandbox
