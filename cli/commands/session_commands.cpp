// signin, signout and session: the account of the terminal.
#include "cli/command_table.h"
#include "cli/commands/client_context.h"
#include "core/api_exception.h"
#include "sync/offline_first_api.h"

namespace brovana::cli {

namespace {

// The secret is read as a line of input, so it does not appear among the command's arguments. It
// is read before the client opens, and the flag given decides both the prompt label and which
// sign-in call receives it.
QCoro::Task<Document> runSignIn(const Invocation& invocation) {
    const bool password = invocation.option("password-stdin").has_value();
    const bool pin = invocation.option("pin-stdin").has_value();
    // The two are equal when both flags are given and when neither is, so one comparison refuses
    // both cases.
    if (password == pin)
        throw UsageError("Give exactly one of --password-stdin and --pin-stdin");
    const std::string secret = readSecretLine(password ? "password" : "Quick PIN");
    auto client = co_await ClientContext::open(invocation.global);
    const std::string& email = invocation.required("email");
    Json session;
    if (password)
        session = co_await client->api().signIn(email, secret);
    else
        session = co_await client->api().signInWithPin(email, secret);
    co_await client->finish();
    co_return session;
}

QCoro::Task<Document> runSignOut(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    co_await client->api().signOut();
    co_await client->finish();
    Json answer = Json::object();
    answer["signedOut"] = true;
    co_return answer;
}

// Prefers the session that the client already holds after opening and asks the API only when there
// is none.
QCoro::Task<Document> runSession(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    const std::optional<Json> restored = client->session();
    Json session;
    if (restored)
        session = *restored;
    else
        session = co_await client->api().getSession();
    co_await client->finish();
    co_return session;
}

} // namespace

// Neither flag can be marked as required, since each excludes the other; runSignIn enforces the
// choice.
Command signInCommand() {
    return {"signin",  "signin --email E (--password-stdin | --pin-stdin)",
            {"email"}, {},
            runSignIn, {"password-stdin", "pin-stdin"}};
}

Command signOutCommand() {
    return {"signout", "signout", {}, {}, runSignOut};
}

Command sessionCommand() {
    return {"session", "session", {}, {}, runSession};
}

} // namespace brovana::cli
