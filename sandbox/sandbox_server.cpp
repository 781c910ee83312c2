/*
 * Runs an HTTP server over one shared state and one fault switch. The constructor loads or seeds
 * the state and registers the filter and every route, so nothing is left to wire once a socket is
 * open. After that bind() must come before run(), while start() does both and moves run() to a
 * thread. Each request passes the pre-routing filter before it reaches a route, and stop() ends
 * serving and joins that thread.
 */
#include "sandbox/sandbox_server.h"

#include "core/records.h"
#include "sandbox/access.h"
#include "sandbox/http_support.h"
#include "sandbox/routes.h"

#include <chrono>
#include <stdexcept>

namespace brovana::sandbox {

// m_options is declared before m_state and so is built first, which lets m_state read it after
// options has been moved from.
SandboxServer::SandboxServer(ServerOptions options)
    : m_options(std::move(options))
    , m_state(m_options.dataDir, m_options.reset, SeedOptions{m_options.seedOrders}) {
    // Control paths leave this filter before intercept() is asked, so an active fault cannot block
    // the request that would clear it.
    m_http.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path.starts_with("/__sandbox/")) {
                if (isLoopback(request.remote_addr))
                    return httplib::Server::HandlerResponse::Unhandled;
                sendError(response, 403, "Sandbox controls answer only on loopback.");
                return httplib::Server::HandlerResponse::Handled;
            }
            return m_faults.intercept(response) ? httplib::Server::HandlerResponse::Handled
                                                : httplib::Server::HandlerResponse::Unhandled;
        });
    m_http.set_payload_max_length(64 * 1024 * 1024);
    registerSessionRoutes(m_http, m_state);
    registerRestaurantRoutes(m_http, m_state, m_faults);
    registerPlatformRoutes(m_http, m_state);
    registerPublicRoutes(m_http, m_state);
    registerAccountRoutes(m_http, m_state);
    registerControlRoutes();
}

SandboxServer::~SandboxServer() {
    stop();
}

void SandboxServer::registerControlRoutes() {
    m_http.Get(
        "/__sandbox/state", locked(m_state, [this](const auto&, auto& response) {
            Json outlets = Json::object();
            for (const Json& outlet : m_state.platform().list("outlets")) {
                const std::string id = label(outlet["id"]);
                // scope() may add an empty entry here, but a std::map insert moves no other entry,
                // so the platform scope stays where it is.
                ScopeData& db = m_state.scope(id);
                outlets[id] = {{"revision", db.revision()}, {"orders", db.list("orders").size()}};
            }
            sendJson(response, 200,
                     {{"outlets", outlets},
                      {"idempotencyKeys", m_state.store().answerCount()},
                      {"keyConflicts", m_state.store().keyConflictCount()}});
        }));
    m_http.Post("/__sandbox/fault", locked(m_state, [this](const auto& request, auto& response) {
                    if (!m_faults.configure(jsonBody(request)))
                        refuse(400, "Name a fault: status and count, delayMs and count, "
                                    "dropConnections or loseAnswers.");
                    sendJson(response, 200, {{"ok", true}});
                }));
    m_http.Post("/__sandbox/reset", locked(m_state, [this](const auto&, auto& response) {
                    m_faults.clear();
                    // Default options carry no historical orders, so a server started with
                    // seedOrders at 500 comes back without those 500.
                    m_state.reset(SeedOptions{});
                    sendJson(response, 200, {{"ok", true}});
                }));
}

int SandboxServer::bind() {
    const int port =
        m_options.port == 0
            ? m_http.bind_to_any_port(m_options.host)
            : (m_http.bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (port <= 0)
        throw std::runtime_error("Could not listen on " + m_options.host + ":" +
                                 std::to_string(m_options.port));
    return port;
}

void SandboxServer::run() {
    m_http.listen_after_bind();
}

int SandboxServer::start() {
    // Binding on the caller's thread lets a failure throw to the caller before the background
    // thread exists.
    const int port = bind();
    m_thread = std::thread([this] { run(); });
    // The socket already queues connections; wait for the accept loop so that stop() reaches it.
    while (!m_http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void SandboxServer::stop() {
    // The thread sits in run() until the server stops, so stopping comes before the join. After a
    // join the thread is no longer joinable, which lets the destructor call this again.
    m_http.stop();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace brovana::sandbox
