/*
 * Drives one ScopeData through a chain of edits and compares the text it assembles with a full
 * serialization of its data after each one. The edits build on each other, so their order matters:
 * the scalar step overwrites the collection created two steps before it.
 */
#include "sandbox/outlet_data.h"

#include <functional>
#include <gtest/gtest.h>

namespace brovana::sandbox {
namespace {

// The text is put together from kept record texts; after every kind of change it must still be
// exactly the data's own text.
TEST(ScopeText, FollowsEveryChangeOfTheData) {
    ScopeData scope("out-main", {{"revision", 1},
                                 {"settings", {{"name", "Main \"Street\""}}},
                                 {"orders", Json::array({{{"id", "A"}, {"total", 1.5}}})}});
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"append",
         [&] {
             scope.append("orders", {{"id", "B"}, {"total", 2}});
         }},
        {"put a new record",
         [&] {
             scope.put("orders", {{"id", "C"}});
         }},
        {"put over a record",
         [&] {
             scope.put("orders", {{"id", "A"}, {"total", 3.0}});
         }},
        {"remove", [&] { scope.remove("orders", "B"); }},
        {"new collection",
         [&] {
             // The note ends in a lone UTF-8 lead byte, so malformed text must come out just as
             // jsonText writes it.
             scope.append("audit", {{"id", 1}, {"note", "caf\xc3"}});
         }},
        {"list of a scalar", [&] { scope.list("revision"); }},
        {"scalar over a collection", [&] { scope.setScalar("audit", 7); }},
        {"replace",
         [&] {
             // The element 5 has no id, so the text cannot rely on finding one in each record.
             scope.replace("orders", Json::array({{{"id", "Z"}}, 5}));
         }},
        {"raise revision", [&] { scope.raiseRevision(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        // The prefix shows that appendText adds to the string and keeps what it already held.
        std::string text = "prefix ";
        scope.appendText(text);
        EXPECT_EQ(text, "prefix " + jsonText(scope.data()));
    }
}

} // namespace
} // namespace brovana::sandbox
