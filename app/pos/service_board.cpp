/*
 * Draws records as one of three boards: a floor of table cards, a calendar by day, or columns by
 * status for every other kind. setRows is the entry point: it compares a text key of the new data
 * with the last one and, when they differ, builds a whole new board in place of the old. Grouping
 * and wording come from helpers such as statusBoardColumns and calendarDays, while the widgets are
 * made here. Actions, details, money and orders are reached through the BoardHost callbacks, so
 * the board itself does not depend on a particular workspace.
 */
#include "pos/service_board.h"

#include "core/records.h"
#include "pos/service_boards.h"
#include "records/commands/row_action_bar.h"
#include "ui/action_card.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace brovana {

namespace {

constexpr int tableCardHeight = 124;

// The page data's orders in place, or an empty array.
const Json& ordersOf(const Json& pageData) {
    // Static because the function returns a reference: the fallback must still exist after the
    // return.
    static const Json none = Json::array();
    const auto orders = pageData.find("orders");
    return orders != pageData.end() && orders->is_array() ? *orders : none;
}

// What the floor shows of the orders, as text: the floor is rebuilt when it changes.
std::string statesKey(const TableStates& states) {
    // Holds only each table's active order count and outstanding amount. An order change that
    // leaves both as they were does not rebuild the floor.
    std::string key;
    for (const auto& [table, state] : states)
        key += table + ':' + std::to_string(state.activeOrders) + ':' +
               std::to_string(state.outstanding) + ';';
    return key;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The active="true" rule matches the property that tableCard sets. Qt evaluates such rules when a
// widget is first styled, which is enough here because cards are replaced and not updated.
QString boardStyle(const ui::ColorScheme& s) {
    return QStringLiteral(R"(
QFrame#board-column { background: %1; border-radius: 14px; }
QFrame#board-table[active="true"] { background: %2; border-color: %2; }
QFrame#calendar-entry { border: none; border-top: 1px solid %3; border-radius: 0; background: transparent; }
QFrame#calendar-entry:focus { border: 2px solid %4; border-radius: 8px; }
QFrame#board-card QPushButton { padding: 5px 12px; border-radius: 10px; font-size: 12px; }
)")
        .arg(s.surfaceContainer.name(), s.primaryContainer.name(), s.outlineVariant.name(),
             s.primary.name());
}

QLabel* wrapped(const QString& text, const char* style) {
    auto* l = ui::label(text, style);
    l->setWordWrap(true);
    return l;
}

// The horizontal board inside the page's vertical scrolling: as tall as its content.
class SidewaysScroll final : public QScrollArea {
public:
    explicit SidewaysScroll(QWidget* content) {
        setObjectName(QStringLiteral("board-scroll"));
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // The height hints below already cover the whole content, so vertical scrolling is left to
        // the page.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Room for the horizontal scroll bar is always counted, shown or not, so its appearance does
    // not cover the cards: content 400 high with a bar of 14 asks for 414.
    QSize sizeHint() const override {
        return {QScrollArea::sizeHint().width(),
                widget()->sizeHint().height() + horizontalScrollBar()->sizeHint().height()};
    }
    // A minimum width of 0 lets the window become narrower than the columns, which then scroll.
    // The minimum height keeps the layout from squeezing the board, whose vertical bar is off.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

} // namespace

// The callbacks capture both arguments by reference, so the workspace and the records view must
// outlive every board that uses this host. The explicit return type on orders matters: without it
// the lambda would return a copy of the whole order list.
BoardHost workspaceBoardHost(NativeWorkspace& workspace, RecordsView& records) {
    return {
        .actions = [&workspace](const Json& record) -> QWidget* {
            // Made without a parent; it gets one when statusCard adds it to the card's layout.
            return new RowActionBar(workspace, record);
        },
        .openDetails = [&records](const Json& record) { records.openDetails(record); },
        .money = [&workspace](const Json& amount) { return workspace.money(amount); },
        .orders = [&workspace]() -> const Json& { return ordersOf(workspace.pageData()); },
    };
}

ServiceBoard::ServiceBoard(std::string kind, BoardHost host, QWidget* parent)
    : RecordsBoard(parent)
    , m_kind(std::move(kind))
    , m_host(std::move(host)) {
    setObjectName(QStringLiteral("service-board"));
    setStyleSheet(boardStyle(ui::ColorScheme::brovana()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last and takes the spare height, so a board inserted at position 0 sits at
    // the top.
    layout->addStretch();
}

void ServiceBoard::setRows(const Json& rows) {
    // Orders are read for the table floor alone. For the other kinds the states are empty and the
    // key depends on the rows only.
    const TableStates states = m_kind == "tables" ? tableStates(m_host.orders()) : TableStates();
    std::string key = rows.dump() + statesKey(states);
    // Identical data keeps the present widgets, and with them the focus and the scroll position.
    if (key == m_key)
        return;
    m_key = std::move(key);
    // A card's button may be what changed the rows: its board goes once the click is over.
    if (m_content) {
        // Deletion waits for the event loop, so the old board is hidden at once; a hidden widget
        // takes no room in the layout beside its replacement.
        m_content->hide();
        m_content->deleteLater();
    }
    if (m_kind == "tables")
        m_content = tableFloor(rows, states);
    else if (m_kind == "calendar")
        m_content = calendar(rows);
    else
        m_content = statusBoard(rows);
    // The cast holds because the constructor installs a QVBoxLayout; replacing that layout type
    // means changing this line too.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_content);
}

QWidget* ServiceBoard::statusBoard(const Json& rows) {
    auto* columns = new QWidget;
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(14);
    // Each column has a fixed width, so many statuses make the board wider and not the columns
    // thinner. The stretch inside a column keeps its cards at the top, and the one after the last
    // column keeps the columns to the left.
    for (const BoardColumn& column : statusBoardColumns(m_kind, rows)) {
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("board-column"));
        frame->setProperty("status", qs(column.status));
        frame->setFixedWidth(columnWidth);
        auto* cards = new QVBoxLayout(frame);
        cards->setContentsMargins(10, 12, 10, 12);
        cards->setSpacing(10);
        auto* header = ui::label(qs(columnHeader(column)), "title");
        header->setObjectName(QStringLiteral("board-column-header"));
        cards->addWidget(header);
        for (const Json& record : column.rows)
            cards->addWidget(statusCard(record));
        cards->addStretch();
        row->addWidget(frame);
    }
    row->addStretch();
    return new SidewaysScroll(columns);
}

// Builds one card from top to bottom: title, item lines for the kitchen only, notes and due date
// when they have text, then the host's action widget. The host must therefore supply actions for
// the status boards.
QWidget* ServiceBoard::statusCard(const Json& record) {
    auto* card = new ui::ActionCard(nullptr, 12);
    card->setObjectName(QStringLiteral("board-card"));
    const QString title = qs(NativeWorkspace::title(record));
    card->setProperty("recordId", qs(label(record.value("id", Json()))));
    card->setAccessibleName(title);
    card->body()->setSpacing(4);
    auto* heading = wrapped(title, "title");
    heading->setObjectName(QStringLiteral("board-card-title"));
    card->body()->addWidget(heading);
    if (m_kind == "kitchen")
        for (const std::string& line : itemLines(record))
            card->body()->addWidget(wrapped(qs(line), nullptr));
    const std::string notes = label(record.value("notes", Json()));
    if (!notes.empty())
        card->body()->addWidget(wrapped(qs(notes), "body-muted"));
    const std::string due = label(record.value("dueDate", Json()));
    if (!due.empty())
        card->body()->addWidget(wrapped(QStringLiteral("Due ") + qs(due), "caption"));
    card->body()->addSpacing(4);
    card->body()->addWidget(m_host.actions(record));
    // The record is captured by value: the click comes long after setRows has returned, when the
    // rows it was given may be gone.
    connect(card, &ui::ActionCard::activated, this, [this, record] { m_host.openDetails(record); });
    return card;
}

// Goes through the rows and not the states, so a table without orders still gets its card. The
// flow layout wraps the fixed-width cards to the width at hand.
QWidget* ServiceBoard::tableFloor(const Json& rows, const TableStates& states) {
    auto* floor = new QWidget;
    floor->setObjectName(QStringLiteral("board-floor"));
    auto* flow = new ui::FlowLayout(floor, 12);
    for (const Json& table : rows)
        flow->addWidget(tableCard(table, tableState(states, table)));
    return floor;
}

QWidget* ServiceBoard::tableCard(const Json& table, const TableState& state) {
    const auto scheme = ui::ColorScheme::brovana();
    auto* card = new ui::ActionCard(nullptr, 14);
    card->setObjectName(QStringLiteral("board-table"));
    // Set while the card is being built, before it is first styled, so that the stylesheet's
    // active rule applies.
    card->setProperty("active", state.active());
    card->setProperty("recordId", qs(label(table.value("id", Json()))));
    card->setFixedWidth(tableCardWidth);
    // A minimum and not a fixed height: cards with and without an outstanding amount look even,
    // and a long wrapped title can still make its card grow.
    card->setMinimumHeight(tableCardHeight);
    const QString title = qs(NativeWorkspace::title(table));
    card->setAccessibleName(title);
    card->body()->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(ui::iconLabel("table", 22, scheme.onPrimaryContainer));
    top->addWidget(wrapped(title, "title"), 1);
    card->body()->addLayout(top);
    card->body()->addWidget(wrapped(qs(tableSeatsLine(table)), "body-muted"));
    auto* status = wrapped(qs(tableOrdersLine(state)), nullptr);
    status->setObjectName(QStringLiteral("board-table-status"));
    card->body()->addWidget(status);
    // The amount is asked of the host only for a table with active orders, so a free table shows
    // no zero.
    if (state.active()) {
        auto* owed = wrapped(qs(m_host.money(state.outstanding)), "title");
        owed->setObjectName(QStringLiteral("board-table-outstanding"));
        card->body()->addWidget(owed);
    }
    card->body()->addStretch();
    connect(card, &ui::ActionCard::activated, this, [this, table] { m_host.openDetails(table); });
    return card;
}

// Makes one card per day from calendarDays, in the order it returns them, with a clickable entry
// for each record of the day. The entries offer no action bar; activating one opens its details.
QWidget* ServiceBoard::calendar(const Json& rows) {
    const auto scheme = ui::ColorScheme::brovana();
    auto* days = new QWidget;
    days->setObjectName(QStringLiteral("board-calendar"));
    auto* column = new QVBoxLayout(days);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const CalendarDay& day : calendarDays(rows)) {
        auto* card = new ui::Card(nullptr, 14);
        card->setObjectName(QStringLiteral("calendar-day"));
        card->setProperty("day", qs(day.day));
        // Without spacing the entries touch, and the top border each gets from boardStyle becomes
        // the dividing line between them. The heading's bottom margin gives back the gap above the
        // first entry.
        card->body()->setSpacing(0);
        auto* heading = ui::label(qs(day.day), "title");
        heading->setContentsMargins(0, 0, 0, 8);
        card->body()->addWidget(heading);
        for (const Json& record : day.rows) {
            auto* entry = new ui::ActionCard(nullptr, 8);
            entry->setObjectName(QStringLiteral("calendar-entry"));
            const QString title = qs(NativeWorkspace::title(record));
            entry->setAccessibleName(title);
            auto* line = new QHBoxLayout;
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            text->addWidget(wrapped(title, nullptr));
            text->addWidget(wrapped(qs(label(record.value("status", Json()))), "caption"));
            // The text takes the spare width, which pushes the chevron to the right edge.
            line->addLayout(text, 1);
            line->addWidget(ui::iconLabel("chevron-right", 20, scheme.onSurfaceVariant));
            entry->body()->addLayout(line);
            connect(entry, &ui::ActionCard::activated, this,
                    [this, record] { m_host.openDetails(record); });
            card->body()->addWidget(entry);
        }
        column->addWidget(card);
    }
    return days;
}

} // namespace brovana
