/*
 * Checks how the state of the outbox reaches the user, first as the text and colour of the status
 * strip, then through the dialog that lists changes needing attention. The text test calls a
 * function on plain values, while the others use a real local database with one queued order.
 * QueuedChange puts that order in the outbox and RejectedChange marks it as refused on top of
 * that. The database is changed directly, so the counts must be refreshed before a strip can show
 * them.
 */
#include "accessibility_audit.h"
#include "offline/local_database.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "sync/offline_first_api.h"
#include "sync/sync_engine.h"
#include "ui/theme.h"
#include "workspace_view/rejected_changes_dialog.h"
#include "workspace_view/sync_status_bar.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;

// Built from local time, so the expected "14:07" holds in whichever time zone the test runs.
Instant localTime(int hour, int minute) {
    return fromEpochMillis(QDateTime(QDate(2026, 12, 3), QTime(hour, minute)).toMSecsSinceEpoch());
}

// The text and the colour are decided separately: refused changes alter only the colour, and
// waiting changes take the place of the time of the last synchronisation.
TEST(SyncStatusText, JoinsThePartsOfTheStatus) {
    struct Case {
        SyncStatus status;
        bool offlineSession;
        const char* text;
        QColor background;
    };
    // Orange stands for offline, green for nothing to do and amber for changes that need review.
    const QColor orange(0xFF, 0xF2, 0xEB), green(0xEE, 0xF8, 0xF0), amber(0xFF, 0xF8, 0xE1);
    // In each status the third value is the number of changes waiting and the fourth the number
    // refused. So 2 waiting while offline gives "2 changes waiting to sync", and 2 refused while
    // online keeps "Online · synced 09:05" but turns it amber.
    const Case cases[] = {
        {SyncStatus{}, false, "Connecting…", green},
        {SyncStatus{false, false, 2, 0, localTime(9, 5), "Server unreachable"}, false,
         "Offline: sales are saved on this computer · 2 changes waiting to sync · Server "
         "unreachable",
         orange},
        {SyncStatus{true, false, 0, 0, localTime(14, 7), ""}, false, "Online · synced 14:07",
         green},
        {SyncStatus{true, false, 1, 0, localTime(14, 7), ""}, false,
         "Online · 1 change waiting to sync", green},
        {SyncStatus{true, false, 0, 2, localTime(9, 5), ""}, false, "Online · synced 09:05", amber},
        // Signed in offline: offline even after a request succeeded.
        {SyncStatus{true, false, 0, 0, localTime(14, 7), ""}, true,
         "Offline: sales are saved on this computer", orange},
    };
    for (const Case& c : cases) {
        const SyncStatusText shown = SyncStatusBar::describe(c.status, c.offlineSession);
        // The expected texts contain "…" and "·", so they are decoded as UTF-8.
        EXPECT_EQ(shown.text, QString::fromUtf8(c.text));
        EXPECT_EQ(shown.background, c.background) << c.text;
    }
}

// A terminal whose outbox holds one order taken offline.
class QueuedChange : public ::testing::Test {
protected:
    void SetUp() override {
        terminal.server.setHandler([](const test::RecordedRequest&) {
            return test::ScriptedResponse::json(200, test::anonymousSession());
        });
        api = terminal.openApi();
        // waitFor runs the event loop until the task is done, so the entry is stored before the
        // next line reads it.
        QCoro::waitFor(api->database().enqueue("order.create", Json{{"draft", Json::object()}},
                                               "key-1", std::string("OFF-0001-1"), "o1",
                                               "2026-12-03T09:00:00.000Z"));
        // The outbox is read back to learn the sequence number the database gave the entry.
        const auto pending = QCoro::waitFor(api->database().outbox(std::nullopt));
        ASSERT_EQ(pending.size(), 1u);
        seq = pending.front().seq;
    }

    // Runs after each test, including the one that has already closed the database itself.
    void TearDown() override { api->close(); }

    // Counts the outbox again and marks the terminal online, as a synchronisation leaves them.
    void refreshed() {
        // The entries were written straight to the database, so the engine's counts are out of
        // date until they are taken again.
        QCoro::waitFor(api->sync().refreshCounts());
        // Without this the strip would show the offline state, whose orange would hide the amber
        // and green the tests look for.
        api->sync().markOnline(true);
    }

    test::Terminal terminal;
    std::unique_ptr<OfflineFirstApi> api;
    // Identifies the queued entry both in database calls and in the object names of its widgets.
    std::int64_t seq = 0;
};

// ... which the server refused.
class RejectedChange : public QueuedChange {
protected:
    void SetUp() override {
        // Must come first: it opens the terminal's API and finds the sequence number used on the
        // next line.
        QueuedChange::SetUp();
        QCoro::waitFor(api->database().markRejected(seq, "Item is sold out."));
        refreshed();
    }
};

TEST_F(RejectedChange, DismissingTheLastRejectedChangeTurnsTheStripGreen) {
    // The callback returns the same "o1" the order was queued with, so the strip counts that
    // order.
    SyncStatusBar bar(*api, [] { return std::optional<std::string>("o1"); });
    ui::applyTheme(&bar);
    bar.resize(900, 40);
    bar.show();
    auto* review = bar.findChild<QPushButton*>(QStringLiteral("sync-review-rejected"));
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->isVisible());
    EXPECT_EQ(review->text(), QStringLiteral("1 need review"));
    // One refused change is enough for amber, although the terminal is online.
    EXPECT_EQ(bar.background(), QColor(0xFF, 0xF8, 0xE1));
    EXPECT_EQ(test::unnamedControls(&bar), QStringList());

    review->click();
    auto* dialog = bar.findChild<RejectedChangesDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The dialog reads its entries from the database asynchronously, so it can be open and still
    // empty.
    ASSERT_TRUE(eventually([&] { return dialog->entries().size() == 1; }));
    QCoreApplication::processEvents();
    test::saveScreenshot(dialog, QStringLiteral("rejected-changes"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Changes the server did not accept"));
    EXPECT_EQ(test::unnamedControls(dialog), QStringList());
    auto* dismiss = dialog->findChild<QPushButton*>(QStringLiteral("rejected-dismiss-%1").arg(seq));
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    ASSERT_TRUE(eventually([&] { return dialog->entries().empty(); }));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("rejected-none")), nullptr);
    // The strip learns of the dismissal through refreshed counts, so the button disappears a
    // little after the dialog's list is empty.
    ASSERT_TRUE(eventually([&] { return !review->isVisible(); }));
    EXPECT_EQ(bar.background(), QColor(0xEE, 0xF8, 0xF0));
}

TEST_F(RejectedChange, ADismissThatFailsSaysWhy) {
    // Declared in the test body, so the dialog is destroyed before TearDown closes the API it
    // refers to.
    RejectedChangesDialog dialog(*api);
    dialog.show();
    ASSERT_TRUE(eventually([&] { return dialog.entries().size() == 1; }));
    // The entries are already loaded, so closing the database now lets the list stay up while the
    // dismissal itself fails.
    api->database().close();
    dialog.findChild<QPushButton*>(QStringLiteral("rejected-dismiss-%1").arg(seq))->click();
    QLabel* notice = nullptr;
    ASSERT_TRUE(eventually([&] {
        notice = dialog.findChild<QLabel*>(QStringLiteral("transient-notice"));
        return notice != nullptr;
    }));
    EXPECT_EQ(notice->text(), QStringLiteral("The local database is closed."));
    // The entry may leave the list only once the database has dropped it, so after a failure it is
    // still there.
    EXPECT_EQ(dialog.entries().size(), 1u);
}

// An entry the server keeps failing waits in the outbox; it is shown for review with its last
// error, and it cannot be dismissed: it is still being sent.
TEST_F(QueuedChange, EntryTheServerKeepsFailingIsShownForReview) {
    // Records exactly as many failed attempts as the engine needs to treat an entry as stalled. No
    // single failure marks it as refused.
    for (int attempt = 0; attempt < SyncEngine::stalledAfter; ++attempt)
        QCoro::waitFor(api->database().markAttempt(seq, "Internal error."));
    // Comes after the last attempt, because the count is taken from the attempts stored so far.
    refreshed();

    SyncStatusBar bar(*api, [] { return std::optional<std::string>("o1"); });
    ui::applyTheme(&bar);
    bar.resize(900, 40);
    bar.show();
    auto* review = bar.findChild<QPushButton*>(QStringLiteral("sync-review-rejected"));
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->isVisible());
    // A stalled entry is counted under the same button as a refused one, though the dialog keeps
    // the two in separate lists.
    EXPECT_EQ(review->text(), QStringLiteral("1 need review"));
    EXPECT_EQ(bar.background(), QColor(0xFF, 0xF8, 0xE1));

    review->click();
    auto* dialog = bar.findChild<RejectedChangesDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(eventually([&] { return dialog->stalled().size() == 1; }));
    QCoreApplication::processEvents();
    test::saveScreenshot(dialog, QStringLiteral("stalled-changes"));
    // The search is limited to this entry's own widget, so buttons elsewhere in the dialog do not
    // affect the check at the end.
    auto* item = dialog->findChild<QWidget*>(QStringLiteral("stalled-entry-%1").arg(seq));
    ASSERT_NE(item, nullptr);
    QStringList texts;
    for (const QLabel* label : item->findChildren<QLabel*>())
        texts << label->text();
    // The labels are joined first, so the error is found even when it is only part of a longer
    // text.
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("Internal error.")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(item->findChildren<QPushButton*>().isEmpty());
}

} // namespace
} // namespace brovana
