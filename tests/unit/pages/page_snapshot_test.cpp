/*
 * Tests that snapshotPageData copies the asked-for parts of a workspace's page data in slices on
 * the event loop, and yields a null pointer when that data is replaced before the copy is done.
 */
#include "page_fixture.h"
#include "pages/page_snapshot.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::waitFor;

// Enough records that copying them takes several slices.
Json manyRecords() {
    Json list = Json::array();
    for (int i = 0; i < 400'000; ++i)
        list.push_back({{"id", i}, {"name", "Record " + std::to_string(i)}});
    return list;
}

// Consumes the task. The outer optional tells whether it finished in time, and the pointer inside
// is null when the snapshot was given up, so callers check both.
std::optional<std::shared_ptr<const Json>> take(QCoro::Task<std::shared_ptr<const Json>>& task) {
    std::optional<std::shared_ptr<const Json>> result;
    QCoro::connect(std::move(task), qApp,
                   [&](std::shared_ptr<const Json> value) { result = std::move(value); });
    EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
    return result;
}

TEST(PageSnapshot, CopiesTheNamedMembersBetweenEvents) {
    test::PageFixture fixture;
    const Json data = {{"orders", manyRecords()}, {"settings", {{"city", "Pune"}}}, {"menu", 5}};
    fixture.setPageData(data);
    // The absent name is simply left out of the copy, and so is menu, which was not asked for.
    auto task = snapshotPageData(&fixture.workspace, {"orders", "settings", "absent"});
    // The copy has let the event loop run before it is complete.
    EXPECT_FALSE(task.isReady());
    const auto snapshot = take(task);
    ASSERT_TRUE(snapshot && *snapshot);
    EXPECT_EQ(**snapshot, (Json{{"orders", data["orders"]}, {"settings", data["settings"]}}));
}

TEST(PageSnapshot, GivesUpWhenThePageDataIsReplacedMeanwhile) {
    test::PageFixture fixture;
    fixture.setPageData({{"orders", manyRecords()}});
    auto task = snapshotPageData(&fixture.workspace, {"orders"});
    ASSERT_FALSE(task.isReady());
    // The copy must still be under way at this point, which the check above makes sure of.
    fixture.setPageData({{"orders", Json::array({{{"id", "new"}}})}});
    const auto snapshot = take(task);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, nullptr);
}

} // namespace
} // namespace brovana
