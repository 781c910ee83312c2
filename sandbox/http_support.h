#pragma once

#include "core/json.h"
#include "sandbox/sandbox_state.h"

#include <functional>
#include <httplib.h>
#include <string>

namespace brovana::sandbox {

// The request body as a JSON object; a 400 refusal otherwise.
Json jsonBody(const httplib::Request& request);
void sendJson(httplib::Response& response, int status, const Json& body);
// Sends text that already holds JSON (large envelopes are assembled without a copy).
void sendJsonText(httplib::Response& response, int status, std::string body);
void sendError(httplib::Response& response, int status, const std::string& message);
std::string cookie(const httplib::Request& request, const std::string& name);

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
// Runs handler under the state's lock and turns refusals into {"error": ...} answers.
httplib::Server::Handler locked(SandboxState& state, Handler handler);

// The signed-in account of the request, or a 401 refusal.
SandboxState::ActiveSession requireSession(SandboxState& state, const httplib::Request& request);

bool isLoopback(const std::string& address);

} // namespace brovana::sandbox
