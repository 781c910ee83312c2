#pragma once

#include "core/json.h"
#include "sandbox/sandbox_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <string>

namespace brovana::sandbox::test {

// One in-process sandbox on a free loopback port, freshly seeded for every test.
class SandboxTest : public ::testing::Test {
public:
    struct Answer {
        int status = 0; // 0 when no complete answer arrived
        Json body;
        std::string setCookie;
    };

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static SandboxServer& server() { return *s_server; }
    static httplib::Client client();

    // Signs in with a password and returns the cookie value.
    static std::string signIn(const std::string& email, const std::string& password);
    static Answer get(const std::string& path, const std::string& cookie = {},
                      const std::string& outletId = {}, httplib::Headers extra = {});
    static Answer post(const std::string& path, const Json& body, const std::string& cookie = {},
                       const std::string& outletId = {}, httplib::Headers extra = {});
    // A restaurant command with the outlet's current revision.
    static Answer command(const std::string& cookie, const std::string& outletId,
                          const std::string& name, const Json& data,
                          const std::string& idempotencyKey = {});
    static std::int64_t revision(const std::string& outletId);
    static std::size_t orderCount(const std::string& outletId);
    static Json butterChickenDraft(int quantity);

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<SandboxServer> s_server;
    static inline int s_port = 0;
};

} // namespace brovana::sandbox::test
