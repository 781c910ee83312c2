/*
 * Checks the board widget for kitchen, kanban, tables and calendar pages by feeding it JSON
 * records and reading back its labels, buttons and properties. Each test hands the callbacks of a
 * RecordedHost to a ServiceBoard, calls setRows and then shows the board in a Page, so that clicks
 * and widths apply to a laid-out window. What a click causes comes back through the recorder's
 * lists. The recorder is declared before the board and the Page after it: the callbacks need the
 * recorder while the board lives, and the Page must let go of the board before either is
 * destroyed.
 */
#include "model/native_page.h"
#include "pos/service_board.h"
#include "records/commands/row_actions.h"
#include "screenshots.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// Row actions as the workspace gives them for the page and user, shown as buttons that record
// what was pressed; the details opened and the money format are recorded too.
struct RecordedHost {
    RecordedHost(NativePage page, Json user)
        : page(std::move(page))
        , user(std::move(user)) {}

    // The callbacks capture this, so the recorder must outlive the board and stay at the same
    // address. They read the members when called, not when host() runs, which lets a test still
    // change the page, user or orders afterwards.
    BoardHost host() {
        return {
            .actions = [this](const Json& record) -> QWidget* {
                auto* bar = new QWidget;
                auto* row = new QHBoxLayout(bar);
                for (const RowAction& action : brovana::rowActions(
                         RowActionScope{page, user, pageData, configuration}, record)) {
                    auto* button = new QPushButton(QString::fromStdString(action.label), bar);
                    button->setObjectName(QStringLiteral("board-action"));
                    // Action and record are captured by value because both are references here
                    // that end with the loop step or the call, while the click comes later.
                    QObject::connect(button, &QPushButton::clicked, [this, action, record] {
                        performed.emplace_back(action, record);
                    });
                    row->addWidget(button);
                }
                return bar;
            },
            .openDetails = [this](const Json& record) { details.push_back(record); },
            .money =
                [](const Json& amount) {
                    // Reads a JSON number and writes two decimals, so 300 becomes "INR 300.00"; an
                    // amount held as text would throw.
                    return "INR " + QString::number(amount.get<double>(), 'f', 2).toStdString();
                },
            .orders = [this]() -> const Json& { return orders; },
        };
    }

    NativePage page;
    Json user;
    Json pageData = Json::object();
    Json configuration = Json::object();
    // Handed out by reference: the explicit return type of the orders callback keeps the lambda
    // from deducing plain Json and returning a temporary copy.
    Json orders = Json::array();
    std::vector<std::pair<RowAction, Json>> performed;
    std::vector<Json> details;
};

NativePage boardPage(std::string kind, std::string title, std::string collection) {
    NativePage page;
    // Copies kind before the line that moves from it; the other way round the id could come out
    // empty.
    page.id = kind;
    page.title = std::move(title);
    page.kind = std::move(kind);
    page.collection = std::move(collection);
    return page;
}

const Json kitchenUser = {{"id", "u-k"}, {"role", "kitchen"}, {"permissions", {"kitchen"}}};

// Finds a card by object name at any depth under the board, then by its "recordId" property. The
// result is null when no card has the id, which is also how a test shows that a record has left
// the board.
QWidget* cardOf(QWidget& board, const QString& name, const QString& id) {
    for (auto* card : board.findChildren<QWidget*>(name))
        if (card->property("recordId").toString() == id)
            return card;
    return nullptr;
}

// Without a name it gathers every label below the widget, at any depth, so a caller can look for a
// text without knowing which label holds it.
QStringList texts(QWidget* widget, const QString& name = {}) {
    QStringList shown;
    for (auto* label : widget->findChildren<QLabel*>(name))
        shown << label->text();
    return shown;
}

// Sees just the buttons that RecordedHost made, as they carry the "board-action" name. The widget
// must not be null.
QStringList buttons(QWidget* widget) {
    QStringList labels;
    for (auto* button : widget->findChildren<QPushButton*>(QStringLiteral("board-action")))
        labels << button->text();
    return labels;
}

// The board on a themed page, as the workspace shows it.
struct Page {
    explicit Page(ServiceBoard& board, int width = 1200) {
        ui::applyTheme(&host);
        host.setProperty("surface", QStringLiteral("page"));
        host.setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(&host);
        // Adding the board to the layout makes host its parent, and a Qt parent deletes its
        // children; the destructor below undoes this.
        layout->addWidget(&board);
        host.resize(width, 600);
        host.show();
        // Runs the event loop briefly so that the show and layout events are handled before a test
        // measures or clicks anything.
        QTest::qWait(20);
    }
    // Screenshots at the page's width and on a phone-sized window.
    void saveWideAndNarrow(const QString& name) {
        saveScreenshot(&host, name);
        const QSize wide = host.size();
        host.resize(400, 760);
        QTest::qWait(20);
        saveScreenshot(&host, name + QStringLiteral("-narrow"));
        // Goes back to the first size so that the checks after the screenshots see the same
        // geometry as before them.
        host.resize(wide);
        QTest::qWait(20);
    }
    // The board is a local variable of the test, so host must not delete it. The destructor body
    // runs before the member host is destroyed, which leaves time to detach the board; otherwise
    // it would be destroyed twice.
    ~Page() {
        if (auto* board = host.findChild<ServiceBoard*>())
            board->setParent(nullptr);
    }
    QWidget host;
};

TEST(ServiceBoardView, AReadyKitchenOrderIsInTheThirdColumnWithCompleteAndLeavesOnceCompleted) {
    RecordedHost actions(boardPage("kitchen", "Kitchen Display", "orders"), kitchenUser);
    ServiceBoard board("kitchen", actions.host());
    const Json rows =
        Json::array({{{"id", "ord-1"},
                      {"status", "New"},
                      {"items", Json::array({{{"qty", 2}, {"name", "Masala Dosa"}}})},
                      {"notes", "No onions"}},
                     {{"id", "ord-2"}, {"status", "Preparing"}, {"items", Json::array()}},
                     {{"id", "ord-3"},
                      {"status", "Ready"},
                      {"dueDate", "2026-01-01T13:00"},
                      {"items", Json::array({{{"qty", 1}, {"name", "Filter Coffee"}}})}}});
    board.setRows(rows);
    Page page(board);
    page.saveWideAndNarrow(QStringLiteral("board-kitchen"));

    EXPECT_EQ(texts(&board, QStringLiteral("board-column-header")),
              (QStringList{"New · 1", "Preparing · 1", "Ready · 1"}));
    const auto columns = board.findChildren<QWidget*>(QStringLiteral("board-column"));
    ASSERT_EQ(columns.size(), 3);
    QWidget* ready = cardOf(board, QStringLiteral("board-card"), QStringLiteral("ord-3"));
    ASSERT_NE(ready, nullptr);
    // Ties the card to the third column by ancestry, since the header count alone would not tell
    // which card is in it.
    EXPECT_TRUE(columns[2]->isAncestorOf(ready));
    EXPECT_TRUE(texts(ready).contains("1 × Filter Coffee"));
    EXPECT_TRUE(texts(ready).contains("Due 2026-01-01T13:00"));
    EXPECT_EQ(buttons(ready), QStringList{"Complete"});
    EXPECT_EQ(buttons(cardOf(board, QStringLiteral("board-card"), QStringLiteral("ord-1"))),
              QStringList{"Start preparing"});
    EXPECT_TRUE(texts(cardOf(board, QStringLiteral("board-card"), QStringLiteral("ord-1")))
                    .contains("No onions"));

    // Pressing the button only records the action; nothing changes the order's status here. The
    // test therefore checks the command and its data first and then plays the workspace's part by
    // setting new rows.
    ready->findChild<QPushButton*>(QStringLiteral("board-action"))->click();
    ASSERT_EQ(actions.performed.size(), 1u);
    EXPECT_EQ(actions.performed[0].first.command, "order.status");
    EXPECT_EQ(actions.performed[0].first.extra,
              (Json{{"orderId", "ord-3"}, {"status", "Completed"}}));
    EXPECT_EQ(actions.performed[0].second["id"], "ord-3");

    // The workspace takes the acknowledged collections: the completed order is off the board.
    board.setRows(Json::array({rows[0], rows[1]}));
    // Gives the event loop a turn before the board is searched again, so that work posted by
    // setRows is done. The ready pointer is not used after this point.
    QTest::qWait(20);
    EXPECT_EQ(cardOf(board, QStringLiteral("board-card"), QStringLiteral("ord-3")), nullptr);
    EXPECT_EQ(texts(&board, QStringLiteral("board-column-header")),
              (QStringList{"New · 1", "Preparing · 1", "Ready · 0"}));
}

TEST(ServiceBoardView, ACardOpensItsDetailsByMouseAndKeyboard) {
    RecordedHost actions(boardPage("kitchen", "Kitchen Display", "orders"), kitchenUser);
    ServiceBoard board("kitchen", actions.host());
    const Json rows = Json::array({{{"id", "ord-1"}, {"status", "New"}}});
    board.setRows(rows);
    Page page(board);
    QWidget* card = cardOf(board, QStringLiteral("board-card"), QStringLiteral("ord-1"));
    ASSERT_NE(card, nullptr);
    // An explicit point is given because QTest otherwise clicks the centre of the widget.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(8, 8));
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    // Exactly two equal entries: the click and the Return key each open the details once, with the
    // full record.
    EXPECT_EQ(actions.details, std::vector<Json>(2, rows[0]));
}

TEST(ServiceBoardView, AKanbanTaskWithAnUnknownStatusGetsItsOwnColumnAfterCompleted) {
    RecordedHost actions(boardPage("kanban", "Kanban board", "tasks"), {{"role", "superadmin"}});
    // Set before the board exists, so it is in place when the board first asks for a card's
    // actions.
    actions.page.source = "platform";
    ServiceBoard board("kanban", actions.host());
    board.setRows(Json::array({{{"id", "t1"}, {"title", "Menu photos"}, {"status", "To Do"}},
                               {{"id", "t2"}, {"title", "GST filing"}, {"status", "Blocked"}},
                               {{"id", "t3"},
                                {"title", "Train new staff"},
                                {"status", "In Progress"},
                                {"dueDate", "2026-02-01"}}}));
    Page page(board);
    page.saveWideAndNarrow(QStringLiteral("board-kanban"));
    // "Blocked" is none of the four task statuses, so it makes a fifth column at the end, while
    // the two task columns without cards still show a count of 0.
    EXPECT_EQ(texts(&board, QStringLiteral("board-column-header")),
              (QStringList{"To Do · 1", "In Progress · 1", "Under Review · 0", "Completed · 0",
                           "Blocked · 1"}));
    QWidget* blocked = cardOf(board, QStringLiteral("board-card"), QStringLiteral("t2"));
    ASSERT_NE(blocked, nullptr);
    EXPECT_TRUE(buttons(blocked).contains("Update status"));
}

TEST(ServiceBoardView, TheTableFloorHighlightsTablesWithActiveOrdersAndWhatTheyOwe) {
    RecordedHost actions(boardPage("tables", "Tables", "tables"),
                         {{"role", "waiter"}, {"permissions", {"tables"}}});
    // T1 has only a completed and a cancelled order, so its 650 does not count. T2 owes 500 - 200
    // = 300. T3 owes 90 - 90 = 0, yet its served order still counts as active.
    actions.orders = Json::array(
        {{{"id", "o1"}, {"table", "T1"}, {"status", "Completed"}, {"total", 400}},
         {{"id", "o2"}, {"table", "T1"}, {"status", "Cancelled"}, {"total", 250}},
         {{"id", "o3"}, {"table", "T2"}, {"status", "New"}, {"total", 500}, {"paidAmount", 200}},
         {{"id", "o4"}, {"table", "T3"}, {"status", "Served"}, {"total", 90}, {"paidAmount", 90}}});
    ServiceBoard board("tables", actions.host());
    const Json tables =
        Json::array({{{"id", "T1"}, {"name", "Table 1"}, {"area", "Window"}, {"seats", 4}},
                     {{"id", "T2"}, {"name", "Table 2"}, {"area", "Patio"}, {"seats", 2}},
                     {{"id", "T3"}, {"name", "Table 3"}, {"seats", 6}}});
    board.setRows(tables);
    Page page(board, 760);
    page.saveWideAndNarrow(QStringLiteral("board-tables"));

    QWidget* free = cardOf(board, QStringLiteral("board-table"), QStringLiteral("T1"));
    QWidget* busy = cardOf(board, QStringLiteral("board-table"), QStringLiteral("T2"));
    QWidget* paid = cardOf(board, QStringLiteral("board-table"), QStringLiteral("T3"));
    ASSERT_TRUE(free && busy && paid);
    EXPECT_EQ(free->width(), ServiceBoard::tableCardWidth);
    EXPECT_FALSE(free->property("active").toBool());
    EXPECT_EQ(texts(free, QStringLiteral("board-table-status")), QStringList{"Available"});
    // A free table has no outstanding label at all, whereas T3 below, with a paid but active
    // order, shows "INR 0.00".
    EXPECT_TRUE(texts(free, QStringLiteral("board-table-outstanding")).isEmpty());
    EXPECT_TRUE(busy->property("active").toBool());
    EXPECT_EQ(texts(busy, QStringLiteral("board-table-status")), QStringList{"1 active orders"});
    EXPECT_EQ(texts(busy, QStringLiteral("board-table-outstanding")), QStringList{"INR 300.00"});
    EXPECT_EQ(texts(paid, QStringLiteral("board-table-outstanding")), QStringList{"INR 0.00"});
    EXPECT_TRUE(texts(busy).contains("Patio · 2 seats"));

    QTest::mouseClick(busy, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(actions.details.size(), 1u);
    EXPECT_EQ(actions.details[0], tables[1]);
    // Tables offer no action buttons on the floor; a click on the card leads to the details
    // instead.
    EXPECT_TRUE(buttons(&board).isEmpty());
}

// The rows are given out of date order, so the days must be sorted by the board. The time 23:30Z
// stays on 2024-05-01 because the date text decides the day, and a record with only a start date
// is placed by that.
TEST(ServiceBoardView, TheCalendarListsDaysInOrderWithUnscheduledLast) {
    RecordedHost actions(boardPage("calendar", "Calendar", "tasks"), {{"role", "superadmin"}});
    ServiceBoard board("calendar", actions.host());
    const Json rows = Json::array({{{"id", "t1"},
                                    {"title", "Deep clean"},
                                    {"status", "To Do"},
                                    {"dueDate", "2024-05-01T23:30:00Z"}},
                                   {{"id", "t2"}, {"title", "Someday"}, {"status", "To Do"}},
                                   {{"id", "t3"},
                                    {"title", "Menu tasting"},
                                    {"status", "Completed"},
                                    {"startDate", "2024-04-28"}}});
    board.setRows(rows);
    Page page(board, 700);
    page.saveWideAndNarrow(QStringLiteral("board-calendar"));
    QStringList days;
    for (auto* day : board.findChildren<QWidget*>(QStringLiteral("calendar-day")))
        days << day->property("day").toString();
    EXPECT_EQ(days, (QStringList{"2024-04-28", "2024-05-01", "Unscheduled"}));

    auto entries = board.findChildren<QWidget*>(QStringLiteral("calendar-entry"));
    ASSERT_EQ(entries.size(), 3);
    // Entries follow the order of the days: t3 on April 28, then t1 on May 1, then the undated t2.
    // The second entry is therefore rows[0].
    QTest::mouseClick(entries[1], Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(actions.details.size(), 1u);
    EXPECT_EQ(actions.details[0], rows[0]);
}

} // namespace
} // namespace brovana::test
