/*
 * Turns raw HTTP requests into JSON, cookies and sessions, and turns results and failures into
 * JSON answers. Handlers wrapped by locked() can call refuse() at any depth, and the wrapper
 * builds the error answer. The JSON and error senders all end in sendJsonText(), which streams the
 * body from memory.
 */
#include "sandbox/http_support.h"

#include "sandbox/access.h"
#include "sandbox/database.h"

#include <QLoggingCategory>
#include <memory>

namespace brovana::sandbox {

Q_LOGGING_CATEGORY(lcSandbox, "brovana.sandbox")

Json jsonBody(const httplib::Request& request) {
    // An empty body counts as an empty object, so requests without data need no special case.
    if (request.body.empty())
        return Json::object();
    // With exceptions switched off, bad JSON comes back as a discarded value and gets the same
    // refusal as an array or a plain number.
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        refuse(400, "The request body must be a JSON object.");
    return body;
}

void sendJsonText(httplib::Response& response, int status, std::string body) {
    response.status = status;
    // Sent from the text as it is: a workspace answer runs to megabytes.
    auto text = std::make_shared<const std::string>(std::move(body));
    // The provider is called after this function has returned, so the lambda shares ownership of
    // the text and keeps it alive until sending ends.
    response.set_content_provider(
        text->size(), "application/json; charset=utf-8",
        [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(text->data() + offset, length);
        });
}

void sendJson(httplib::Response& response, int status, const Json& body) {
    sendJsonText(response, status, jsonText(body));
}

void sendError(httplib::Response& response, int status, const std::string& message) {
    sendJson(response, status, {{"error", message}});
}

std::string cookie(const httplib::Request& request, const std::string& name) {
    const std::string header = request.get_header_value("Cookie");
    std::size_t start = 0;
    while (start < header.size()) {
        auto end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        // For "a=1; sid=x" the second part is " sid=x". Its leading space must go, or the name
        // would not match at the start. Comparing with "sid=" also keeps a cookie named "sid2"
        // from matching.
        std::string part = header.substr(start, end - start);
        const auto first = part.find_first_not_of(' ');
        part = first == std::string::npos ? std::string() : part.substr(first);
        if (part.starts_with(name + "="))
            return part.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

// The lock covers the whole handler, so handlers run one at a time for a state, and state must
// outlive the returned function. Json::exception derives from std::exception and so has to be
// caught first: malformed data answers 400, other failures answer 500 with the detail only in the
// log.
httplib::Server::Handler locked(SandboxState& state, Handler handler) {
    return [&state, handler = std::move(handler)](const httplib::Request& request,
                                                  httplib::Response& response) {
        std::lock_guard lock(state.mutex());
        try {
            handler(request, response);
        } catch (const Refusal& refusal) {
            sendError(response, refusal.status, refusal.message);
        } catch (const Json::exception& error) {
            sendError(response, 400, std::string("The request data is malformed: ") + error.what());
        } catch (const std::exception& error) {
            qCWarning(lcSandbox) << request.method.c_str() << request.path.c_str()
                                 << "failed:" << error.what();
            sendError(response, 500, "The sandbox could not complete this request.");
        }
    };
}

SandboxState::ActiveSession requireSession(SandboxState& state, const httplib::Request& request) {
    const auto session = state.session(cookie(request, kSessionCookie));
    if (!session)
        refuse(401, "Sign in to continue.");
    return *session;
}

// Compares text only and resolves no names, so "localhost" gives false and the caller has to test
// for it.
bool isLoopback(const std::string& address) {
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1" ||
           address.starts_with("127.");
}

} // namespace brovana::sandbox
