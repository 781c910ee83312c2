/*
 * Drives the table and card widgets for record rows as a user would and compares what they show
 * and emit with the JSON that went in. Rows enter through setRows as a shared constant RowList
 * together with the column keys, and a chosen row comes back as Json through detailsRequested.
 * Child widgets are looked up by object name, so those names are part of what is checked. Each
 * test builds its own widget, so no state carries over.
 */
#include "core/money.h"
#include "core/records.h"
#include "records/record_cards.h"
#include "records/record_columns.h"
#include "records/record_table.h"
#include "ui/elided_label.h"
#include "widget_test_support.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana {
namespace {

const MoneyFormat rupees = [](const Json& v) { return formatMoney("INR", number(v)); };

// Names count from 1 while the index counts from 0, so row 0 is "Item 1" and row 10 is "Item 11".
// The active flag alternates, starting with true.
Json numbered(int count) {
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"name", "Item " + std::to_string(i + 1)}, {"active", i % 2 == 0}});
    return rows;
}

// The list is taken by value and moved in, so a caller that passes a named Json keeps its own copy
// to compare with later.
std::shared_ptr<const RowList> rowsOf(Json list) {
    return std::make_shared<const RowList>(RowList::owning(std::move(list)));
}

// Reads the newest emission, so the spy must already hold at least one; callers assert the count
// before the first use.
Json requested(const QSignalSpy& spy) {
    return spy.last().at(0).value<Json>();
}

TEST(RecordTable, PagesThroughAllRows) {
    RecordTable view(rupees);
    auto* table = view.findChild<QTableWidget*>("records-table");
    auto* next = view.findChild<QToolButton*>("records-table-next");
    auto* previous = view.findChild<QToolButton*>("records-table-previous");
    auto* range = view.findChild<QLabel*>("records-table-range");
    ASSERT_TRUE(table && next && previous && range);

    view.setRows(rowsOf(numbered(8)), {"name", "active"});
    EXPECT_EQ(table->rowCount(), 8);
    EXPECT_FALSE(next->isEnabled());

    view.setRows(rowsOf(numbered(23)), {"name", "active"});
    std::vector<int> pageSizes;
    std::vector<QString> firstNames;
    for (int page = 0; page < 3; ++page) {
        pageSizes.push_back(table->rowCount());
        firstNames.push_back(table->item(0, 0)->text());
        // On page 2 the button is disabled and the click is skipped, so the loop ends on the last
        // page with 23 - 20 = 3 rows.
        if (next->isEnabled())
            QTest::mouseClick(next, Qt::LeftButton);
    }
    EXPECT_EQ(pageSizes, (std::vector<int>{10, 10, 3}));
    EXPECT_EQ(firstNames, (std::vector<QString>{"Item 1", "Item 11", "Item 21"}));
    // The label counts from 1 while page() counts from 0: page 2 starts at 2 * 10 + 1 = 21.
    EXPECT_EQ(range->text(), QStringLiteral("21–23 of 23"));
    EXPECT_FALSE(next->isEnabled());
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_EQ(view.page(), 1);

    // Fewer rows after a filter keep the view on a page that exists.
    view.setRows(rowsOf(numbered(4)), {"name", "active"});
    // The view stood on page 1, which would start at row 11 of only 4, so it has to fall back to
    // page 0.
    EXPECT_EQ(view.page(), 0);
    EXPECT_EQ(table->rowCount(), 4);
}

TEST(RecordTable, ColumnsCellsAndDetails) {
    RecordTable view(rupees);
    auto* table = view.findChild<QTableWidget*>("records-table");
    const Json rows = Json::parse(R"([
        {"name": "Paneer", "deliveryStatus": "Out", "price": 12.5, "active": false},
        {"name": "Dal", "deliveryStatus": "Home", "price": 8, "active": true}])");
    view.setRows(rowsOf(rows), {"name", "deliveryStatus", "price", "active"});

    QStringList headings;
    for (int c = 0; c < table->columnCount(); ++c)
        headings << table->horizontalHeaderItem(c)->text();
    // A camel-case key is split before its capital and otherwise left as it is. Details is added
    // after the four requested columns, which makes it column 4.
    EXPECT_EQ(headings, (QStringList{"name", "delivery Status", "price", "active", "Details"}));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("INR 12.50"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("Disabled"));
    EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("Active"));

    QSignalSpy spy(&view, &RecordTable::detailsRequested);
    ASSERT_NE(table->cellWidget(1, 4), nullptr);
    auto* button = table->cellWidget(1, 4)->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("record-details-button"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("View details"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(requested(spy), rows[1]);

    // Column 1 is an ordinary data cell, so a row's details open from its text as well as from its
    // button. If nothing were emitted, the spy's last entry would still be row 1 and the
    // comparison would fail.
    emit table->cellClicked(0, 1);
    EXPECT_EQ(requested(spy), rows[0]);
}

TEST(RecordTable, LongCellTextIsCutToTwoLines) {
    RecordTable view(rupees);
    auto* table = view.findChild<QTableWidget*>("records-table");
    const std::string longName(400, 'x');
    view.setRows(rowsOf(Json::array({{{"name", longName}}})), {"name"});
    const QString shown = table->item(0, 0)->text();
    // 0x2026 is the ellipsis character; the uncut name stays available in the tooltip.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_LT(shown.size(), int(longName.size()));
    EXPECT_EQ(table->item(0, 0)->toolTip(), QString::fromStdString(longName));
}

TEST(RecordCards, CardShowsTitleBadgeAndOtherCells) {
    RecordCards cards(rupees);
    const Json rows = Json::parse(R"([
        {"invoiceId": "INV-7", "customerName": "Asha", "status": "", "total": 99,
         "active": false, "isModified": true},
        {"name": "Dal", "title": "Dal", "category": "Mains"}])");
    cards.setRows(rowsOf(rows),
                  {"title", "invoiceId", "customerName", "status", "total", "active"});
    const auto list = cards.findChildren<RecordCard*>("record-card");
    ASSERT_EQ(list.size(), 2);

    // Pairs each value with its column key, and reads fullText so that the result does not depend
    // on how much of the label fits the card.
    const auto valuesOf = [](const RecordCard* card) {
        QStringList values;
        for (auto* value : card->findChildren<ui::ElidedLabel*>("record-card-value"))
            values << value->property("key").toString() + "=" + value->fullText();
        return values;
    };
    // The title itself and empty cells are left out; booleans read as label.
    EXPECT_EQ(valuesOf(list[0]),
              (QStringList{"customerName=Asha", "total=INR 99.00", "active=false"}));
    // This row has no title key although the columns ask for one, and its invoiceId serves as the
    // heading. That is why invoiceId is absent from the values above.
    EXPECT_EQ(list[0]->findChild<ui::ElidedLabel*>("record-card-title")->fullText(),
              QStringLiteral("INV-7"));
    EXPECT_NE(list[0]->findChild<QLabel*>("record-card-modified"), nullptr);
    EXPECT_TRUE(list[0]->property("modified").toBool());
    EXPECT_EQ(list[1]->findChild<QLabel*>("record-card-modified"), nullptr);
    // The second row has nothing left to list: its title is the heading, and name and category are
    // not among the requested columns.
    EXPECT_TRUE(valuesOf(list[1]).isEmpty());

    QSignalSpy spy(&cards, &RecordCards::detailsRequested);
    QTest::mouseClick(list[1], Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(requested(spy), rows[1]);
}

} // namespace
} // namespace brovana
