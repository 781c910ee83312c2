#pragma once

#include "sandbox/faults.h"
#include "sandbox/sandbox_state.h"

#include <filesystem>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace brovana::sandbox {

struct ServerOptions {
    std::filesystem::path dataDir;
    std::string host = "127.0.0.1";
    int port = 4001;
    bool reset = false;
    int seedOrders = 0;
};

// The sandbox HTTP server: loads or seeds the state, binds, and serves on cpp-httplib's thread
// pool until stopped.
class SandboxServer {
public:
    explicit SandboxServer(ServerOptions options);
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // Binds the listening socket; returns the port (useful with port 0). Throws on failure.
    int bind();
    // Serves until stop(); the socket must be bound.
    void run();
    // bind() and run() on a background thread; returns the port once connections are accepted.
    int start();
    void stop();

    SandboxState& state() { return m_state; }
    const std::string& host() const { return m_options.host; }

private:
    void registerControlRoutes();

    ServerOptions m_options;
    SandboxState m_state;
    Faults m_faults;
    httplib::Server m_http;
    std::thread m_thread;
};

} // namespace brovana::sandbox
