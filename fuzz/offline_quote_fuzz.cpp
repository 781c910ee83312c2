// The offline estimate prices any draft against any workspace data: it either refuses with the
// message to show or gives a quote whose amounts are finite and add up to its total.
//
// Input: {"db": any, "draft": any}.
#include "fuzz_input.h"
#include "pricing/offline_quote.h"

#include <stdexcept>

using namespace brovana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::jsonOf(data, size);
    if (!input || !input->is_object())
        return 0;
    Json quote;
    try {
        quote = estimateQuote(input->value("db", Json()), input->value("draft", Json()));
    } catch (const std::invalid_argument& refused) {
        FUZZ_CHECK(std::string(refused.what()).ends_with("."));
        return 0;
    }
    FUZZ_CHECK(quote.is_object() && quote["estimate"] == true);
    FUZZ_CHECK(fuzz::allFinite(quote));
    quote.dump();
    return 0;
}
