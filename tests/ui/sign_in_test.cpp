/*
 * Drives the sign-in form, its controller and the workspace behind it against a scripted server,
 * from start-up to sign-out and offline start. The server's answers decide what a session check or
 * sign-in yields, and the terminal's stores carry a session from one screen to the next. Start-up
 * first tries to restore a session, so tests of the form wait for that to end before they touch a
 * widget, then wait on the controller's state. Screens are settled before they are destroyed,
 * while the server and the stores still exist. The restore race and the outlet rules use a
 * controller without a window.
 */
#include "accessibility_audit.h"
#include "core/api_exception.h"
#include "platform/preference_store.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "shell/sign_in_controller.h"
#include "shell/tovik_home.h"
#include "sync/offline_first_api.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace_view/sync_status_bar.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;
using test::RecordedRequest;
using test::ScriptedResponse;

// A server that knows one account: owner@sandbox.test with the password "secret" or the PIN
// "4321". `signedIn` is what GET /api/session reports.
struct AccountServer {
    // The handler keeps a pointer to this object, so the object must stay where it was built and
    // live as long as requests can arrive.
    explicit AccountServer(test::Terminal& terminal) {
        terminal.server.setHandler(
            [this](const RecordedRequest& request) { return answer(request); });
    }

    // Session checks go by the flag alone: the cookie a request carries is not looked at. A
    // successful sign-in sets the flag and a logout clears it, so the order of requests matters.
    ScriptedResponse answer(const RecordedRequest& request) {
        if (request.target == "/api/session" && request.method == "GET")
            return ScriptedResponse::json(200, signedIn ? test::signedInSession()
                                                        : test::anonymousSession());
        if (request.target == "/api/session" && request.method == "POST") {
            const Json body = request.json();
            const std::string action = body.value("action", "");
            // Handled before the credentials are looked at: a logout matches neither sign-in
            // action and would otherwise get the 401 below.
            if (action == "logout") {
                signedIn = false;
                return ScriptedResponse::json(200, {{"ok", true}})
                    .header("Set-Cookie", "tovik-session=; Max-Age=0");
            }
            // Each action accepts only its own kind of secret. The PIN "4321" sent with the action
            // "signin" fails both halves, so a PIN sign-in that succeeds proves that the right
            // action was sent.
            const bool good = (action == "signin" && body.value("password", "") == "secret") ||
                              (action == "pin" && body.value("pin", "") == "4321");
            // The e-mail is compared exactly, without trimming, so a form that sent the blanks
            // around it would be refused.
            if (body.value("email", "") != "owner@sandbox.test" || !good)
                return ScriptedResponse::json(401, {{"error", "Invalid email or password."}});
            signedIn = true;
            return ScriptedResponse::json(200, test::signedInSession())
                .header("Set-Cookie", "tovik-session=c00k1e; Path=/; HttpOnly");
        }
        // Any other request, such as a download after a sign-in, gets an immediate 404 rather than
        // no answer.
        return ScriptedResponse::json(404, {{"error", "Not found."}});
    }

    // A test may set this before start-up to play a server that still knows the session. Closing
    // the screen does not reset it.
    bool signedIn = false;
};

class SignInTest : public ::testing::Test {
protected:
    // Call closeHome before opening a second time: the new screen is built before the assignment
    // destroys the old one, which would then go without being settled.
    void openHome() {
        home =
            std::make_unique<TovikHome>(terminal.openApi(), terminal.preferences, terminal.clock);
        ui::applyTheme(home.get());
        home->resize(1280, 720);
        home->show();
        home->activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so
        // type, press and focusedName depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(home.get()));
    }

    // What a person types goes to the widget with the keyboard focus.
    static void type(const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "nothing has the keyboard focus";
        QTest::keyClicks(focused, text);
    }
    static void press(Qt::Key key) {
        // The focus is looked up again for each key, because the key before it may have moved it.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "nothing has the keyboard focus";
        QTest::keyClick(focused, key);
    }
    // Gives an empty name when nothing has the focus, so a comparison fails with a readable
    // message instead of crashing.
    static QString focusedName() {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    }
    static QString accessibleName(QObject* control) {
        return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    }

    // Runs before the fixture's members are destroyed, so the server can still answer while the
    // last downloads finish.
    void TearDown() override { closeHome(); }

    // Lets the downloads that a sign-in or session check started finish, then closes the
    // screen and its service object.
    void closeHome() {
        // The service object is reached through the screen, so settling has to come before the
        // reset. With no screen open nothing happens, which lets a test close it early and
        // TearDown call this again.
        if (home)
            QCoro::waitFor(home->api().settle());
        home.reset();
    }

    // Reports a missing widget as a failure but still returns null, since a fatal gtest assertion
    // cannot be used in a function that returns a value.
    template <typename T> T* find(const char* name) const {
        T* widget = home->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Sets the texts directly, replacing what was there, so it works without keyboard focus or an
    // active window.
    void fill(const QString& email, const QString& secret) {
        find<QLineEdit>("login-email")->setText(email);
        find<QLineEdit>("login-password")->setText(secret);
    }

    // Asks the controller, not the widgets. It is false while a restore is running, so waiting for
    // it also waits for the start-up session check; a recorded error does not matter.
    bool formShown() const {
        return !home->controller().restoring() && !home->controller().signedIn();
    }

    // The order of these members counts: the account server installs its handler on the terminal's
    // server while being constructed, and the screen, declared last, is destroyed before both.
    test::Terminal terminal;
    AccountServer account{terminal};
    std::unique_ptr<TovikHome> home;
};

// Covers blanks around the e-mail, which are accepted, and a domain without a dot, which is not.
// The PIN rows sit on both sides of the limits: 4 and 8 digits pass, 3 and 9 fail. The row with
// both fields empty expects both messages at once.
TEST(SignInFormRules, ValidatesEmailAndSecretTogether) {
    struct Case {
        const char* email;
        const char* secret;
        bool pinMode;
        // A null message means that the field must be accepted.
        const char* emailError;
        const char* secretError;
    };
    const Case cases[] = {
        {"owner@sandbox.test", "secret", false, nullptr, nullptr},
        {"  owner@sandbox.test \t", "secret", false, nullptr, nullptr},
        {"owner@sandbox", "secret", false, "Enter a valid email address.", nullptr},
        {"owner sandbox@x.test", "secret", false, "Enter a valid email address.", nullptr},
        {"", "", false, "Enter a valid email address.", "Enter your password."},
        {"owner@sandbox.test", "4321", true, nullptr, nullptr},
        {"owner@sandbox.test", "12345678", true, nullptr, nullptr},
        {"owner@sandbox.test", "123", true, nullptr, "Enter your Quick PIN."},
        {"owner@sandbox.test", "123a", true, nullptr, "Enter your Quick PIN."},
        {"owner@sandbox.test", "123456789", true, nullptr, "Enter your Quick PIN."},
        {"owner@sandbox.test", "", true, nullptr, "Enter your Quick PIN."},
    };
    for (const Case& c : cases) {
        const SignInFormErrors errors = SignInController::validate(c.email, c.secret, c.pinMode);
        // A missing error is turned into an empty text on both sides, so an unexpected error fails
        // just as a missing one does.
        EXPECT_EQ(errors.email.value_or(""), c.emailError ? c.emailError : "") << c.email;
        EXPECT_EQ(errors.secret.value_or(""), c.secretError ? c.secretError : "") << c.secret;
    }
}

TEST_F(SignInTest, InvalidFieldsShowTheirMessagesAndSendNothing) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    // Counted only once the form is shown, because the start-up session check has sent a request
    // of its own.
    const auto before = terminal.server.requests().size();
    // The mode has to be switched before the fields are filled: switching empties the secret, and
    // the test would then check an empty PIN instead of "12a".
    find<QPushButton>("login-pin-mode")->click();
    fill(QStringLiteral("owner@sandbox.test"), QStringLiteral("12a"));
    find<QPushButton>("login-submit")->click();
    QLabel* secretError = find<QLabel>("login-password-error");
    EXPECT_TRUE(secretError->isVisible());
    EXPECT_EQ(secretError->text(), QStringLiteral("Enter your Quick PIN."));
    EXPECT_FALSE(find<QLabel>("login-email-error")->isVisible());
    // That no request comes cannot be awaited as a condition, so a wrongly sent one gets a short
    // while to arrive before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(terminal.server.requests().size(), before);
}

TEST_F(SignInTest, PasswordSignInSendsTheTrimmedEmailAndOpensTheWorkspace) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    test::saveScreenshot(home.get(), QStringLiteral("sign-in"));
    fill(QStringLiteral("  owner@sandbox.test  "), QStringLiteral("secret"));
    QTest::keyClick(find<QLineEdit>("login-password"), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return home->controller().signedIn(); }));
    EXPECT_FALSE(home->controller().error());
    // The password is gone after a sign-in, while the e-mail stays exactly as typed: trimming
    // applies to what is sent, not to the field.
    EXPECT_EQ(find<QLineEdit>("login-password")->text(), QString());
    EXPECT_EQ(find<QLineEdit>("login-email")->text(), QStringLiteral("  owner@sandbox.test  "));
    ASSERT_NE(home->signedInPage(), nullptr);
    EXPECT_TRUE(home->signedInPage()->isVisible());
    EXPECT_TRUE(home->api().sync().running());
    const auto& requests = terminal.server.requests();
    // Searches by action because the list also holds the session check from start-up and whatever
    // the workspace asked for after the sign-in.
    const auto signIn = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.method == "POST" && r.json().value("action", "") == "signin";
    });
    ASSERT_NE(signIn, requests.end());
    EXPECT_EQ(signIn->json().value("email", ""), "owner@sandbox.test");
}

// A person who starts typing right after start-up: e-mail, Tab, password, Return.
TEST_F(SignInTest, TypingRightAfterStartUpSignsIn) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    // The test sets no focus itself: the screen must have put it on the e-mail field by the time
    // the form is ready.
    EXPECT_EQ(focusedName(), QStringLiteral("login-email"));
    type(QStringLiteral("owner@sandbox.test"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("login-password"));
    type(QStringLiteral("secret"));
    press(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return home->controller().signedIn(); }));
}

TEST_F(SignInTest, ReturnInEitherFieldSignsInAndARefusedFieldTakesTheFocus) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    // Return in the e-mail field with no password: the password field is refused and focused.
    type(QStringLiteral("owner@sandbox.test"));
    press(Qt::Key_Return);
    EXPECT_EQ(find<QLabel>("login-password-error")->text(), QStringLiteral("Enter your password."));
    EXPECT_EQ(focusedName(), QStringLiteral("login-password"));
    // A wrong password: once the answer is in, the password field has the focus again.
    type(QStringLiteral("wrong"));
    press(Qt::Key_Return);
    // The password field already had the focus when Return was pressed, so the error is awaited
    // first; the focus check alone could pass before the server has answered.
    ASSERT_TRUE(eventually([&] { return home->controller().error().has_value(); }));
    ASSERT_TRUE(eventually([&] { return focusedName() == QStringLiteral("login-password"); }));
    // With both filled in, Return in the e-mail field signs in.
    find<QLineEdit>("login-password")->setText(QStringLiteral("secret"));
    // The refusal left the focus on the password field, so it is moved back for Return to be
    // pressed in the e-mail field.
    find<QLineEdit>("login-email")->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return home->controller().signedIn(); }));

    // Back on the form after signing out, the e-mail is still there: the password field is next.
    QCoro::waitFor(home->controller().signOut());
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    EXPECT_EQ(focusedName(), QStringLiteral("login-password"));
}

TEST_F(SignInTest, ScreenReadersCanNameEveryControl) {
    terminal.server.stop(); // the error box with "Retry connection" shows too
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    ASSERT_TRUE(find<QWidget>("login-retry")->isVisible());
    EXPECT_EQ(test::unnamedControls(home.get()), QStringList());
    EXPECT_EQ(accessibleName(find<QLineEdit>("login-email")), QStringLiteral("Email address"));
    EXPECT_EQ(accessibleName(find<QLineEdit>("login-password")), QStringLiteral("Password"));

    auto* showSecret = home->findChild<QAction*>(QStringLiteral("login-show-secret"));
    // The line edit that holds the action is among its associated objects too. Skipping it leaves
    // the control that shows the action, whose name has to follow the toggle; an empty name means
    // that there is no such control.
    const auto toggleName = [&] {
        for (QObject* shown : showSecret->associatedObjects())
            if (shown != find<QLineEdit>("login-password"))
                return accessibleName(shown);
        return QString();
    };
    EXPECT_EQ(toggleName(), QStringLiteral("Show password"));
    showSecret->trigger();
    EXPECT_EQ(toggleName(), QStringLiteral("Hide password"));

    // The same field takes the PIN in this mode, so its accessible name must change with it, and
    // the check for unnamed controls is repeated.
    find<QPushButton>("login-pin-mode")->click();
    EXPECT_EQ(accessibleName(find<QLineEdit>("login-password")), QStringLiteral("Staff Quick PIN"));
    EXPECT_EQ(test::unnamedControls(home.get()), QStringList());
}

TEST_F(SignInTest, QuickPinSignInUsesThePinAction) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    find<QPushButton>("login-pin-mode")->click();
    fill(QStringLiteral("owner@sandbox.test"), QStringLiteral("4321"));
    // Reaching the signed-in state is the whole proof, since the account server takes this PIN
    // only with the action "pin".
    find<QPushButton>("login-submit")->click();
    ASSERT_TRUE(eventually([&] { return home->controller().signedIn(); }));
}

TEST_F(SignInTest, SwitchingModeEmptiesTheSecretButKeepsTheEmail) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    fill(QStringLiteral("owner@sandbox.test"), QStringLiteral("hunter2"));
    auto* mode = find<QPushButton>("login-pin-mode");
    EXPECT_EQ(mode->text(), QStringLiteral("Staff? Use Quick PIN"));
    mode->click();
    EXPECT_EQ(find<QLineEdit>("login-password")->text(), QString());
    EXPECT_EQ(find<QLineEdit>("login-email")->text(), QStringLiteral("owner@sandbox.test"));
    EXPECT_EQ(mode->text(), QStringLiteral("Use password instead"));
    EXPECT_EQ(find<QLineEdit>("login-password")->placeholderText(),
              QStringLiteral("Enter your 6–8 digit PIN"));
    // Filled again to show that the way back empties the field too: a PIN must not be left behind
    // as a password.
    find<QLineEdit>("login-password")->setText(QStringLiteral("1234"));
    mode->click();
    EXPECT_EQ(find<QLineEdit>("login-password")->text(), QString());
    EXPECT_EQ(find<QLineEdit>("login-password")->placeholderText(),
              QStringLiteral("Enter your password"));
}

TEST_F(SignInTest, ShowSecretTogglesEchoAndTooltip) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    auto* secret = find<QLineEdit>("login-password");
    auto* toggle = home->findChild<QAction*>(QStringLiteral("login-show-secret"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show password"));
    // Triggering the action stands in for a click on the control inside the field.
    toggle->trigger();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide password"));
}

// The three rows are a 401, a 503 and no answer at all. Only the 401 offers no retry, because
// sending the same password again would be refused again.
TEST_F(SignInTest, FailuresShowTheirTextAndOfferRetryOnlyWithoutAnAnswerOrForServerFaults) {
    struct Case {
        const char* name;
        // Applied once the form is up, so the start-up check still succeeds and the failure comes
        // from the sign-in alone.
        std::function<void(test::Terminal&)> breakServer;
        const char* text; // nullptr: any text
        bool retry;
    };
    const Case cases[] = {
        {"wrong password", [](test::Terminal&) {}, "Invalid email or password.", false},
        {"server fault",
         [](test::Terminal& t) {
             t.server.setHandler([](const RecordedRequest&) {
                 return ScriptedResponse::json(503, {{"error", "Service unavailable."}});
             });
         },
         "Service unavailable.", true},
        {"server gone", [](test::Terminal& t) { t.server.stop(); }, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeHome();
        // These two hide the fixture's members of the same name, giving each row an unbroken
        // server and empty stores. openHome would use the fixture's terminal, so the screen is
        // built by hand here.
        test::Terminal terminal;
        AccountServer account{terminal};
        home =
            std::make_unique<TovikHome>(terminal.openApi(), terminal.preferences, terminal.clock);
        home->show();
        ASSERT_TRUE(eventually([&] { return formShown(); }));
        c.breakServer(terminal);
        fill(QStringLiteral("owner@sandbox.test"), QStringLiteral("wrong"));
        find<QPushButton>("login-submit")->click();
        ASSERT_TRUE(eventually([&] { return !home->controller().signingIn(); }));
        ASSERT_TRUE(eventually([&] { return home->controller().error().has_value(); }));
        EXPECT_FALSE(home->controller().signedIn());
        if (c.text) {
            EXPECT_EQ(find<QLabel>("login-error-text")->text(), QString::fromLatin1(c.text));
        }
        EXPECT_TRUE(find<QWidget>("login-error")->isVisible());
        EXPECT_EQ(find<QPushButton>("login-retry")->isVisible(), c.retry);
        // The screen uses this round's terminal, so it has to be closed before the round ends and
        // the terminal is destroyed.
        closeHome();
    }
}

TEST_F(SignInTest, RestoreWithoutConnectionShowsRetryConnection) {
    // Stopped before the screen opens, so the start-up check itself fails and the error is there
    // without any attempt to sign in.
    terminal.server.stop();
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    EXPECT_EQ(home->controller().error().value_or(""), messages::couldNotConnect);
    auto* retry = find<QPushButton>("login-retry");
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(retry->isEnabled());
}

TEST_F(SignInTest, OfflineStartWithASavedSessionOpensTheWorkspace) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    fill(QStringLiteral("owner@sandbox.test"), QStringLiteral("secret"));
    find<QPushButton>("login-submit")->click();
    ASSERT_TRUE(eventually([&] { return home->controller().signedIn(); }));
    // Closes the screen without signing out. The session stays in the terminal's stores, where the
    // next screen finds it.
    closeHome();

    terminal.server.stop();
    openHome();
    // Waiting for the form would time out here, since a restored session leads straight to the
    // workspace.
    ASSERT_TRUE(eventually([&] { return !home->controller().restoring(); }));
    EXPECT_TRUE(home->controller().signedIn());
    ASSERT_NE(home->signedInPage(), nullptr);
    EXPECT_TRUE(home->signedInPage()->isVisible());
    auto* bar = home->findChild<SyncStatusBar*>(QStringLiteral("sync-status-bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Offline: sales are saved on this computer")))
        << bar->text().toStdString();
    // The failure stays recorded for when the form is shown again.
    EXPECT_TRUE(home->controller().offerRetry());
}

TEST_F(SignInTest, SignOutDuringARestoreEndsOnTheForm) {
    // Later session checks would report a signed-in user as well, until the logout request clears
    // the flag.
    account.signedIn = true;
    // The first session check is held back and answers "signed in" only after the sign-out.
    bool first = true;
    terminal.server.setHandler([&](const RecordedRequest& request) {
        // Only the first check is held. The logout sent meanwhile must reach the account server,
        // or the sign-out could not finish.
        if (first && request.method == "GET" && request.target == "/api/session") {
            first = false;
            return ScriptedResponse::json(200, test::signedInSession()).heldUntilRelease();
        }
        return account.answer(request);
    });
    const std::unique_ptr<OfflineFirstApi> api = terminal.openApi();
    SignInController controller(*api, terminal.preferences);
    // A QCoro task starts running when it is called, so the check is under way from here on. The
    // task is kept so that its end can be awaited after the sign-out.
    QCoro::Task<void> lateRestore = controller.restore();
    // Makes sure that the check has reached the server, so that the sign-out really overlaps it.
    ASSERT_TRUE(eventually([&] { return !terminal.server.requests().empty(); }));
    ASSERT_TRUE(controller.restoring());
    QCoro::waitFor(controller.signOut());
    ASSERT_FALSE(controller.restoring());
    ASSERT_FALSE(controller.signedIn());

    // The late answer says "signed in". It must be dropped without bringing the session back and
    // without leaving an error.
    terminal.server.release();
    QCoro::waitFor(std::move(lateRestore));
    EXPECT_FALSE(controller.signedIn());
    EXPECT_FALSE(controller.restoring());
    EXPECT_FALSE(controller.error());
    QCoro::waitFor(api->settle());
}

// The outlet the sync engine works in and the one the status strip's "Sync now" pushes: the
// outlet the user last chose, else (for the engine only) the session's first outlet.
TEST_F(SignInTest, OutletFunctionsOfTheSyncEngineAndTheStatusStrip) {
    struct Case {
        const char* what;
        Json outlets;
        // The remembered outlet is "o2" in each row that has one, while the session's user is
        // "u1". The row for "u2" therefore shows that another user's choice is ignored: the engine
        // falls back to "o1" and the strip has none.
        const char* rememberedFor; // the user whose outlet preference is set, if any
        std::optional<std::string> sync;
        std::optional<std::string> status;
    };
    const Json two = Json::parse(R"([{"id": "o1"}, {"id": "o2"}])");
    const Case cases[] = {
        {"remembered outlet", two, "u1", "o2", "o2"},
        {"another user's outlet", two, "u2", "o1", std::nullopt},
        {"first outlet", two, nullptr, "o1", std::nullopt},
        {"numeric id", Json::parse(R"([{"id": 7}])"), nullptr, "7", std::nullopt},
        {"no outlets", Json::array(), nullptr, std::nullopt, std::nullopt},
        {"first outlet not a record", Json::parse(R"(["o1", {"id": "o2"}])"), nullptr, std::nullopt,
         std::nullopt},
        {"outlets not a list", Json::parse(R"({"id": "o1"})"), nullptr, std::nullopt, std::nullopt},
    };
    const std::unique_ptr<OfflineFirstApi> api = terminal.openApi();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one terminal and one service object, so the choice remembered for the row
        // before has to be removed.
        terminal.preferences.values.clear();
        if (c.rememberedFor)
            terminal.preferences.setString(
                std::string(preference_keys::outletPrefix) + c.rememberedFor, "o2");
        const Json session = test::signedInSession("restaurant_admin", c.outlets);
        // The session is captured by value because the handler stays installed after this round's
        // variables are gone.
        terminal.server.setHandler([session](const RecordedRequest& request) {
            if (request.target == "/api/session")
                return ScriptedResponse::json(200, session);
            return ScriptedResponse::json(404, {{"error", "Not found."}});
        });
        SignInController controller(*api, terminal.preferences);
        // Even with a remembered outlet already stored there is no answer yet, as the user it
        // belongs to is not known before a restore.
        EXPECT_EQ(controller.syncOutlet(), std::nullopt) << "before any session";
        QCoro::waitFor(controller.restore());
        ASSERT_TRUE(controller.signedIn());
        EXPECT_EQ(controller.syncOutlet(), c.sync);
        EXPECT_EQ(controller.statusOutlet(), c.status);
        QCoro::waitFor(api->settle());
    }
}

// The strip's "Sync now" works in the outlet the user last chose; with none remembered it has
// only the outlets with waiting changes to push and pull, and here there are none.
TEST_F(SignInTest, SyncNowOfTheStatusStripPullsTheRememberedOutlet) {
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered);
        closeHome();
        // The round before left the server signed in, and the restore would then skip the form.
        account.signedIn = false;
        terminal.preferences.values.clear();
        if (remembered)
            terminal.preferences.setString(std::string(preference_keys::outletPrefix) + "u1", "o1");
        openHome();
        ASSERT_TRUE(eventually([&] { return formShown(); }));
        fill(QStringLiteral("owner@sandbox.test"), QStringLiteral("secret"));
        find<QPushButton>("login-submit")->click();
        ASSERT_TRUE(eventually([&] { return home->workspace() && !home->workspace()->loading(); }));
        QCoro::waitFor(home->api().settle());
        // Taken after the sign-in's own downloads have settled, so that only requests caused by
        // "Sync now" are looked at below.
        const auto before = terminal.server.requests().size();
        // A run is over when the status stops saying "syncing".
        int runsEnded = 0;
        QObject::connect(&home->api().sync().status(), &SyncStatusHolder::changed, home.get(),
                         [&runsEnded, syncing = false](const SyncStatus& status) mutable {
                             // Counts the change from syncing to not syncing. The states true,
                             // true, false add 0, 0 and 1, and an idle status arriving first adds
                             // nothing.
                             runsEnded += syncing && !status.syncing;
                             syncing = status.syncing;
                         });
        find<QToolButton>("sync-now")->click();
        ASSERT_TRUE(eventually([&] { return runsEnded == 1; }));
        std::vector<QByteArray> pulled;
        for (auto r = terminal.server.requests().begin() + before;
             r != terminal.server.requests().end(); ++r)
            if (r->target.startsWith("/api/restaurant"))
                pulled.push_back(r->header("X-Outlet-Id"));
        // Without a remembered outlet nothing may be pulled, although the session does have the
        // outlet "o1": the strip does not fall back to it.
        EXPECT_EQ(pulled, remembered ? std::vector<QByteArray>{"o1"} : std::vector<QByteArray>{});
    }
}

TEST_F(SignInTest, BackWithNoPageToReturnToLeavesTheWorkspaceForTheBackground) {
    openHome();
    ASSERT_TRUE(eventually([&] { return formShown(); }));
    fill(QStringLiteral("owner@sandbox.test"), QStringLiteral("secret"));
    find<QPushButton>("login-submit")->click();
    ASSERT_TRUE(eventually([&] { return home->workspace() && !home->workspace()->loading(); }));
    // Back would have a page to return to if the history held one, so the test first makes sure
    // that it is empty.
    ASSERT_TRUE(home->workspace()->history().empty());
    QTest::keySequence(home.get(), QKeySequence(QKeySequence::Back));
    // Awaited because a window system may apply the new state later. The session must survive:
    // Back puts the window away but signs nobody out.
    EXPECT_TRUE(eventually([&] { return home->window()->isMinimized(); }));
    EXPECT_TRUE(home->controller().signedIn());
}

TEST_F(SignInTest, NotReadyMessageAppearsOnlyOnTheForm) {
    struct Case {
        bool active;
        bool workspace;
    };
    // Both rounds set needsSetup, so both record the message. An active user still gets the
    // workspace, where the error box stays hidden; an inactive one stays on the form and sees it.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.active);
        closeHome();
        Json session = test::signedInSession();
        session["user"]["active"] = c.active;
        session["needsSetup"] = true;
        terminal.server.setHandler(
            [session](const RecordedRequest&) { return ScriptedResponse::json(200, session); });
        openHome();
        // The wait is for the end of the restore, since the form never appears in the round with
        // an active user.
        ASSERT_TRUE(eventually([&] { return !home->controller().restoring(); }));
        EXPECT_EQ(home->controller().signedIn(), c.workspace);
        EXPECT_EQ(home->controller().error().value_or(""),
                  "This workspace is not ready. Please contact your administrator.");
        EXPECT_EQ(find<QWidget>("login-error")->isVisible(), !c.workspace);
    }
}

} // namespace
} // namespace brovana
