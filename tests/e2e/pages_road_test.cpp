// The road of the company pages against a real sandbox, as a person would take it: the screen is
// shown, buttons are clicked and forms are typed into.
#include "core/records.h"
#include "sandbox_process.h"
#include "support/fake_platform.h"
#include "support/task_outcome.h"
#include "sync/offline_first_api.h"
#include "test_computer.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/workspace_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// Keeps the event loop running while it polls the condition, for at most 20 seconds, and returns
// whether it came true. Callers assert on the result, since a timeout does not fail the test by
// itself.
bool eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 20000);
}

// Empty when the variable is not set, which turns all screenshots off.
QString screenshotFolder() {
    return qEnvironmentVariable("BROVANA_TEST_OUTPUT");
}

// The window, and the dialog open over it if any, as <name>.png and <name>-dialog.png.
void screenshot(QWidget* widget, const QString& name) {
    if (screenshotFolder().isEmpty())
        return;
    QDir().mkpath(screenshotFolder());
    // Gives pending layout and paint events time to run, so the picture shows the state the test
    // has just reached.
    QTest::qWait(150);
    QWidget* window = widget->window();
    window->grab().save(QDir(screenshotFolder()).filePath(name + ".png"));
    // Dialogs are found as children of the window, hidden ones included, so visibility is checked.
    // Two visible dialogs would share one file name and the later one would be kept.
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible())
            dialog->grab().save(QDir(screenshotFolder()).filePath(name + "-dialog.png"));
}

// A file that cannot be opened reads as empty bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A signed-in terminal against the sandbox with the workspace screen of one user.
class PagesRoad : public ::testing::Test {
protected:
    // The sandbox is started once for all tests of this fixture, so what one test changes on the
    // server is still there for the next. The terminal, in contrast, is new for each test.
    static void SetUpTestSuite() {
        s_data = std::make_unique<QTemporaryDir>();
        s_sandbox = std::make_unique<SandboxProcess>(s_data->path());
        ASSERT_TRUE(s_sandbox->start(true));
    }
    static void TearDownTestSuite() {
        // The process object goes first, because the folder it was given is deleted with s_data.
        s_sandbox.reset();
        s_data.reset();
    }

    // Builds the screen from the bottom up: api, session, workspace, view, then the first load. It
    // returns void because the ASSERT macros leave a function with a plain return. On success the
    // start page is loaded without an error, so tests can look for its widgets at once.
    void signIn(const std::string& email, const std::string& password,
                const std::string& startPage) {
        api = computer.openTerminal(s_sandbox->origin().toStdString());
        const Json session = signInSettled(*api, email, password);
        ASSERT_EQ(atPath(session, "user.active"), true);
        // The workspace is given references and pointers into api and computer, such as the
        // mutation queue and the folders, so both must outlive it.
        workspace = std::make_unique<NativeWorkspace>(WorkspaceServices{
            .api = *api,
            .session = std::make_shared<Json>(session),
            .preferences = computer.preferences,
            .clock = computer.clock,
            .configuration =
                [] {
                    return readWorkspaceConfiguration(
                        QStringLiteral(":/assets/workspace_config.json"));
                },
            .mutations = &api->mutationQueue(),
            .random = &api->random(),
            .startPage = startPage,
            .folders = &computer.folders,
        });
        view = std::make_unique<WorkspaceView>(
            *workspace, [] {}, s_sandbox->origin());
        ui::applyTheme(view.get());
        view->resize(1280, 820);
        view->show();
        // Started only once the view is shown, so the view is already there when the first page
        // arrives. The page and error checks wait until loading is over.
        workspace->start();
        ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
        ASSERT_EQ(workspace->page()->id, startPage);
        ASSERT_EQ(workspace->error(), "");
    }

    // Takes things down in the reverse order of signIn: the view uses the workspace, and the
    // workspace uses the api. The api is null if a test never signed in, hence the check. Settling
    // comes before closing.
    void TearDown() override {
        view.reset();
        workspace.reset();
        if (api) {
            run(api->settle());
            api->close();
        }
    }

    // Looks through the whole window, dialogs that belong to it included, and returns null when
    // nothing has that name and type. Widgets given to deleteLater stay in the tree until their
    // delete event is handled, so those events are delivered first; otherwise a widget on its way
    // out could be found in place of its successor.
    template <typename T = QWidget> T* find(const QString& name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->window()->findChild<T*>(name);
    }

    // The open record form's dialog, once it shows.
    QDialog* form() const {
        QDialog* dialog = nullptr;
        // The result of the wait is not used: after a timeout the last lookup is returned, null if
        // there is no such dialog, so callers check the pointer.
        eventually([&] {
            dialog = find<QDialog>(QStringLiteral("record-form-dialog"));
            return dialog && dialog->isVisible();
        });
        return dialog;
    }

    // Clears the field first, so the text replaces what was there, and sends real key events so
    // the field reacts as it does to a person typing. Only single-line fields are found.
    void type(QWidget* in, const QString& name, const QString& text) {
        auto* field = in->findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->clear();
        QTest::keyClicks(field, text);
    }

    void click(QWidget* in, const QString& name) {
        auto* button = in->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // Clicking a disabled button does nothing in Qt, so without this check the mistake would
        // only surface later as a timeout.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }

    // Navigates through the pages the workspace offers this user. An id that is not among them
    // starts no navigation, and the last assertion reports it unless that page was open already.
    void goTo(const std::string& id) {
        for (const NativePage& page : workspace->pages())
            if (page.id == id)
                workspace->navigate(page);
        ASSERT_TRUE(eventually([&] { return !workspace->loading() && !workspace->busy(); }));
        ASSERT_EQ(workspace->page()->id, id);
    }

    static inline std::unique_ptr<QTemporaryDir> s_data;
    static inline std::unique_ptr<SandboxProcess> s_sandbox;

    // Members are destroyed from last to first, so the view goes before the workspace, the
    // workspace before the api, and the computer last. Keep this order when adding one.
    TestComputer computer;
    std::unique_ptr<OfflineFirstApi> api;
    std::unique_ptr<NativeWorkspace> workspace;
    std::unique_ptr<WorkspaceView> view;
};

// The saved file is used twice: its path is typed into the restore form, and its contents give the
// numbers the confirmation must show. The restore is first refused and then accepted in the same
// dialog.
TEST_F(PagesRoad, TheAdministratorSavesABackupAndRestoresItWithTheTypedConfirmation) {
    signIn("admin@sandbox.test", "admin-pass-1", "backup");
    screenshot(view.get(), "road-backup-page");

    click(view.get(), "backup-save");
    QLabel* savedPath = nullptr;
    // The label is looked up again on every poll and the pointer is kept for the lines after the
    // wait.
    ASSERT_TRUE(eventually([&] {
        savedPath = find<QLabel>(QStringLiteral("backup-saved-dialog-path"));
        return savedPath && savedPath->isVisible();
    }));
    // Copied before the dialog is closed, because the label may go away with it.
    const QString backup = savedPath->text();
    EXPECT_TRUE(backup.startsWith(
        QDir::toNativeSeparators(computer.folders.documents() + "/Brovana-backup-")));
    const Json saved = Json::parse(readFile(backup).toStdString(), nullptr, false);
    ASSERT_EQ(saved["version"], 1);
    // Counted from the file itself. With 2 outlets and 7 accounts in it, the title must read
    // "Replace 2 outlets and 7 accounts?".
    const std::size_t outlets = records(saved["outlets"]).size();
    const std::size_t accounts = records(saved["users"]).size();
    screenshot(view.get(), "road-backup-saved");
    click(view.get(), "backup-saved-dialog-done");

    click(view.get(), "backup-restore");
    QDialog* select = form();
    ASSERT_NE(select, nullptr);
    type(select, "path", backup);
    screenshot(view.get(), "road-restore-select");
    click(select, "record-form-submit");

    QDialog* confirm = nullptr;
    // Both steps use the same dialog name, so the first form may still be the one found. The wait
    // ends only at a different dialog that has a confirm field.
    ASSERT_TRUE(eventually([&] {
        confirm = form();
        return confirm && confirm != select && confirm->findChild<QLineEdit*>("confirm");
    }));
    EXPECT_EQ(confirm->findChild<QLabel*>("record-form-title")->text(),
              QStringLiteral("Replace %1 outlets and %2 accounts?").arg(outlets).arg(accounts));
    // The right word in lower case: the comparison is case-sensitive, and a refusal shows the
    // error and keeps the dialog open.
    type(confirm, "confirm", "restore");
    click(confirm, "record-form-submit");
    auto* error = confirm->findChild<QLabel*>("record-form-error");
    ASSERT_TRUE(eventually([&] { return error->isVisible() && !error->text().isEmpty(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Type RESTORE to confirm."));
    EXPECT_TRUE(confirm->isVisible());
    screenshot(view.get(), "road-restore-refused");
    // The copy of the current data belongs to an accepted restore, so a refused one must leave
    // none behind.
    EXPECT_TRUE(
        QDir(computer.folders.documents()).entryList({"Brovana-before-restore-*"}).isEmpty());

    type(confirm, "confirm", "RESTORE");
    click(confirm, "record-form-submit");
    QLabel* copyPath = nullptr;
    ASSERT_TRUE(eventually([&] {
        copyPath = find<QLabel>(QStringLiteral("backup-restored-dialog-path"));
        return copyPath && copyPath->isVisible();
    }));
    // The accepted restore makes exactly one copy, and the dialog must name that very file.
    const QStringList copies =
        QDir(computer.folders.documents()).entryList({"Brovana-before-restore-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copyPath->text(),
              QDir::toNativeSeparators(computer.folders.documents() + "/" + copies[0]));
    // The copy has to be a readable backup with the same version as a saved one.
    EXPECT_EQ(Json::parse(readFile(copyPath->text()).toStdString(), nullptr, false)["version"], 1);
    screenshot(view.get(), "road-backup-restored");
    click(view.get(), "backup-restored-dialog-done");
    EXPECT_FALSE(workspace->busy());
    // The narrow width is only photographed, not checked.
    view->resize(400, 820);
    screenshot(view.get(), "road-backup-400");
}

// Goes from no connection to a connected one and back, so the server ends in the state in which
// the test found it, as far as the status label shows.
TEST_F(PagesRoad, TheAdministratorConnectsAndDisconnectsTheAiProvider) {
    signIn("admin@sandbox.test", "admin-pass-1", "connections");
    auto* status = find<QLabel>(QStringLiteral("connection-ai-status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("No personal connection saved"));

    click(view.get(), "connection-ai-save");
    QDialog* configure = form();
    ASSERT_NE(configure, nullptr);
    EXPECT_EQ(configure->findChild<QComboBox*>("provider")->currentText(),
              QStringLiteral("gemini"));
    EXPECT_EQ(configure->findChild<QLineEdit*>("model")->text(),
              QStringLiteral("gemini-flash-lite-latest"));
    // The key must be masked while it is typed.
    EXPECT_EQ(configure->findChild<QLineEdit*>("key")->echoMode(), QLineEdit::Password);
    // Without a key the form refuses before anything is sent.
    click(configure, "record-form-submit");
    // Lets pending events run, so a form that was wrongly closing would have the chance to do so
    // before the visibility check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(configure->isVisible());
    const QString key = QStringLiteral("AIza-road-test-7731");
    type(configure, "key", key);
    screenshot(view.get(), "road-connections-form");
    click(configure, "record-form-submit");
    // The label is fetched anew each time, because the page may rebuild its widgets after the save
    // and leave the old pointer dangling.
    ASSERT_TRUE(eventually([&] {
        status = find<QLabel>(QStringLiteral("connection-ai-status"));
        return status && status->text() == QStringLiteral("Connected");
    }));
    // The saved form closes before anything else on the screen can be clicked.
    const QPointer<QDialog> saved(configure);
    // A QPointer becomes null when the dialog is deleted, so either outcome, deleted or just
    // hidden, can be checked without touching freed memory.
    ASSERT_TRUE(eventually([&] { return !saved || !saved->isVisible(); }));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("connection-ai-disconnect"))->isVisible());
    screenshot(view.get(), "road-connections-connected");

    // The key went to the server and nowhere else on this computer.
    QDirIterator files(computer.folders.root(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    // Goes through every file under the computer's root, hidden ones and subfolders included, and
    // looks for the key as UTF-8 bytes.
    while (files.hasNext()) {
        const QString file = files.next();
        EXPECT_FALSE(readFile(file).contains(key.toUtf8())) << file.toStdString();
    }
    // The key must not come back in the data the page holds in memory either.
    EXPECT_EQ(workspace->pageData().dump().find(key.toStdString()), std::string::npos);

    click(view.get(), "connection-ai-disconnect");
    QDialog* disconnect = form();
    ASSERT_NE(disconnect, nullptr);
    // The same form dialog serves as the confirmation, told apart here by its button text.
    EXPECT_EQ(disconnect->findChild<QPushButton*>("record-form-submit")->text(),
              QStringLiteral("Disconnect"));
    screenshot(view.get(), "road-connections-disconnect");
    click(disconnect, "record-form-submit");
    ASSERT_TRUE(eventually([&] {
        status = find<QLabel>(QStringLiteral("connection-ai-status"));
        return status && status->text() == QStringLiteral("No personal connection saved");
    }));
    // The button stays in the page and is hidden, so it is still found and only its visibility
    // changes.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("connection-ai-disconnect"))->isVisible());
    screenshot(view.get(), "road-connections-page");
    view->resize(400, 820);
    screenshot(view.get(), "road-connections-400");
}

TEST_F(PagesRoad, TheOwnerAsksTheAssistantAndReadsTheDashboard) {
    signIn("owner@sandbox.test", "owner-pass-1", "overview");
    screenshot(view.get(), "road-dashboard-1280");
    // The width is reduced for one picture and put back, so the assistant page below opens at the
    // wide size.
    view->resize(400, 860);
    QCoreApplication::processEvents();
    screenshot(view.get(), "road-dashboard-400");
    view->resize(1280, 820);

    goTo("assistant");
    auto* question = find<QPlainTextEdit>(QStringLiteral("prompt-input"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->accessibleName(), QStringLiteral("Question"));
    QTest::keyClicks(question, QStringLiteral("Which items should I reorder?"));
    click(view.get(), "prompt-submit");
    auto* answer = find<QLabel>(QStringLiteral("prompt-answer"));
    // The answer label exists before there is an answer, so the wait needs both visibility and
    // text.
    ASSERT_TRUE(eventually([&] { return answer->isVisible() && !answer->text().isEmpty(); }));
    // Only the start is compared: it must repeat the question exactly as typed, while the rest
    // depends on the outlet's data.
    EXPECT_TRUE(answer->text().startsWith(
        QStringLiteral("You asked: \"Which items should I reorder?\". This outlet has ")))
        << answer->text().toStdString();
    EXPECT_EQ(find<QPushButton>(QStringLiteral("prompt-submit"))->text(),
              QStringLiteral("Ask assistant"));
    screenshot(view.get(), "road-assistant");
    view->resize(400, 820);
    screenshot(view.get(), "road-assistant-400");
}

TEST_F(PagesRoad, ThePlatformTeamSearchesRestaurantListings) {
    signIn("sales@sandbox.test", "sales-pass-1", "platform/discovery");
    // Typed in lower case with two spaces before and one after; the search must still find its 3
    // listings.
    QTest::keyClicks(find<QPlainTextEdit>(QStringLiteral("prompt-input")),
                     QStringLiteral("  bengaluru "));
    click(view.get(), "prompt-submit");
    auto* answer = find<QLabel>(QStringLiteral("prompt-answer"));
    ASSERT_TRUE(eventually([&] { return answer->isVisible() && !answer->text().isEmpty(); }));
    EXPECT_EQ(answer->text(), QStringLiteral("3 listings found."));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("discovery-listings"))->isVisible());
    screenshot(view.get(), "road-discovery");
}

} // namespace
} // namespace brovana::test
