/*
 * Serves /api/session: GET reports who is signed in, and POST runs the action named in the body,
 * which is sign-in by password or PIN, logout, or saving a staff account. signIn creates the
 * session and sets its cookie, and later requests find their account through that cookie. Failed
 * checks end in refuse with an HTTP status, and the code after each refuse relies on it not
 * returning.
 */
#include "core/records.h"
#include "sandbox/access.h"
#include "sandbox/http_support.h"
#include "sandbox/password.h"
#include "sandbox/routes.h"

#include <algorithm>
#include <cctype>

namespace brovana::sandbox {

namespace {

// Seven days, or 604800000 ms. The LL suffix makes the whole product 64-bit, so raising the number
// of days does not overflow an int.
constexpr std::int64_t kSessionLifetimeMs = 7LL * 24 * 60 * 60 * 1000;

// Trims and lowercases, so that sign-in and saveUser look up an email in the same form. Input of
// only white space becomes an empty string.
std::string normalizedEmail(const Json& body) {
    std::string email = text(body, "email");
    const auto first = email.find_first_not_of(" \t\r\n");
    const auto last = email.find_last_not_of(" \t\r\n");
    email = first == std::string::npos ? std::string() : email.substr(first, last - first + 1);
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return email;
}

// An empty value adds Max-Age=0, which tells the browser to delete the cookie. The path must be
// the same in both cases, or the browser would treat it as a different cookie.
std::string sessionCookieHeader(const std::string& value) {
    std::string header =
        std::string(kSessionCookie) + "=" + value + "; Path=/; HttpOnly; SameSite=Lax";
    if (value.empty())
        header += "; Max-Age=0";
    return header;
}

// Keep the same keys as in signedOutRecord, since GET answers with either of them.
Json sessionRecord(SandboxState& state, const Account& account, std::int64_t expiresAt) {
    const Json user = publicProfile(account);
    return {{"user", user},
            {"outlets", state.outletsFor(user)},
            {"expiresAt", expiresAt},
            {"needsSetup", false}};
}

Json signedOutRecord() {
    return {{"user", nullptr}, {"outlets", Json::array()}, {"expiresAt", 0}, {"needsSetup", false}};
}

// An unknown email, a wrong secret and an inactive account get the same 401 text, so the message
// does not tell them apart.
void signIn(SandboxState& state, const Json& body, httplib::Response& response, bool withPin) {
    const std::string secret = text(body, withPin ? "pin" : "password");
    Account* account = state.accountByEmail(normalizedEmail(body));
    // The conditional yields a temporary string, and binding it to a const reference keeps it
    // alive to the end of the function.
    const std::string& stored =
        account ? (withPin ? account->pinHash : account->passwordHash) : std::string();
    const bool matches = account && !secret.empty() && verifySecret(secret, stored);
    // Only the JSON value true counts as active; the text "true" does not. Past this check account
    // is not null, which the lines below depend on.
    if (!matches || atPath(account->profile, "active") != Json(true))
        refuse(401, withPin ? "Incorrect email or PIN." : "Incorrect email or password.");
    const std::int64_t expiresAt = state.nowMillis() + kSessionLifetimeMs;
    const std::string value = state.createSession(text(account->profile, "id"), expiresAt);
    response.set_header("Set-Cookie", sessionCookieHeader(value));
    sendJson(response, 200, sessionRecord(state, *account, expiresAt));
}

// Adds or edits a restaurant staff account; administrators and holders of "team" only.
void saveUser(SandboxState& state, const httplib::Request& request, const Json& body,
              httplib::Response& response) {
    const auto session = requireSession(state, request);
    const Json& actor = session.account->profile;
    if (!isRestaurantRole(actor) && text(actor, "role") != "superadmin")
        refuse(403, "This account cannot manage restaurant staff.");
    if (!hasPermission(actor, "team"))
        refuse(403, "You do not have permission for this action.");

    // The list leaves out "superadmin", so this action cannot assign that role.
    static const std::vector<std::string> roles = {"restaurant_admin", "staff",  "cashier",
                                                   "kitchen",          "waiter", "rider"};
    const std::string role = text(body, "role").empty() ? "staff" : text(body, "role");
    if (std::find(roles.begin(), roles.end(), role) == roles.end())
        refuse(400, "Choose a restaurant role.");
    const std::string email = normalizedEmail(body);
    const std::string name = text(body, "name");
    if (name.empty() || email.find('@') == std::string::npos)
        refuse(400, "Enter the staff member's name and email.");

    const std::string id = text(body, "id");
    Account* existing = id.empty() ? nullptr : state.accountById(id);
    if (!id.empty() && !existing)
        refuse(404, "Staff member not found.");
    if (existing && !isRestaurantRole(existing->profile))
        refuse(403, "This account is not restaurant staff.");
    // The comparison with existing lets an edit keep its own email.
    if (Account* other = state.accountByEmail(email); other && other != existing)
        refuse(409, "Another account uses this email.");
    const std::string password = text(body, "password");
    // A new account must bring a password, while an edit may leave it empty to keep the present
    // hash.
    if (!existing && password.size() < 8)
        refuse(400, "Choose a password of at least 8 characters.");
    if (!password.empty() && password.size() < 8)
        refuse(400, "Choose a password of at least 8 characters.");

    // Starting from a copy keeps the stored hashes, but the profile is replaced as a whole: an
    // edit that omits permissions or outletIds clears them, and one that omits active sets it to
    // true. The checks above come before any change, so a refusal leaves the stored account as it
    // was.
    Account account = existing ? *existing : Account{};
    Json permissions = Json::array();
    if (body.contains("permissions") && body["permissions"].is_array())
        for (const Json& entry : body["permissions"])
            permissions.push_back(label(entry));
    Json outletIds = Json::array();
    // Ids for which no outlet is found are dropped without an error.
    if (body.contains("outletIds") && body["outletIds"].is_array())
        for (const Json& entry : body["outletIds"])
            if (state.outlet(label(entry)))
                outletIds.push_back(label(entry));
    account.profile = {{"id", existing ? id : "usr-" + randomHex(6)},
                       {"name", name},
                       {"email", email},
                       {"role", role},
                       {"active", !body.contains("active") || body["active"] == true},
                       {"permissions", permissions},
                       {"outletIds", outletIds},
                       {"phone", text(body, "phone")}};
    if (!password.empty())
        account.passwordHash = hashSecret(password);
    state.saveAccount(account);
    sendJson(response, 200,
             {{"result", {{"id", account.profile["id"]}}}, {"user", account.profile}});
}

} // namespace

// The handlers hold a reference to state, so it must outlive the server. Each one is wrapped in
// locked, and the helpers above take no lock of their own.
void registerSessionRoutes(httplib::Server& server, SandboxState& state) {
    server.Get("/api/session", locked(state, [&state](const auto& request, auto& response) {
                   const auto session = state.session(cookie(request, kSessionCookie));
                   sendJson(response, 200,
                            session ? sessionRecord(state, *session->account, session->expiresAt)
                                    : signedOutRecord());
               }));
    server.Post("/api/session", locked(state, [&state](const auto& request, auto& response) {
                    const Json body = jsonBody(request);
                    const std::string action = text(body, "action");
                    if (action == "signin" || action == "pin") {
                        signIn(state, body, response, action == "pin");
                    } else if (action == "logout") {
                        // There is no check for a live session first, so logout clears the cookie
                        // and answers ok for a signed-out client too.
                        state.endSession(cookie(request, kSessionCookie));
                        response.set_header("Set-Cookie", sessionCookieHeader({}));
                        sendJson(response, 200, {{"ok", true}});
                    } else if (action == "user.save") {
                        saveUser(state, request, body, response);
                    } else {
                        refuse(400, "Unknown session action.");
                    }
                }));
}

} // namespace brovana::sandbox
