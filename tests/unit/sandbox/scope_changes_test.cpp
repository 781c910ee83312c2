#include "sandbox/outlet_data.h"
#include "sandbox/store.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace brovana::sandbox {
namespace {

class ScopeChanges : public ::testing::Test {
protected:
    // Makes one change at the next revision and writes it, as a command does.
    void commit(const std::function<void()>& change) {
        change();
        scope.raiseRevision();
        scope.flush(store);
    }

    QTemporaryDir dir;
    Store store{std::filesystem::path(dir.filePath(QStringLiteral("sandbox.db")).toStdString())};
    ScopeData scope{"out-main",
                    {{"revision", 3},
                     {"settings", {{"name", "Main"}}},
                     {"orders", Json::array({{{"id", "A"}}, {{"id", "B"}}, {{"id", "C"}}})},
                     {"taxes", Json::array({{{"id", "gst"}}})}}};
};

// A reader at an older revision is sent what changed after it: the record as it stands now, the
// ones removed since (unless put again), whole collections replaced, scalars.
TEST_F(ScopeChanges, SinceARevisionHoldWhatChangedAfterIt) {
    commit([&] { scope.put("orders", {{"id", "A"}, {"total", 1}}); });
    commit([&] {
        scope.append("orders", {{"id", "D"}});
        scope.remove("orders", "B");
    });
    commit([&] {
        scope.put("orders", {{"id", "A"}, {"total", 2}});
        scope.remove("orders", "C");
        scope.put("orders", {{"id", "C"}, {"total", 9}});
        scope.remove("orders", "D");
    });
    commit([&] {
        scope.replace("taxes", Json::array({{{"id", "vat"}}}));
        scope.setScalar("settings", {{"name", "Main Street"}});
    });

    struct Case {
        std::int64_t since;
        Json expected;
    };
    const Case cases[] = {
        {7, Json::parse(R"({"since": 7, "revision": 7, "records": {}, "removed": {},
                            "collections": {}, "scalars": {}})")},
        {6, Json::parse(R"({"since": 6, "revision": 7, "records": {}, "removed": {},
                            "collections": {"taxes": [{"id": "vat"}]},
                            "scalars": {"revision": 7, "settings": {"name": "Main Street"}}})")},
        {4, Json::parse(R"({"since": 4, "revision": 7,
                            "records": {"orders": [{"id": "A", "total": 2},
                                                   {"id": "C", "total": 9}]},
                            "removed": {"orders": ["B", "D"]},
                            "collections": {"taxes": [{"id": "vat"}]},
                            "scalars": {"revision": 7, "settings": {"name": "Main Street"}}})")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scope.changesSince(c.since), c.expected) << c.since;
    // Before the journal began (the sandbox's start), and from the future: not known.
    EXPECT_TRUE(scope.changesSince(2).is_null());
    EXPECT_TRUE(scope.changesSince(8).is_null());
    EXPECT_FALSE(scope.changesSince(3).is_null());
}

} // namespace
} // namespace brovana::sandbox
