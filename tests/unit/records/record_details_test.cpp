/*
 * Checks the widgets that show a record as a list of captions and values, with nested lists and
 * maps in groups that can be opened. The tests look at the real child widgets, found by object
 * name and by the "key" property each entry carries, so those names are part of what is tested. A
 * RecordDetails holds its entries as direct children, and an opened group holds further
 * RecordDetails for its records. The helpers search one level at a time to keep the levels apart.
 */
#include "records/record_details.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// The entries a RecordDetails shows directly, as "key" for each.
QStringList keysOf(const QWidget& details) {
    // Without the direct-children limit, the entries of opened groups would be mixed in with those
    // of the outer record. The order of the widgets is kept, so tests can compare the order of the
    // keys as well.
    QStringList keys;
    for (auto* entry :
         details.findChildren<QWidget*>("record-details-entry", Qt::FindDirectChildrenOnly))
        keys << entry->property("key").toString();
    return keys;
}

// Gives null when the key is not shown at this level.
QWidget* entry(const QWidget& details, const QString& key) {
    for (auto* item :
         details.findChildren<QWidget*>("record-details-entry", Qt::FindDirectChildrenOnly))
        if (item->property("key").toString() == key)
            return item;
    return nullptr;
}

// A missing entry and an entry without a value label both give "<missing>", so a failed comparison
// shows a readable text instead of crashing on a null pointer.
QString valueOf(const QWidget& details, const QString& key) {
    QWidget* item = entry(details, key);
    auto* value = item ? item->findChild<QLabel*>("record-details-value") : nullptr;
    return value ? value->text() : QStringLiteral("<missing>");
}

// The cast gives null for a plain value, so tests use it only with keys that hold a list or a map.
RecordDetailsGroup* groupOf(const QWidget& details, const QString& key) {
    return qobject_cast<RecordDetailsGroup*>(entry(details, key));
}

// Keys holding passwords, tokens, API keys or secrets are left out entirely, caption included. The
// same must hold inside a map ("profile") and inside the records of a list ("devices"), which is
// why both groups are opened and read.
TEST(RecordDetails, SecretsAreHiddenAtEveryDepth) {
    const Json user = Json::parse(R"({
        "id": "u1", "name": "Asha", "passwordHash": "x", "sessionToken": "t", "apiKey": "k",
        "secret": "s", "profile": {"password": "p", "city": "Pune"},
        "devices": [{"name": "Till", "secret": "d"}]})");
    RecordDetails details(user);
    EXPECT_EQ(keysOf(details), (QStringList{"id", "name", "profile", "devices"}));

    groupOf(details, "profile")->setExpanded(true);
    auto* profile = entry(details, "profile")->findChild<RecordDetails*>("record-details");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(keysOf(*profile), QStringList{"city"});

    groupOf(details, "devices")->setExpanded(true);
    auto* device = entry(details, "devices")->findChild<RecordDetails*>("record-details");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(keysOf(*device), QStringList{"name"});
}

TEST(RecordDetails, PlainValues) {
    const Json record = Json::parse(
        R"({"note": "", "gone": null, "count": 12.0, "whole": 3, "paid": false, "ok": true,
            "customerName": "Ravi"})");
    RecordDetails details(record);
    // Empty text and null both show a dash, while false is a real value and is written out. 12.0
    // keeps its decimal and 3 gains none.
    const std::vector<std::pair<QString, QString>> expected{
        {"note", "—"},     {"gone", "—"},  {"count", "12.0"},        {"whole", "3"},
        {"paid", "false"}, {"ok", "true"}, {"customerName", "Ravi"},
    };
    for (const auto& [key, text] : expected)
        EXPECT_EQ(valueOf(details, key), text) << key.toStdString();
    // Searching without a name gives the first label of the entry, which is its caption; the value
    // label has to be asked for by name. The caption splits the key at the capital letter.
    auto* caption = entry(details, "customerName")->findChild<QLabel*>();
    EXPECT_EQ(caption->text(), QStringLiteral("customer Name"));
    auto* value = entry(details, "customerName")->findChild<QLabel*>("record-details-value");
    EXPECT_TRUE(value->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

TEST(RecordDetails, ListsAndMapsExpandOnDemand) {
    const Json order = Json::parse(R"({
        "id": "o1", "tags": ["spicy", "takeaway"], "notes": [],
        "lines": [{"name": "Dosa", "quantity": 2}, {"name": "Tea", "quantity": 1}],
        "customer": {"name": "Asha"}})");
    RecordDetails details(order);

    const auto subtitle = [&](const QString& key) {
        return groupOf(details, key)->findChild<QToolButton*>("record-details-toggle")->text();
    };
    // The button's second line tells what is inside before it is opened: the number of records for
    // a list, even when that is 0, and "Details" for a map.
    EXPECT_EQ(subtitle("tags"), QStringLiteral("tags\n2 records"));
    EXPECT_EQ(subtitle("notes"), QStringLiteral("notes\n0 records"));
    EXPECT_EQ(subtitle("customer"), QStringLiteral("customer\nDetails"));
    for (const auto* key : {"tags", "notes", "lines", "customer"})
        EXPECT_FALSE(groupOf(details, key)->expanded()) << key;

    auto* tags = groupOf(details, "tags");
    tags->setExpanded(true);
    QStringList texts;
    for (auto* label : tags->findChildren<QLabel*>("record-details-value"))
        texts << label->text();
    // Plain items of a list appear as bare values in their original order.
    EXPECT_EQ(texts, (QStringList{"spicy", "takeaway"}));

    auto* notes = groupOf(details, "notes");
    notes->setExpanded(true);
    // An empty list can be opened too and simply shows no values.
    EXPECT_TRUE(notes->findChildren<QLabel*>("record-details-value").isEmpty());

    auto* lines = groupOf(details, "lines");
    // Opened by a click this time, to show that the button reaches the same state as setExpanded.
    lines->findChild<QToolButton*>("record-details-toggle")->click();
    EXPECT_TRUE(lines->expanded());
    const auto nested = lines->findChildren<RecordDetails*>("record-details");
    ASSERT_EQ(nested.size(), 2);
    EXPECT_EQ(valueOf(*nested[1], "name"), QStringLiteral("Tea"));
    // Collapsing and opening again does not build the lines twice.
    lines->setExpanded(false);
    lines->setExpanded(true);
    EXPECT_EQ(lines->findChildren<RecordDetails*>("record-details").size(), 2);
}

TEST(RecordDetailsDialog, TitleContentAndClose) {
    RecordDetailsDialog dialog(Json::parse(R"({"invoiceId": "INV-9", "total": 5})"));
    // The title is taken from the record's invoiceId.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("INV-9"));
    auto* scroll = dialog.findChild<QScrollArea*>("record-details-scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->width(), 650);
    ASSERT_NE(scroll->widget(), nullptr);
    EXPECT_EQ(keysOf(*scroll->widget()), (QStringList{"invoiceId", "total"}));
    // Shown first, because a dialog that was never visible would pass the last check without the
    // button doing anything.
    dialog.show();
    dialog.findChild<QPushButton*>("record-details-close")->click();
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace brovana
