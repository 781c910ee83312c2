#include "api/api_messages.h"
#include "api/server_address.h"
#include "core/api_exception.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

struct AddressCase {
    const char* input;
    const char* origin; // nullptr when refused
    const char* message;
};

class ServerAddressValidation : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressValidation, NormalisesOrRefuses) {
    const AddressCase& c = GetParam();
    if (c.origin) {
        EXPECT_EQ(validateServerAddress(c.input), c.origin);
        return;
    }
    try {
        validateServerAddress(c.input);
        FAIL() << "accepted " << c.input;
    } catch (const ApiException& error) {
        EXPECT_EQ(error.message(), c.message);
        EXPECT_FALSE(error.statusCode());
        EXPECT_FALSE(error.connectivityFailure());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerAddressValidation,
    ::testing::Values(
        AddressCase{"  https://API.Example.COM:8443/  ", "https://api.example.com:8443", nullptr},
        AddressCase{"HTTPS://api.example.com", "https://api.example.com", nullptr},
        AddressCase{"https://api.example.com:443", "https://api.example.com", nullptr},
        AddressCase{"https://api.example.com/", "https://api.example.com", nullptr},
        AddressCase{"http://LOCALHOST:4001", "http://localhost:4001", nullptr},
        AddressCase{"http://localhost:80/", "http://localhost", nullptr},
        AddressCase{"http://127.0.0.1:4001", "http://127.0.0.1:4001", nullptr},
        AddressCase{"http://[::1]:4001", "http://[::1]:4001", nullptr},
        AddressCase{"http://10.0.2.2:4001/", "http://10.0.2.2:4001", nullptr},
        AddressCase{"", nullptr, messages::enterApiUrl},
        AddressCase{"localhost", nullptr, messages::enterApiUrl},
        AddressCase{"api.example.com:4001", nullptr, messages::enterApiUrl},
        AddressCase{"https://", nullptr, messages::enterApiUrl},
        AddressCase{"https://user@api.example.com", nullptr, messages::enterApiUrl},
        AddressCase{"https://user:secret@api.example.com", nullptr, messages::enterApiUrl},
        AddressCase{"https://@api.example.com", nullptr, messages::enterApiUrl},
        AddressCase{"ftp://api.example.com", nullptr, messages::enterApiUrl},
        AddressCase{"https://api.example.com/api", nullptr, messages::enterApiUrl},
        AddressCase{"https://api.example.com?", nullptr, messages::enterApiUrl},
        AddressCase{"https://api.example.com/?a=1", nullptr, messages::enterApiUrl},
        AddressCase{"https://api.example.com#", nullptr, messages::enterApiUrl},
        AddressCase{"https://api.example.com:99999", nullptr, messages::enterApiUrl},
        AddressCase{"http://192.168.1.20:4001", nullptr, messages::useHttps},
        AddressCase{"http://api.example.com", nullptr, messages::useHttps},
        AddressCase{"http://10.0.2.3", nullptr, messages::useHttps},
        AddressCase{"http://localhost.example.com", nullptr, messages::useHttps}));

TEST(ServerAddress, PlainHttpOnlyToLoopbackAndEmulatorHost) {
    const std::pair<const char*, bool> cases[] = {
        {"https://anything.example.com:9", true},
        {"http://localhost", true},
        {"http://LocalHost:1234", true},
        {"http://127.0.0.1", true},
        {"http://[::1]:8080", true},
        {"http://10.0.2.2", true},
        {"http://10.0.0.2", false},
        {"http://127.0.0.2", false},
        {"ws://localhost", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& [address, allowed] : cases) {
        EXPECT_EQ(isAllowedServerUri(QUrl(QString::fromLatin1(address))), allowed) << address;
    }
}

class DefaultServerAddress : public ::testing::Test {
protected:
    void SetUp() override { m_saved = qgetenv("BROVANA_SERVER"); }
    void TearDown() override {
        if (m_saved.isNull()) {
            qunsetenv("BROVANA_SERVER");
        } else {
            qputenv("BROVANA_SERVER", m_saved);
        }
    }

private:
    QByteArray m_saved;
};

TEST_F(DefaultServerAddress, BuildSettingIsAnHttpsOriginThatPassesThePolicy) {
    qunsetenv("BROVANA_SERVER");
    const std::string builtIn = defaultServerAddress();
    EXPECT_EQ(builtIn.rfind("https://", 0), 0u);
    EXPECT_EQ(validateServerAddress(builtIn), builtIn);
}

TEST_F(DefaultServerAddress, EnvironmentOverridesTheBuildSettingUnlessBlank) {
    qunsetenv("BROVANA_SERVER");
    const std::string builtIn = defaultServerAddress();
    qputenv("BROVANA_SERVER", " http://127.0.0.1:4001 ");
    EXPECT_EQ(defaultServerAddress(), "http://127.0.0.1:4001");
    qputenv("BROVANA_SERVER", "   ");
    EXPECT_EQ(defaultServerAddress(), builtIn);
}

} // namespace
} // namespace brovana
