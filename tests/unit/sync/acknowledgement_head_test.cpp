/*
 * Checks the reader that takes only the result, the presence of a workspace object and its
 * revision out of a server answer. One table holds texts it must accept, in either member order,
 * and the other holds texts it must refuse with an ApiException. Reading may end early, so the
 * same broken records are accepted or refused depending on what was found before them.
 */
#include "api/api_messages.h"
#include "core/api_exception.h"
#include "sync/acknowledgement_head.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

TEST(AcknowledgementHead, ReadsResultWorkspaceAndRevisionWhereverTheyStand) {
    struct Case {
        const char* text;
        Json result;
        bool hasWorkspace;
        Json revision;
    };
    // An absent revision is expected as null, and a db that is an array does not count as a
    // workspace.
    const Case cases[] = {
        {R"({"result":{"orderId":"S-1"},"db":{"revision":5,"orders":[{"id":"S-1"}]}})",
         {{"orderId", "S-1"}},
         true,
         5},
        // Members of nested values with the same names are not the ones read.
        {R"({"db":{"orders":[{"revision":9}],"revision":6.5},"user":{"result":1},
             "result":{"id":"R-1","lines":[1,{"a":[2,null]}]}})",
         {{"id", "R-1"}, {"lines", Json::array({1, {{"a", Json::array({2, nullptr})}}})}},
         true,
         6.5},
        {R"({"result":{"offline":true}})", {{"offline", true}}, false, nullptr},
        {R"({"db":[1,2],"result":null})", nullptr, false, nullptr},
        {R"({"result":1,"db":{"orders":[]}})", 1, true, nullptr},
        {R"({"db":{"revision":"7"},"result":{}})", Json::object(), true, "7"},
        {"", nullptr, false, nullptr},
        // Reading stops once result and revision are known: the records behind them are not
        // read (here they are not even well formed).
        {R"({"result":{"id":"x"},"db":{"revision":2,"orders":[{]})", {{"id", "x"}}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AcknowledgementHead head = readAcknowledgementHead(c.text);
        // Comparing dumped text also tells types apart: the revision "7" keeps its quotes and
        // would not pass for 7.
        EXPECT_EQ(head.result.dump(), c.result.dump());
        EXPECT_EQ(head.hasWorkspace, c.hasWorkspace);
        EXPECT_EQ(head.revision.dump(), c.revision.dump());
    }
}

TEST(AcknowledgementHead, RefusesWhatReadingTheWholeAnswerWould) {
    // The fourth text has the broken orders array accepted above, but no revision comes before it,
    // so the reader has to go on into it. An empty text is accepted above, while a single space is
    // refused here.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"result":1}])", messages::invalidRecord},
        {R"("done")", messages::invalidRecord},
        {R"({"db":{"revision":1},"result":)", messages::invalidResponse},
        {R"({"result":{"id":"x"},"db":{"orders":[{]})", messages::invalidResponse},
        {R"({"result":1} trailing)", messages::invalidResponse},
        {" ", messages::invalidResponse},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            readAcknowledgementHead(text);
            ADD_FAILURE() << "read";
        } catch (const ApiException& error) {
            EXPECT_EQ(error.message(), message);
            // The error carries no status code, since it comes from the text and not from an HTTP
            // status.
            EXPECT_FALSE(error.statusCode());
        }
    }
}

} // namespace
} // namespace brovana::test
