// workspace, quote, command and estimate: reading an outlet and changing it.
#include "api/api_paths.h"
#include "api/commands.h"
#include "cli/command_table.h"
#include "cli/commands/client_context.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "pricing/offline_quote.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"

#include <stdexcept>

namespace brovana::cli {

namespace {

// The shared pointer is handed on as the document itself, so the workspace is not copied on its
// way to the printer.
QCoro::Task<Document> runWorkspace(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    std::shared_ptr<const Json> workspace = co_await client->api().sharedRequest(
        restaurantPath, outletRequest(invocation.required("outlet")));
    co_await client->finish();
    co_return workspace;
}

// The draft is read before the client opens, so an unreadable file ends the command without a
// request. The quote is asked for without a revision, and an answer that lacks a "quote" member
// gives an empty object.
QCoro::Task<Document> runQuote(const Invocation& invocation) {
    const Json draft = readJsonObject(invocation.required("draft"));
    auto client = co_await ClientContext::open(invocation.global);
    const Json body = commandBody("quote", std::nullopt, Json{{"draft", draft}});
    const Json answer = co_await client->api().request(
        restaurantPath, outletRequest(invocation.required("outlet"), body));
    co_await client->finish();
    co_return answer.value("quote", Json::object());
}

// Sends any named command to an outlet, with an empty object as data when no file is given. It
// goes through NativeCommands and not through a plain request as runQuote does, and the
// acknowledgement is awaited before the client is finished.
QCoro::Task<Document> runCommand(const Invocation& invocation) {
    const std::optional<std::string> dataFile = invocation.option("data");
    const Json data = dataFile ? readJsonObject(*dataFile) : Json::object();
    const std::string outletId = invocation.required("outlet");
    auto client = co_await ClientContext::open(invocation.global);
    NativeCommands sender(client->api(), client->userId());
    // Workspace commands carry the revision they were based on: the stored copy's.
    const std::optional<std::int64_t> revision =
        co_await client->api().database().revision(outletId);
    // When the database has no revision for the outlet, the body is built without one.
    const Json body = commandBody(invocation.required("name"),
                                  revision ? std::optional<Json>(*revision) : std::nullopt, data);
    Json acknowledgement = co_await sender.send(restaurantPath, body, outletId);
    co_await client->finish();
    co_return acknowledgement;
}

// Accepts a whole envelope or the collections alone: {"db": {...}} gives the inner object, while
// {"db": 5} or a document without the member is returned unchanged.
Json workspaceDb(const Json& document) {
    const auto db = document.find("db");
    return db != document.end() && db->is_object() ? *db : document;
}

// Works from the two files alone and opens no client, so it needs no session. The co_return is
// what makes it a coroutine of the type the command table expects.
QCoro::Task<Document> runEstimate(const Invocation& invocation) {
    const Json db = workspaceDb(readJsonObject(invocation.required("db")));
    const Json draft = readJsonObject(invocation.required("draft"));
    try {
        co_return estimateQuote(db, draft);
    } catch (const std::invalid_argument& refusal) {
        // The 422 appears as statusCode in the printed error document; the exit status of the
        // process is still the general failure one.
        throw ApiException(refusal.what(), 422);
    }
}

} // namespace

Command workspaceCommand() {
    return {"workspace", "workspace --outlet ID", {"outlet"}, {}, runWorkspace};
}

Command quoteCommand() {
    return {"quote", "quote --outlet ID --draft FILE", {"outlet", "draft"}, {}, runQuote};
}

Command sendCommand() {
    return {"command",
            "command --outlet ID --name NAME [--data FILE]",
            {"outlet", "name"},
            {"data"},
            runCommand};
}

Command estimateCommand() {
    return {"estimate", "estimate --db FILE --draft FILE", {"db", "draft"}, {}, runEstimate};
}

} // namespace brovana::cli
