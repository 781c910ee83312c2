// The acknowledgement reader handles any answer text: it fails only as reading the whole answer
// would, and on well-formed answers it reads the same result, workspace and revision.
#include "api/api_messages.h"
#include "core/api_exception.h"
#include "fuzz_input.h"
#include "sync/acknowledgement_head.h"

using namespace brovana;

namespace {

void checkAgainstWholeAnswer(const Json& answer) {
    // Written again, the answer has no repeated member names (of which a parse keeps the last).
    const AcknowledgementHead head = readAcknowledgementHead(answer.dump());
    const Json result = answer.value("result", Json());
    const Json db = answer.value("db", Json());
    FUZZ_CHECK(head.result == result);
    FUZZ_CHECK(head.hasWorkspace == db.is_object());
    FUZZ_CHECK(head.revision == (db.is_object() ? db.value("revision", Json()) : Json()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::textOf(data, size);
    const bool wellFormed = Json::accept(text.begin(), text.end());
    try {
        readAcknowledgementHead(text);
    } catch (const ApiException& refused) {
        FUZZ_CHECK(!wellFormed || refused.message() == messages::invalidRecord);
    }
    if (!wellFormed)
        return 0;
    const Json answer = Json::parse(text.begin(), text.end());
    if (answer.is_object())
        checkAgainstWholeAnswer(answer);
    return 0;
}
