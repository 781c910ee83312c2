/*
 * Runs the tools offered without signing in (pairing a kitchen device, the restaurant directory,
 * and the queue, display and table entries) against a scripted HTTP server. Each test queues the
 * server's responses and the form answers first, then runs a tool and looks at three places: the
 * requests the server received, the entries in secure storage, and the screens recorded by
 * ScriptedScreens. Answers are used in the order they were queued, so that order has to match the
 * order of the calls. Problems show up either in the open form, for pairing, or in the tools'
 * message.
 */
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "public/native_public_tools.h"
#include "support/fake_platform.h"
#include "support/form_filling.h"
#include "support/scripted_http_server.h"
#include "support/task_outcome.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

using Response = ScriptedResponse;

// Forms filled from answers given in advance; the screens opened are recorded.
class ScriptedScreens final : public PublicToolsScreens {
public:
    ScriptedForms forms;
    std::vector<LiveDisplayTarget> displays;
    std::vector<std::pair<Json, std::optional<std::string>>> menus;

    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest request) override {
        return forms.fill(std::move(request));
    }
    void openDisplay(LiveDisplayTarget target) override { displays.push_back(std::move(target)); }
    void openGuestMenu(Json restaurant, std::optional<std::string> tableToken) override {
        menus.emplace_back(std::move(restaurant), std::move(tableToken));
    }
};

// Member order matters: api is built from the stores, the clock and the server's address, and
// tools from api, so each must be declared after what it uses. The screens are handed over in the
// constructor body, when the members already exist.
class PublicToolsTest : public ::testing::Test {
protected:
    PublicToolsTest()
        : api(preferences, secureStorage, clock, server.origin().toStdString())
        , tools(api, secureStorage) {
        tools.setScreens(&screens);
    }

    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    ScriptedHttpServer server;
    TovikApi api;
    NativePublicTools tools;
    ScriptedScreens screens;
};

// Follows one pairing through its whole life. The token from the claim is stored, passed to the
// kitchen display, read back by openPairedKitchen and finally erased, after which opening the
// kitchen only leaves a message.
TEST_F(PublicToolsTest, PairingKeepsTheTokenOpensTheKitchenAndForgettingRemovesIt) {
    const std::string token(64, 'a');
    server.enqueue(Response::json(200, {{"token", token}, {"outletId", "out-main"}}));
    screens.forms.answers.push_back(Json{{"code", "kitchen1"}});
    run(tools.pair());

    ASSERT_EQ(screens.forms.asked.size(), 1u);
    EXPECT_EQ(screens.forms.asked[0].title, "Pair kitchen device");
    EXPECT_EQ(screens.forms.asked[0].submitLabel, "Pair");
    EXPECT_EQ(screens.forms.asked[0].fields[0]["label"], "Eight-character kitchen code");
    EXPECT_EQ(screens.forms.asked[0].fields[0]["required"], true);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/api/kitchen/claim");
    // The code was typed as "kitchen1" and is put in capitals before it is sent.
    EXPECT_EQ(server.requests()[0].json(), (Json{{"code", "KITCHEN1"}}));
    EXPECT_EQ(secureStorage.entries.at(kitchenTokenKey), token);
    ASSERT_EQ(screens.displays.size(), 1u);
    EXPECT_EQ(screens.displays[0].path, "/api/kitchen/device");
    EXPECT_EQ(screens.displays[0].title, "Kitchen display");
    EXPECT_EQ(screens.displays[0].kitchenToken, token);

    tools.openPairedKitchen();
    ASSERT_EQ(screens.displays.size(), 2u);
    EXPECT_EQ(screens.displays[1].kitchenToken, token);
    EXPECT_EQ(tools.message(), "");

    tools.forgetPairing();
    EXPECT_EQ(tools.message(), "Device pairing removed.");
    EXPECT_FALSE(secureStorage.entries.contains(kitchenTokenKey));
    tools.openPairedKitchen();
    EXPECT_EQ(tools.message(), "Pair this device first.");
    // Still two displays: without a stored token no screen is opened.
    EXPECT_EQ(screens.displays.size(), 2u);
}

// Four ways a pairing can end without a token being kept: the server refuses the code, its answer
// has no token, the device can't write the token, or the form is cancelled. The first three leave
// an error in the form, and the display opens only after the token is stored.
TEST_F(PublicToolsTest, ARefusedOrUnkeptPairingStaysInTheFormAndStoresNothing) {
    server.enqueue(Response::json(404, {{"error", "This pairing code is not valid."}}));
    screens.forms.answers.push_back(Json{{"code", "wrong123"}});
    run(tools.pair());
    EXPECT_EQ(screens.forms.errors, std::vector<QString>{"This pairing code is not valid."});

    // A 200 status is not enough; an answer without a token counts as a failure.
    server.enqueue(Response::json(200, {{"outletId", "out-main"}}));
    screens.forms.answers.push_back(Json{{"code", "KITCHEN1"}});
    run(tools.pair());
    EXPECT_EQ(screens.forms.errors.size(), 2u);

    secureStorage.failWrites = true;
    server.enqueue(Response::json(200, {{"token", "t-1"}}));
    screens.forms.answers.push_back(Json{{"code", "KITCHEN1"}});
    run(tools.pair());
    EXPECT_EQ(screens.forms.errors.back(), "This device could not keep its kitchen pairing.");

    screens.forms.answers.push_back(std::nullopt);
    run(tools.pair());
    // Three requests for four attempts, because the cancelled form sends nothing.
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_TRUE(screens.displays.empty());
    EXPECT_TRUE(secureStorage.entries.empty());
}

// A read that fails must not look like a device that was never paired, so it has its own message
// instead of "Pair this device first."
TEST_F(PublicToolsTest, AStorageThatCannotBeReadSaysSo) {
    secureStorage.failReads = true;
    tools.openPairedKitchen();
    EXPECT_EQ(tools.message(), "This device could not read its kitchen pairing.");
    EXPECT_TRUE(screens.displays.empty());
}

TEST_F(PublicToolsTest, TheDirectoryLoadsOnTheRestaurantsTabOnly) {
    const Json restaurants = Json::array({{{"name", "Sandbox Bistro · Main Street"},
                                           {"slug", "sandbox-bistro-main"},
                                           {"address", "12 Main Street"},
                                           {"open", true}},
                                          {{"name", "Chai Corner"}, {"slug", "chai-corner"}}});
    server.enqueue(Response::json(200, {{"restaurants", restaurants}}));
    run(tools.load());
    EXPECT_EQ(server.requests().at(0).target, "/api/customer/restaurants");
    EXPECT_EQ(tools.restaurants(), restaurants);
    EXPECT_FALSE(tools.loading());
    tools.openRestaurant(restaurants[1]);
    ASSERT_EQ(screens.menus.size(), 1u);
    EXPECT_EQ(screens.menus[0].first, restaurants[1]);
    // A restaurant opened from the directory carries no table token; only the table menu entry
    // supplies one.
    EXPECT_FALSE(screens.menus[0].second);

    run(tools.chooseTab(NativePublicTools::KitchenDevice));
    EXPECT_EQ(tools.tab(), NativePublicTools::KitchenDevice);
    // Changing the tab drops the directory that was loaded before, and the kitchen tab makes no
    // request of its own, so the count stays at one.
    EXPECT_EQ(tools.payload(), Json::object());
    EXPECT_EQ(server.requests().size(), 1u);

    server.enqueue(Response::json(500, {{"error", "The directory is unavailable."}}));
    run(tools.chooseTab(NativePublicTools::Restaurants));
    EXPECT_EQ(tools.message(), "The directory is unavailable.");
    // A failed load leaves the list empty and puts the server's error text in the message.
    EXPECT_TRUE(tools.restaurants().empty());
}

// A slow answer must not overwrite what a later choice of tab has put in place. The directory's
// response is held back until the tab has changed, then released, and its "Late" restaurant has to
// be ignored.
TEST_F(PublicToolsTest, OnlyTheLatestLoadApplies) {
    server.enqueue(Response::json(200, {{"restaurants", Json::array({{{"name", "Late"}}})}})
                       .heldUntilRelease());
    // Starts the load without waiting for it; running it to the end here would block, as its
    // response is still held.
    QCoro::connect(tools.load(), &tools, [] {});
    // The tab may change only after the request has reached the server, otherwise no old answer
    // would be under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    run(tools.chooseTab(NativePublicTools::QueueAndCounter));
    server.release();
    // Gives the released answer time to arrive. Without this pause the checks below could pass
    // before it was handled.
    QTest::qWait(200);
    EXPECT_EQ(tools.tab(), NativePublicTools::QueueAndCounter);
    EXPECT_TRUE(tools.restaurants().empty());
    EXPECT_FALSE(tools.loading());
}

// Only the boolean true counts as open: a missing value and the text "true" both read as closed.
// Without an address the separator is left out too.
TEST_F(PublicToolsTest, RestaurantLineSaysOpenOnlyWhenOpenIsTrue) {
    struct Case {
        Json restaurant;
        QString line;
    };
    const Case cases[] = {
        {{{"address", "12 Main Street"}, {"open", true}}, "12 Main Street · Open"},
        {{{"address", "12 Main Street"}}, "12 Main Street · Closed"},
        {{{"address", "4 Harbour Road"}, {"open", "true"}}, "4 Harbour Road · Closed"},
        {{{"open", true}}, "Open"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativePublicTools::restaurantLine(c.restaurant), c.line) << c.restaurant.dump();
}

// Values typed by hand become one path segment, so a space turns into %20 and a slash into %2F; an
// unescaped slash would split the slug and address another path. The fourth answer is a cancelled
// form, which is asked but opens nothing: four forms lead to two displays and one menu. None of
// these entries calls the server itself.
TEST_F(PublicToolsTest, QueueEntriesOpenTheirScreensWithEncodedPaths) {
    screens.forms.answers = {Json{{"slug", "sandbox bistro/main"}}, Json{{"token", "display-main"}},
                             Json{{"slug", "sandbox-bistro-main"}, {"token", "table-main-T1"}},
                             std::nullopt};
    run(tools.openQueueBoard());
    run(tools.openCustomerDisplay());
    run(tools.openTableMenu());
    run(tools.openQueueBoard());

    ASSERT_EQ(screens.forms.asked.size(), 4u);
    EXPECT_EQ(screens.forms.asked[0].title, "Open queue board");
    EXPECT_EQ(screens.forms.asked[1].title, "Open customer display");
    EXPECT_EQ(screens.forms.asked[2].title, "Open table menu");
    for (const RecordFormRequest& form : screens.forms.asked)
        EXPECT_EQ(form.submitLabel, "Open");
    ASSERT_EQ(screens.displays.size(), 2u);
    EXPECT_EQ(screens.displays[0].path, "/api/public/sandbox%20bistro%2Fmain");
    EXPECT_EQ(screens.displays[0].title, "Guest queue");
    EXPECT_FALSE(screens.displays[0].kitchenToken);
    EXPECT_EQ(screens.displays[1].path, "/api/display/display-main");
    EXPECT_EQ(screens.displays[1].title, "Customer display");
    ASSERT_EQ(screens.menus.size(), 1u);
    // Only the slug is known at this point, so the menu gets a fixed name in place of the
    // restaurant's own.
    EXPECT_EQ(screens.menus[0].first,
              (Json{{"slug", "sandbox-bistro-main"}, {"name", "Table menu"}}));
    EXPECT_EQ(screens.menus[0].second, "table-main-T1");
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace brovana::test
