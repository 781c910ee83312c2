// The session cookie is found in any Set-Cookie text without failing, and what is found is the
// value exactly as the header carries it.
#include "api/session_cookie.h"
#include "fuzz_input.h"

using namespace brovana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view header = fuzz::textOf(data, size);
    const auto value = findSessionCookie(header);
    if (!value)
        return 0;
    FUZZ_CHECK(value->find_first_of(";, \t\r\n") == std::string::npos);
    FUZZ_CHECK(header.find("tovik-session=" + *value) != std::string_view::npos);
    return 0;
}
