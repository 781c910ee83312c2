// The server address policy refuses what it must with its own message and nothing else, and an
// origin it gives back passes it again unchanged.
#include "api/server_address.h"
#include "core/api_exception.h"
#include "fuzz_input.h"

using namespace brovana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::textOf(data, size);
    isAllowedServerUri(QUrl(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    std::string origin;
    try {
        origin = validateServerAddress(text);
    } catch (const ApiException& refused) {
        FUZZ_CHECK(!refused.statusCode() && !refused.connectivityFailure());
        return 0;
    }
    FUZZ_CHECK(origin.starts_with("https://") || origin.starts_with("http://"));
    FUZZ_CHECK(origin.find_first_of("@?# \t\r\n") == std::string::npos);
    FUZZ_CHECK(origin.find('/', origin.find("//") + 2) == std::string::npos);
    FUZZ_CHECK(isAllowedServerUri(QUrl(QString::fromStdString(origin))));
    FUZZ_CHECK(validateServerAddress(origin) == origin);
    return 0;
}
