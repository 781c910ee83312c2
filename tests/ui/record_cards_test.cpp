/*
 * Tests that a list of record cards is built in batches of 50 as the reader nears its end, and not
 * for all rows at once. The fixture puts the cards in a scroll area; a test sets rows, scrolls or
 * moves the focus, lets the event loop run and then reads the cards back from the widget tree.
 * Cards come and go through posted events, so they must not be counted before settle() has run;
 * made() and scrollToEnd() call it themselves. A card's accessible name is its invoice ID, which
 * tells the row it shows.
 */
#include "core/money.h"
#include "core/records.h"
#include "records/record_cards.h"
#include "screenshots.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana {
namespace {

const MoneyFormat rupees = [](const Json& v) { return formatMoney("INR", number(v)); };
const std::vector<std::string> columns = {"invoiceId", "customerName", "status", "total"};

// count orders titled <prefix>-1, <prefix>-2, ...
std::shared_ptr<const RowList> orders(int count, const std::string& prefix = "INV") {
    // Numbering from 1 makes every third order New: INV-3, INV-6 and so on. The status filter
    // further down relies on this.
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"invoiceId", prefix + "-" + std::to_string(i)},
                        {"customerName", "Guest " + std::to_string(i % 40)},
                        {"status", i % 3 ? "Paid" : "New"},
                        {"total", 120.5 + i}});
    return std::make_shared<const RowList>(RowList::owning(std::move(list)));
}

// Rows count from 0 and titles from 1, so row 49 is INV-50, the last card of the first batch.
QString titleOf(int row, const std::string& prefix = "INV") {
    return QString::fromStdString(prefix + "-" + std::to_string(row + 1));
}

// Record cards in the scrolling body of a 400 × 800 window, as the workspace screen's narrow
// layout shows them.
class RecordCardsTest : public ::testing::Test {
protected:
    // The widgets start without parents. setWidget() and the layouts make them descendants of the
    // window, which deletes them together with the fixture.
    RecordCardsTest() {
        ui::applyTheme(&window);
        window.setProperty("surface", QStringLiteral("page"));
        auto* body = new QWidget;
        bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(16, 16, 16, 16);
        search->setAccessibleName(QStringLiteral("Search records"));
        bodyLayout->addWidget(search);
        bodyLayout->addWidget(cards);
        // The stretch takes the spare height, so a short list stays at the top.
        bodyLayout->addStretch();
        scroll->setWidgetResizable(true);
        scroll->setWidget(body);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        window.resize(400, 800);
        window.show();
        window.activateWindow();
    }

    // Lets shown cards, layouts and looks ahead settle, as the event loop would between two
    // things a person does.
    static void settle() {
        // processEvents() does not deliver deferred deletes, so without the second call replaced
        // cards would still be found as children. One round is not enough, because a layout pass
        // can lead to more cards, which post events of their own.
        for (int round = 0; round < 8; ++round) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::vector<RecordCard*> made() const {
        settle();
        std::vector<RecordCard*> list;
        // Direct children only, in the order they were added, which the tests take as the order of
        // the rows.
        for (auto* card : cards->findChildren<RecordCard*>(QString(), Qt::FindDirectChildrenOnly))
            list.push_back(card);
        return list;
    }

    QStringList titles() const {
        QStringList list;
        for (auto* card : made())
            list << card->accessibleName();
        return list;
    }

    void scrollToEnd() {
        // The first settle() brings the scroll range up to date with the cards made so far, the
        // second lets the move to the end make the next batch. The bar keeps its value while the
        // range grows, so one call adds one batch of 50 and not several.
        settle();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
    }

    QWidget window;
    QScrollArea* scroll = new QScrollArea;
    QVBoxLayout* bodyLayout = nullptr;
    QLineEdit* search = new QLineEdit;
    RecordCards* cards = new RecordCards(rupees);
};

TEST_F(RecordCardsTest, MakesOnlyTheFirstBatch) {
    struct Case {
        int rows;
        std::size_t cards;
        const char* description;
    };
    // The cases lie on either side of the batch size: 50 rows fit in one batch, while 51 leave one
    // row without a card.
    const Case cases[] = {{0, 0, "Showing 0 of 0 records"},
                          {1, 1, "Showing 1 of 1 records"},
                          {50, 50, "Showing 50 of 50 records"},
                          {51, 50, "Showing 50 of 51 records"},
                          {10'000, 50, "Showing 50 of 10,000 records"}};
    for (const Case& c : cases) {
        cards->setRows(orders(c.rows), columns);
        const QStringList shown = titles();
        EXPECT_EQ(std::size_t(shown.size()), c.cards) << c.rows;
        EXPECT_EQ(cards->cardCount(), c.cards) << c.rows;
        EXPECT_EQ(cards->accessibleDescription(), QString::fromLatin1(c.description));
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown.front(), titleOf(0));
            EXPECT_EQ(shown.back(), titleOf(int(c.cards) - 1));
        }
    }
    test::saveScreenshot(&window, QStringLiteral("record-cards-first-batch"));
}

TEST_F(RecordCardsTest, ScrollingNearTheEndMakesTheNextBatch) {
    cards->setRows(orders(10'000), columns);
    settle();
    // Half-way down the first batch the rest is still more than a screen away.
    auto* bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(made().size(), 50u);

    scrollToEnd();
    const QStringList shown = titles();
    // Stops the test when cards are missing, since the loop reads up to index 99. Rows 49 and 50
    // meet where the batches join, so a skipped or repeated row would show there.
    ASSERT_EQ(shown.size(), 100);
    for (int row : {49, 50, 99})
        EXPECT_EQ(shown[row], titleOf(row));
    EXPECT_EQ(cards->accessibleDescription(), QStringLiteral("Showing 100 of 10,000 records"));
    scrollToEnd();
    EXPECT_EQ(made().size(), 150u);

    // A list that ends within the next batch makes its last cards and then no more.
    cards->setRows(orders(60), columns);
    // The first call makes the remaining 60 - 50 = 10 cards, the second finds nothing left to
    // make.
    scrollToEnd();
    scrollToEnd();
    EXPECT_EQ(titles().back(), titleOf(59));
    EXPECT_EQ(cards->accessibleDescription(), QStringLiteral("Showing 60 of 60 records"));
}

TEST_F(RecordCardsTest, ATallViewFillsItselfAndAScreenMore) {
    window.resize(400, 6000);
    cards->setRows(orders(10'000), columns);
    const std::vector<RecordCard*> list = made();
    ASSERT_GT(list.size(), 50u);
    EXPECT_LT(list.size(), 10'000u);
    // Batches follow one another until the cards end more than a screen below the visible part.
    const int end = cards->mapTo(scroll->viewport(), QPoint(0, cards->height())).y();
    // The end is measured from the top of the viewport: one height is the visible part, the second
    // is the screen kept ready below it.
    EXPECT_GT(end, 2 * scroll->viewport()->height());
}

TEST_F(RecordCardsTest, TabFromTheLastCardReachesTheNextRow) {
    cards->setRows(orders(10'000), columns);
    // Focus events are delivered only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<RecordCard*> list = made();
    ASSERT_EQ(list.size(), 50u);
    // A button made after the first batch comes after the list, not inside it.
    bodyLayout->addWidget(new QPushButton(QStringLiteral("After the list")));
    list.back()->setFocus(Qt::TabFocusReason);
    settle();
    // Focusing the last card has already made the next batch. If that waited for the Tab key, Tab
    // would leave the list for the button.
    EXPECT_EQ(made().size(), 100u);

    QTest::keyClick(list.back(), Qt::Key_Tab);
    settle();
    auto* next = qobject_cast<RecordCard*>(window.focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->accessibleName(), titleOf(50));
    // The scroll area brings the focused card into view.
    EXPECT_FALSE(next->visibleRegion().isEmpty());

    QTest::keyClick(next, Qt::Key_Backtab);
    EXPECT_EQ(window.focusWidget(), list.back());
}

TEST_F(RecordCardsTest, FocusOnAReplacedCardMovesToTheFirstNewCard) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    cards->setRows(orders(10'000), columns);
    made()[49]->setFocus(Qt::TabFocusReason);
    // Focus on row 49 brought in the second batch, so the replacement below has to drop 100 cards
    // and begin again with 50.
    ASSERT_EQ(made().size(), 100u);

    cards->setRows(orders(10'000, "BILL"), columns);
    const std::vector<RecordCard*> list = made();
    EXPECT_EQ(list.size(), 50u);
    EXPECT_EQ(titles().back(), titleOf(49, "BILL"));
    EXPECT_EQ(window.focusWidget(), list.front());

    // Focus elsewhere stays there.
    search->setFocus(Qt::TabFocusReason);
    cards->setRows(orders(10'000), columns);
    EXPECT_EQ(made().size(), 50u);
    EXPECT_EQ(window.focusWidget(), search);
}

TEST_F(RecordCardsTest, NewRowsStartAgainAtTheFirstBatch) {
    const auto first = orders(10'000);
    cards->setRows(first, columns);
    scrollToEnd();
    ASSERT_EQ(made().size(), 100u);
    const RecordCard* kept = made().back();

    // The same records again (a rebuild over unchanged data) keep the cards made so far.
    cards->setRows(std::make_shared<const RowList>(first->kept([](const Json&) { return true; })),
                   columns);
    ASSERT_EQ(made().size(), 100u);
    // The same pointer shows that the card itself was kept, not rebuilt with an equal title.
    EXPECT_EQ(made().back(), kept);

    struct Case {
        const char* name;
        std::shared_ptr<const RowList> rows;
        std::vector<std::string> columns;
        QString firstTitle;
        std::size_t cards;
    };
    // The New orders begin with INV-3, so the filtered list starts at titleOf(2); its 3,333 rows
    // still fill a batch. With customerName as the only column the title remains the invoice ID.
    const Case cases[] = {
        {"other records", orders(10'000, "BILL"), columns, titleOf(0, "BILL"), 50},
        {"fewer of the same records",
         std::make_shared<const RowList>(
             first->kept([](const Json& r) { return label(atPath(r, "status")) == "New"; })),
         columns, titleOf(2), 50},
        {"other columns", first, {"customerName"}, titleOf(0), 50},
        {"no rows", nullptr, {}, {}, 0},
    };
    for (const Case& c : cases) {
        scroll->verticalScrollBar()->setValue(0);
        // Setting the same rows over themselves would keep the 100 cards already made, and
        // scrollToEnd() would go on to 150. Clearing first makes each case start from 50.
        cards->setRows(nullptr, {});
        cards->setRows(first, columns);
        scrollToEnd();
        ASSERT_EQ(made().size(), 100u) << c.name;
        // Back at the top, so that a view left near the end does not call for a second batch after
        // the change.
        scroll->verticalScrollBar()->setValue(0);
        cards->setRows(c.rows, c.columns);
        const QStringList shown = titles();
        EXPECT_EQ(std::size_t(shown.size()), c.cards) << c.name;
        // value(0) gives an empty string for an empty list, which is what the case without rows
        // expects.
        EXPECT_EQ(shown.value(0), c.firstTitle) << c.name;
        EXPECT_EQ(cards->cardCount(), c.cards) << c.name;
    }
}

TEST_F(RecordCardsTest, CardsAskForTheirDetails) {
    const auto rows = orders(10'000);
    cards->setRows(rows, columns);
    scrollToEnd();
    const std::vector<RecordCard*> list = made();
    ASSERT_EQ(list.size(), 100u);
    QSignalSpy spy(cards, &RecordCards::detailsRequested);
    // By mouse and by keyboard, in the first batch and in the next.
    struct Case {
        std::size_t row;
        bool keyboard;
    };
    // These rows are the first and the last of each batch.
    for (const Case c : {Case{0, false}, Case{49, true}, Case{50, false}, Case{99, true}}) {
        if (c.keyboard) {
            list[c.row]->setFocus();
            QTest::keyClick(list[c.row], Qt::Key_Return);
        } else {
            QTest::mouseClick(list[c.row], Qt::LeftButton);
        }
        ASSERT_EQ(spy.count(), 1) << c.row;
        // takeFirst() also empties the spy, so the next round can expect a count of 1 again.
        EXPECT_EQ(spy.takeFirst().at(0).value<Json>(), (*rows)[c.row]) << c.row;
    }
}

} // namespace
} // namespace brovana
