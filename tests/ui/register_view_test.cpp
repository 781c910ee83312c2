/*
 * Drives the register through its widgets and checks grid geometry, the three arrangements,
 * keyboard use, search and the way from a dish to a quote. Each view test builds its own
 * RegisterWindow, whose host callbacks take the server's place: they serve the catalogue, price a
 * draft and accept an order. Clicks and keys go into the view, and results are read from the
 * register's lines and quote or from named widgets. Sheets and quotes arrive through the event
 * loop, so tests wait for them with eventually(). Expected amounts follow from the catalogue's
 * prices and the rates in serverQuote().
 */
#include "core/money.h"
#include "core/records.h"
#include "pos/menu_grid.h"
#include "pos/native_register.h"
#include "pos/order_panel.h"
#include "pos/register_view.h"
#include "register_driver.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;

// A menu like a restaurant's: dishes with emoji and descriptions, one with variants and add-ons,
// one without an emoji, and a combo.
Json catalogue() {
    // The order matters: it decides each price, and menu[3] below has to remain Butter Chicken.
    // The searches also depend on the names, such as the two that contain Paneer.
    const char* dishes[][4] = {
        {"samosa", "Samosa", "Starters", "🥟"},
        {"tikka", "Paneer Tikka", "Starters", "🧀"},
        {"kebab", "Hara Bhara Kebab", "Starters", "🥬"},
        {"butter-chicken", "Butter Chicken", "Mains", "🍛"},
        {"dal", "Dal Makhani", "Mains", "🥣"},
        {"paneer-butter", "Paneer Butter Masala", "Mains", ""},
        {"naan", "Garlic Naan", "Breads", "🧄"},
        {"jamun", "Gulab Jamun", "Desserts", "🍮"},
        {"chai", "Masala Chai", "Beverages", "☕"},
    };
    Json menu = Json::array();
    // Prices rise by 35 from one dish to the next: Samosa 60, Paneer Tikka 95, and so on to Gulab
    // Jamun 305 and Masala Chai 340.
    int price = 60;
    for (const auto& d : dishes) {
        Json dish = {{"id", d[0]},
                     {"name", d[1]},
                     {"category", d[2]},
                     {"price", price},
                     {"emoji", d[3]},
                     {"description", std::string(d[1]) +
                                         ", made fresh in our kitchen with spices ground every "
                                         "morning and served hot."}};
        price += 35;
        menu.push_back(dish);
    }
    // These choices are why a click on this dish opens a sheet, where a plain dish is added at
    // once.
    menu[3]["variants"] = {{{"id", "half"}, {"name", "Half"}, {"price", 216}},
                           {{"id", "full"}, {"name", "Full"}, {"price", 360}}};
    menu[3]["addonGroups"] = {{{"id", "extras"},
                               {"name", "Extras"},
                               {"options",
                                {{{"id", "butter"}, {"name", "Extra butter"}, {"price", 25}},
                                 {{"id", "raita"}, {"name", "Raita"}, {"price", 50}}}}}};
    // The combo's options refer to dishes by their id in the menu. Dine-in is marked as the
    // default, and the review test expects it when the order details are submitted untouched.
    return {
        {"menu", menu},
        {"combos",
         {{{"id", "thali"},
           {"name", "Veg Thali"},
           {"category", "Combos"},
           {"price", 320},
           {"emoji", "🍱"},
           {"description", "A main, a bread and a dessert."},
           {"groups",
            {{{"id", "main"},
              {"name", "Main"},
              {"options", {{{"itemId", "dal"}}, {{"itemId", "paneer-butter"}}}}}}}}}},
        {"diningOptions", {{{"name", "Dine-in"}, {"isDefault", true}}, {{"name", "Takeaway"}}}},
        {"paymentTypes", {{{"id", "cash"}, {"name", "Cash"}}, {{"id", "card"}, {"name", "Card"}}}}};
}

// The draft is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could outlive what it refers to.
QCoro::Task<Json> serverQuote(Json draft) {
    double subtotal = 0;
    for (const Json& line : records(draft["items"]))
        subtotal += number(line["price"]) * number(line["qty"]);
    // Tax and service are both 5 % of the subtotal, which is why the total adds the tax twice: a
    // subtotal of 1105 gives 55.25 for each and 1215.50 in all.
    const double tax = subtotal * 0.05;
    co_return Json{{"subtotal", subtotal}, {"discountAmount", 0},
                   {"taxAmount", tax},     {"serviceAmount", subtotal * 0.05},
                   {"rounding", 0.0},      {"total", subtotal + 2 * tax}};
}

// Accepts any order with a fixed ID and looks at none of the arguments.
QCoro::Task<Json> placed(Json, double, Json) {
    co_return Json{{"orderId", "ord-main-1001"}};
}

// A register over the catalogue in its own themed window.
struct RegisterWindow {
    explicit RegisterWindow(Json catalog = catalogue(), QSize size = {1280, 800}) {
        RegisterHost host;
        // Captured by copy, because the callback lives on in the register after this constructor
        // has returned.
        host.sources = [catalog] { return catalog; };
        host.onQuote = [](Json draft) { return serverQuote(std::move(draft)); };
        host.onPlace = [](Json draft, double total, Json payments) {
            return placed(std::move(draft), total, std::move(payments));
        };
        host.money = [](const Json& amount) { return formatMoney("INR", number(amount)); };
        pos = std::make_unique<NativeRegister>(catalog, std::move(host));
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("register-window"));
        window->setProperty("surface", QStringLiteral("page"));
        window->setAttribute(Qt::WA_StyledBackground);
        ui::applyTheme(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(24, 18, 24, 24);
        view = new RegisterView(*pos);
        layout->addWidget(view);
        window->resize(size);
        window->show();
        QCoreApplication::processEvents();
    }

    template <typename T> T* find(const QString& name) const {
        // A replaced widget keeps its name until its deferred delete is delivered. Delivering
        // those first keeps findChild() from returning a widget that is on its way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChild<T*>(name);
    }
    void clickDish(const QString& id) {
        // A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
        ASSERT_TRUE(test::clickDish(view, id)) << id.toStdString();
    }

    // Members are destroyed in reverse order, so the window goes first and takes the view with it,
    // while the register the view refers to still exists. Keep pos declared before window.
    std::unique_ptr<NativeRegister> pos;
    std::unique_ptr<QWidget> window;
    RegisterView* view;
};

TEST(RegisterGrid, ColumnsAndTileGeometry) {
    // The widths lie on either side of each limit: 700 is the widest for two columns and 269 the
    // widest for one.
    const std::pair<int, int> columns[] = {{1200, 3}, {701, 3}, {700, 2}, {270, 2}, {269, 1}};
    for (const auto& [width, expected] : columns)
        EXPECT_EQ(MenuGrid::columnsFor(width), expected) << width;
    // Tiles are 12 apart and flush with both edges: (width - (columns - 1) * 12) / columns wide.
    const int width = 900;
    // (900 - 24) / 3 = 292, so the tiles start at 0, 304 and 608.
    const int tile = (width - 2 * 12) / 3;
    for (int column = 0; column < 3; ++column) {
        // The cells are a pixel narrower than a third and start at 0, 299 and 598, so tileRect()
        // has to work out the column and cannot just shrink the cell it is given.
        const QRect cell(column * (width / 3 - 1), 0, width / 3 - 1, 168);
        const QRect rect = MenuTileDelegate::tileRect(cell, width);
        EXPECT_EQ(rect.x(), column * (tile + 12));
        EXPECT_EQ(rect.width(), tile);
    }
    // Two columns in a width of 300 give tiles 144 wide, so the cell at 149 becomes a tile at 156.
    EXPECT_EQ(MenuTileDelegate::tileRect(QRect(149, 0, 149, 168), 300),
              QRect((300 - 12) / 2 + 12, 0, (300 - 12) / 2, MenuTileDelegate::tileHeight));
}

// Narrowing the menu to one dish hides the scroll bar and clearing the search shows it again:
// the tiles then still fill the columns of the narrower viewport, row by row.
TEST(RegisterView, TilesKeepTheirColumnsWhenTheScrollBarComesBack) {
    // With menu and order side by side, 1000 leaves the menu 1000 - 48 - 340 - 20 = 592, a width
    // for two columns, and 1280 leaves 872, a width for three.
    for (const int windowWidth : {1000, 1280}) {
        RegisterWindow w(catalogue(), {windowWidth, 600});
        auto* search = w.find<QLineEdit>(QStringLiteral("pos-search"));
        QTest::keyClicks(search, QStringLiteral("butter ch"));
        QCoreApplication::processEvents();
        // The text fits Butter Chicken but not Paneer Butter Masala, so a single tile is left and
        // no scroll bar is needed.
        ASSERT_EQ(w.view->model()->rowCount(), 1);
        search->clear();
        QCoreApplication::processEvents();
        MenuGrid* grid = w.view->grid();
        ASSERT_TRUE(grid->verticalScrollBar()->isVisible()) << windowWidth;
        const int columns = grid->columns();
        // If the columns together were wider than the viewport, the last tile of a row would wrap
        // onto the next one.
        EXPECT_LE(grid->gridSize().width() * columns, grid->viewport()->width()) << windowWidth;
        const QRect first = grid->visualRect(w.view->model()->index(0));
        // This should be the last tile of the first row. The check on x below needs at least two
        // columns to hold.
        const QRect last = grid->visualRect(w.view->model()->index(columns - 1));
        EXPECT_EQ(last.y(), first.y()) << windowWidth;
        EXPECT_GT(last.x(), first.x()) << windowWidth;
    }
}

TEST(RegisterView, ArrangementFollowsTheWidth) {
    RegisterWindow w;
    EXPECT_EQ(w.view->arrangement(), RegisterView::Arrangement::SideBySide);
    // These pointers are used through all the resizes below, so a change of arrangement has to
    // move or hide the widgets and must not rebuild them.
    auto* panel = w.find<QWidget>(QStringLiteral("pos-order-panel"));
    auto* menu = w.find<QWidget>(QStringLiteral("pos-menu"));
    EXPECT_EQ(panel->width(), 340);
    EXPECT_EQ(panel->x() - (menu->x() + menu->width()), 20);
    EXPECT_FALSE(w.find<QWidget>(QStringLiteral("pos-pane-switch"))->isVisible());
    // The window's margins take 24 on each side, which leaves the register 1232; less the panel's
    // 340 and the gap of 20 the menu has 872, enough for three columns.
    EXPECT_EQ(w.view->grid()->columns(), 3);

    w.window->resize(880, 800); // wide window, but less than 850 for the register
    QCoreApplication::processEvents();
    EXPECT_EQ(w.view->arrangement(), RegisterView::Arrangement::Stacked);
    EXPECT_GT(panel->y(), menu->y());

    w.window->resize(420, 860);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.view->arrangement(), RegisterView::Arrangement::Panes);
    auto* orderPane = w.find<QToolButton>(QStringLiteral("pos-pane-order"));
    EXPECT_TRUE(orderPane->isVisible());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(orderPane->text(), QStringLiteral("Current order (0)"));
    w.clickDish(QStringLiteral("samosa"));
    w.clickDish(QStringLiteral("samosa"));
    // Clicking the same dish twice counts as 2, so the label does not count different dishes.
    EXPECT_EQ(orderPane->text(), QStringLiteral("Current order (2)"));
    test::saveScreenshot(w.window.get(), QStringLiteral("register-narrow-menu"));
    // On a narrow window the item sheet rises from the bottom.
    w.clickDish(QStringLiteral("butter-chicken"));
    ASSERT_TRUE(eventually([] { return test::openRecordForm() != nullptr; }));
    EXPECT_NE(w.window->findChild<QWidget*>(QStringLiteral("record-form-sheet")), nullptr);
    test::saveScreenshot(w.window.get(), QStringLiteral("register-narrow-item-sheet"));
    QTest::mouseClick(
        test::openRecordForm()->findChild<QPushButton*>(QStringLiteral("record-form-cancel")),
        Qt::LeftButton);
    ASSERT_TRUE(eventually([] { return test::openRecordForm() == nullptr; }));
    QTest::mouseClick(orderPane, Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(panel->isVisible());
    test::saveScreenshot(w.window.get(), QStringLiteral("register-narrow-order"));
}

TEST(RegisterView, KeyboardSale) {
    RegisterWindow w;
    auto* search = w.find<QLineEdit>(QStringLiteral("pos-search"));
    w.view->grid()->setFocus();
    // Typing in the grid goes to the search field.
    QTest::keyClicks(w.view->grid(), QStringLiteral("paneer"));
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->text(), QStringLiteral("paneer"));
    EXPECT_EQ(w.view->model()->rowCount(), 2);
    QTest::keyClick(search, Qt::Key_Return); // two matches: nothing is added
    EXPECT_TRUE(w.pos->lines().empty());

    // Enter on the only match adds it; a dish with choices opens its sheet, Escape closes it.
    search->clear();
    QTest::keyClicks(search, QStringLiteral("butter ch"));
    ASSERT_EQ(w.view->model()->rowCount(), 1);
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(eventually([] { return test::openRecordForm() != nullptr; }));
    QWidget* sheet = test::openRecordForm();
    EXPECT_NE(sheet->findChild<QComboBox*>(QStringLiteral("variantId")), nullptr);
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    ASSERT_TRUE(eventually([] { return test::openRecordForm() == nullptr; }));
    EXPECT_TRUE(w.pos->lines().empty());
    // Closing the sheet may leave the register's window inactive, and hasFocus() is true only in
    // the active window.
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));

    // "/" from anywhere in the register goes back to the search, Down into the grid, Enter adds.
    QTest::keyClick(w.find<QPushButton>(QStringLiteral("pos-review")), Qt::Key_Slash);
    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_Slash);
    EXPECT_TRUE(search->hasFocus());
    // With everything selected, the typed name replaces whatever the field still holds.
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("samosa"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(w.pos->lines().size(), 1u);
    search->clear();
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_TRUE(w.view->grid()->hasFocus());
    // Down leaves the first tile current, so Right moves from Samosa to Paneer Tikka.
    QTest::keyClick(w.view->grid(), Qt::Key_Right);
    QTest::keyClick(w.view->grid(), Qt::Key_Return);
    ASSERT_EQ(w.pos->lines().size(), 2u);
    EXPECT_EQ(w.pos->lines()[1]["productId"], "tikka");
    // Line widgets are numbered from 0, so pos-line-1 belongs to the second line.
    EXPECT_EQ(w.find<QWidget>(QStringLiteral("pos-line-1"))->accessibleName(),
              QStringLiteral("Paneer Tikka, quantity 1"));
    EXPECT_EQ(w.find<QToolButton>(QStringLiteral("pos-line-1-increase"))->accessibleName(),
              QStringLiteral("Increase Paneer Tikka"));
    EXPECT_EQ(w.view->model()->data(w.view->model()->index(0), Qt::AccessibleTextRole),
              QStringLiteral("Samosa, INR 60.00"));
}

// When the register opens (after sign-in, or from the navigation) the keyboard focus is left
// on whatever had it before: the cashier's first keystrokes must reach the dish search.
TEST(RegisterView, OpeningTheRegisterPutsTheCursorInTheDishSearch) {
    RegisterWindow w;
    // Hidden now and shown again below, so that the register opens while another field has the
    // focus.
    w.view->hide();
    auto* elsewhere = new QLineEdit(w.window.get());
    elsewhere->setObjectName(QStringLiteral("elsewhere"));
    w.window->layout()->addWidget(elsewhere);
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    elsewhere->setFocus();
    w.view->show();
    QCoreApplication::processEvents();
    auto* search = w.find<QLineEdit>(QStringLiteral("pos-search"));
    EXPECT_TRUE(search->hasFocus());
    // The keys go to whichever widget has the focus and not straight to the search, so a misplaced
    // focus would show as text in the other field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("samosa"));
    EXPECT_EQ(search->text(), QStringLiteral("samosa"));
    EXPECT_TRUE(elsewhere->text().isEmpty());
}

TEST(RegisterView, FilteringTwoThousandDishesMakesNoWidgets) {
    Json catalog = catalogue();
    Json menu = Json::array();
    for (int i = 0; i < 2000; ++i)
        menu.push_back({{"id", "d" + std::to_string(i)},
                        {"name", "Dish " + std::to_string(i)},
                        {"category", "Category " + std::to_string(i % 12)},
                        {"price", 100 + i % 50}});
    catalog["menu"] = menu;
    // Without the combo, the row count is the number of matching dishes alone.
    catalog.erase("combos");
    RegisterWindow w(catalog);
    // Counted once the window is complete, so the comparison at the end shows only what filtering
    // has added or removed.
    const auto widgets = w.window->findChildren<QWidget*>().size();
    auto* search = w.find<QLineEdit>(QStringLiteral("pos-search"));
    for (const QString text : {"1", "19", "199", "1999"}) {
        search->setText(text);
        QCoreApplication::processEvents();
        int expected = 0;
        // Adds 1 for each name that contains the text: 199 is in 199, 1199 and 1990 to 1999, which
        // makes 12. The categories contain digits too, and a match on them would break the count.
        for (const Json& dish : menu)
            expected += QString::fromStdString(label(dish["name"])).contains(text);
        EXPECT_EQ(w.view->model()->rowCount(), expected) << text.toStdString();
    }
    search->clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.view->model()->rowCount(), 2000);
    EXPECT_EQ(w.window->findChildren<QWidget*>().size(), widgets);
}

TEST(RegisterView, ChipsEmptyStateAndReview) {
    RegisterWindow w;
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("pos-category-Combos")), Qt::LeftButton);
    EXPECT_EQ(w.view->model()->rowCount(), 1);
    w.find<QLineEdit>(QStringLiteral("pos-search"))->setText(QStringLiteral("naan"));
    EXPECT_TRUE(w.find<QLabel>(QStringLiteral("pos-no-dishes"))->isVisible());
    EXPECT_FALSE(w.view->grid()->isVisible());
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("pos-category-all")), Qt::LeftButton);
    // The search text outlives the change of category, so Garlic Naan is now the one match.
    EXPECT_EQ(w.view->model()->rowCount(), 1);
    w.find<QLineEdit>(QStringLiteral("pos-search"))->clear();
    test::saveScreenshot(w.window.get(), QStringLiteral("register-wide-empty"));

    for (const char* id : {"samosa", "jamun", "chai", "samosa"})
        w.clickDish(QString::fromLatin1(id));
    // The third line is Masala Chai, which goes to 2. The order is then 2 × 60 + 305 + 2 × 340 =
    // 1105, and tax and service bring it to the 1215.50 expected below.
    w.pos->increase(label(w.pos->lines()[2]["lineId"]));
    auto* review = w.find<QPushButton>(QStringLiteral("pos-review"));
    EXPECT_TRUE(review->isEnabled());
    QTest::mouseClick(review, Qt::LeftButton); // no order type yet: the details open first
    ASSERT_TRUE(eventually([] { return test::openRecordForm() != nullptr; }));
    test::saveScreenshot(test::openRecordForm()->window(), QStringLiteral("register-details"));
    QTest::mouseClick(
        test::openRecordForm()->findChild<QPushButton*>(QStringLiteral("record-form-submit")),
        Qt::LeftButton);
    // The quote comes from a coroutine after the form is submitted, so the total can be read only
    // once it is there.
    ASSERT_TRUE(eventually([&] { return w.pos->quote().has_value(); }));
    EXPECT_EQ(w.find<QLabel>(QStringLiteral("pos-quote-total-amount"))->text(),
              QStringLiteral("INR 1215.50"));
    EXPECT_TRUE(w.find<QPushButton>(QStringLiteral("pos-send"))->isVisible());
    EXPECT_TRUE(w.find<QPushButton>(QStringLiteral("pos-collect"))->isVisible());
    EXPECT_FALSE(review->isVisible());
    EXPECT_EQ(w.find<QLabel>(QStringLiteral("pos-order-summary"))->text(),
              QStringLiteral("Dine-in · Walk-in guest"));
    test::saveScreenshot(w.window.get(), QStringLiteral("register-wide-review"));

    w.clickDish(QStringLiteral("butter-chicken"));
    ASSERT_TRUE(eventually([] { return test::openRecordForm() != nullptr; }));
    test::saveScreenshot(test::openRecordForm()->window(), QStringLiteral("register-item-sheet"));
    QTest::mouseClick(
        test::openRecordForm()->findChild<QPushButton*>(QStringLiteral("record-form-cancel")),
        Qt::LeftButton);
    ASSERT_TRUE(eventually([] { return test::openRecordForm() == nullptr; }));
    EXPECT_TRUE(w.pos->quote().has_value()) << "a dismissed sheet changes nothing";
}

} // namespace
} // namespace brovana
