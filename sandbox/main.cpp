// brovana-sandbox: a local development and test server for Brovana with seeded demo data.
#include "sandbox/http_support.h"
#include "sandbox/sandbox_server.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: brovana-sandbox [--host 127.0.0.1] [--port 4001] [--data DIR] [--reset] "
    "[--seed-orders N]\n";

// Accepts a number only when it fills the whole text: "4001" passes, while "4001x", "", "-1" and
// values too large for int give nothing.
std::optional<int> integer(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Any argument that fits no branch ends parsing with nothing, and main() prints the usage. A value
// flag in last place lands there too, because hasValue is false. The word after a value flag is
// taken whatever it looks like, and a repeated flag keeps its last value.
std::optional<brovana::sandbox::ServerOptions> parse(int argc, char** argv) {
    brovana::sandbox::ServerOptions options;
    options.dataDir = "sandbox-data";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--reset") {
            options.reset = true;
        } else if (arg == "--host" && hasValue) {
            options.host = argv[++i];
        } else if (arg == "--data" && hasValue) {
            options.dataDir = argv[++i];
        } else if ((arg == "--port" || arg == "--seed-orders") && hasValue) {
            const auto value = integer(argv[++i]);
            // The upper limit holds for ports only, since --seed-orders shares this branch. Port 0
            // is let through.
            if (!value || (arg == "--port" && *value > 65535))
                return std::nullopt;
            (arg == "--port" ? options.port : options.seedOrders) = *value;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        // Exit code 2 means a wrong command line, 1 a failure while starting or running.
        return 2;
    }
    if (!brovana::sandbox::isLoopback(options->host) && options->host != "localhost")
        std::cerr << "warning: the sandbox is a test server with demo accounts; it now listens on "
                  << options->host << ", beyond this computer.\n";
    try {
        brovana::sandbox::SandboxServer server(*options);
        // Binding comes before the message so that the printed port is the one bind() returned.
        // std::endl flushes the line, so a program reading the output through a pipe sees it
        // before run() starts.
        const int port = server.bind();
        std::cout << "listening on http://" << options->host << ":" << port << std::endl;
        server.run();
    } catch (const std::exception& error) {
        std::cerr << "brovana-sandbox: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
