/*
 * Drives the record form through real Qt widgets, as a dialog over a wide window and as a sheet
 * inside a narrow one. The fixture starts the form as a coroutine and stores its answer in
 * `finished` and `result`, while the tests find editors by object name, send them mouse and key
 * events and read back what they show. A save step that waits for the test keeps the form in its
 * saving state long enough to be looked at. The window has to be opened before the form, because
 * its width decides which of the two shapes appears.
 */
#include "core/api_exception.h"
#include "core/records.h"
#include "records/forms/record_dialog.h"
#include "ui/theme.h"
#include "widget_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// A save step held until the test lets it go, then failing or not.
struct HeldSave {
    // Set by the test for one save and put back by the step, so the next submit waits again
    // instead of running straight through.
    bool released = false;
    // Read only once the wait is over, so a test may set or clear it up to the moment it releases
    // the save.
    std::optional<std::string> failure;
    // Holds the values of successful saves only, since a failing save throws before the append.
    std::vector<Json> saved;

    // The step keeps a pointer to this object, which therefore has to outlive the form that calls
    // it.
    SaveStep step() {
        return [this](Json values) { return run(this, std::move(values)); };
    }
    // A static function with parameters, because a coroutine copies its parameters into its own
    // frame, while the captures of a lambda coroutine stay in the lambda object and may be gone
    // after the first wait.
    static QCoro::Task<void> run(HeldSave* held, Json values) {
        while (!held->released)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        held->released = false;
        if (held->failure)
            throw ApiException(*held->failure);
        held->saved.push_back(std::move(values));
    }
};

// The 0.01 given for the amount is the smallest value accepted. Fields not marked true after their
// type are optional and may stay empty.
Json expenseFields() {
    return Json::array({
        field("category", "Category", "text", true),
        field("amount", "Amount", "number", true, std::nullopt, std::nullopt, 0.01),
        field("date", "Date", "date", true),
        field("method", "Payment method", "reference", true, std::nullopt, "paymentTypes"),
        field("description", "Description", "textarea"),
        field("reimbursable", "Reimbursable", "checkbox"),
        field("tags", "Tags", "choices", false, Json::array({"Kitchen", "Bar", "Front"})),
        field("lines", "Items", "rows"),
    });
}

// Keyed by the name the "method" field refers to. The drop-down shows the name and the record
// stores the id, so choosing "Card" saves "card".
Json paymentTypes() {
    return {
        {"paymentTypes", {{{"id", "cash"}, {"name", "Cash"}}, {{"id", "card"}, {"name", "Card"}}}}};
}

// A themed window of a given width in which forms are opened.
class RecordDialogTest : public ::testing::Test {
protected:
    void openWindow(int width, int height) {
        ui::applyTheme(&window);
        window.setProperty("surface", QStringLiteral("page"));
        window.setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(&window);
        behind = new QLineEdit(&window);
        behind->setObjectName(QStringLiteral("behind"));
        layout->addWidget(behind);
        layout->addStretch();
        window.resize(width, height);
        window.show();
        // Handles the pending show and layout events, so the window has its real size before a
        // form is opened in it.
        QApplication::processEvents();
    }

    // Returns while the form is still open; the answer comes later through the callback.
    // `finished` is needed beside `result` because a cancelled form also leaves `result` empty.
    void open(RecordFormRequest request) {
        QCoro::connect(editNativeRecord(&window, std::move(request)), &window,
                       [this](std::optional<Json> answer) {
                           finished = true;
                           result = std::move(answer);
                       });
        QApplication::processEvents();
    }

    // The open form's content, the newest one first when forms are stacked.
    QWidget* form() const {
        // Each visible match replaces the one before, so the last one found wins. Null means that
        // no form is showing, which tests use to see that a form has gone.
        QWidget* newest = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* content : top->findChildren<QWidget*>(QStringLiteral("record-form")))
                if (content->isVisible())
                    newest = content;
        return newest;
    }
    // Searches the newest form only, so "record-form-submit" means the nested form's button while
    // one is open, although the form below has a button of the same name.
    template <typename T> T* in(const char* name) const {
        QWidget* content = form();
        return content ? content->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void type(const char* name, const QString& text) {
        auto* edit = in<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void click(const char* name) {
        auto* button = in<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    void choose(const char* name, const QString& text) {
        auto* box = in<QComboBox>(name);
        ASSERT_NE(box, nullptr) << name;
        // findText gives -1 for a text that is not listed, which the check below turns into a
        // failure.
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt emits `activated` only when a user picks an entry, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit box->activated(index);
    }
    QWidget* shell() const {
        QWidget* content = form();
        return content ? content->window() == &window ? content->parentWidget()->parentWidget()
                                                      : content->window()
                       : nullptr;
    }

    QWidget window;
    // Owned by `window` through its Qt parent.
    QLineEdit* behind = nullptr;
    bool finished = false;
    std::optional<Json> result;
};

// One form goes through refused input, a refused save and a successful one. The stages build on
// each other: what is typed before the refusal is what is saved in the end.
TEST_F(RecordDialogTest, WideWindowShowsAModalDialogThatValidatesSavesAndKeepsFailures) {
    openWindow(1100, 800);
    HeldSave held;
    open({.title = "Add Expenses",
          .fields = expenseFields(),
          .initial = {{"date", "2025-03-01"}},
          .sources = paymentTypes(),
          .onSave = held.step()});
    ASSERT_NE(form(), nullptr);
    auto* dialog = qobject_cast<QDialog*>(form()->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("record-form-dialog"));
    EXPECT_TRUE(dialog->isModal());
    // Every editor is named by its key and labelled for assistive technology by its label.
    for (const Json& descriptor : expenseFields()) {
        // Asking for a plain QWidget matches every kind of editor, so one loop covers line edits,
        // combo boxes and the rest.
        auto* editor = in<QWidget>(label(descriptor["key"]).c_str());
        ASSERT_NE(editor, nullptr) << descriptor.dump();
        EXPECT_EQ(editor->accessibleName().toStdString(), label(descriptor["label"]));
    }
    EXPECT_EQ(in<QLineEdit>("date")->placeholderText(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(in<QLineEdit>("date")->text(), QStringLiteral("2025-03-01"));
    // No payment method was given, and none is preselected, so the user has to choose.
    EXPECT_EQ(in<QComboBox>("method")->currentIndex(), -1);
    test::saveScreenshot(*dialog, QStringLiteral("record-form-dialog"));

    // 0.005 is below the minimum of 0.01 and 2025-3-1 lacks the two-digit month and day. With the
    // category empty and no method chosen, four fields fail in one submit, each with its own
    // message.
    type("amount", QStringLiteral("0.005"));
    type("date", QStringLiteral("2025-3-1"));
    click("record-form-submit");
    EXPECT_EQ(in<QLabel>("category-error")->text(), QStringLiteral("Enter Category"));
    EXPECT_EQ(in<QLabel>("amount-error")->text(), QStringLiteral("Enter a valid Amount"));
    EXPECT_EQ(in<QLabel>("date-error")->text(), QStringLiteral("Use YYYY-MM-DD"));
    EXPECT_EQ(in<QLabel>("method-error")->text(), QStringLiteral("Choose Payment method"));
    EXPECT_FALSE(in<QLabel>("description-error")->isVisible());
    test::saveScreenshot(*dialog, QStringLiteral("record-form-validation"));

    type("category", QStringLiteral("Gas"));
    type("amount", QStringLiteral("42.5"));
    type("date", QStringLiteral("2025-03-02"));
    choose("method", QStringLiteral("Card"));
    // The button of a single option is named by the field's key, a colon and the option.
    click("tags:Bar");
    click("reimbursable");
    QTest::keyClicks(in<QPlainTextEdit>("description"), QStringLiteral("Cylinder"));
    held.failure = "Wait for the current change to finish.";
    // `released` is still false, so the save hangs in its wait loop during all the checks below.
    click("record-form-submit");

    // Saving: both buttons off, the submit says so, the fields ignore input, Escape does nothing.
    auto* submit = in<QPushButton>("record-form-submit");
    EXPECT_EQ(submit->text(), QStringLiteral("Saving…"));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(in<QPushButton>("record-form-cancel")->isEnabled());
    EXPECT_FALSE(in<QLineEdit>("category")->isEnabled());
    EXPECT_TRUE(in<QWidget>("record-form-progress")->isVisible());
    // A QDialog closes on Escape by default, so staying open shows that the form holds the key
    // back during a save.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    held.released = true;
    // Setting the flag changes nothing by itself: the event loop has to run for the sleep to end
    // and the step to go on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return submit->isEnabled(); }));
    EXPECT_EQ(in<QLabel>("record-form-error")->text(),
              QStringLiteral("Wait for the current change to finish."));
    EXPECT_EQ(in<QLineEdit>("category")->text(), QStringLiteral("Gas"));
    EXPECT_EQ(submit->text(), QStringLiteral("Save"));
    EXPECT_FALSE(finished);
    // The fields were off while saving; after the refusal the keyboard is back in the form.
    EXPECT_EQ(QApplication::focusWidget(), in<QWidget>("category"));

    held.failure.reset();
    click("record-form-submit");
    // The first save used up the flag, so this one also waits until it is set here.
    held.released = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    ASSERT_TRUE(result);
    // The keys stand in the order they enter the record: the given date, the starting values of
    // switch, tags and lines, the chosen method, then the typed texts at submit.
    EXPECT_EQ(*result, Json::parse(R"({"date": "2025-03-02", "reimbursable": true, "tags": ["Bar"],
        "lines": [], "method": "card", "category": "Gas", "amount": 42.5, "description": "Cylinder"})"));
    EXPECT_EQ(held.saved.size(), 1u);
    // The answer may arrive before the form has left the screen, so its going is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() == nullptr; }));
}

TEST_F(RecordDialogTest, NarrowWindowShowsABottomSheetThatOnlyItsButtonsClose) {
    openWindow(480, 820);
    open({.title = "Add Expenses", .fields = expenseFields(), .sources = paymentTypes()});
    ASSERT_NE(form(), nullptr);
    // The sheet is a child of the window, not a top-level window of its own as the dialog is.
    EXPECT_EQ(form()->window(), &window);
    QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("record-form-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(behind->isEnabled()) << "what is behind the sheet takes no input";
    test::saveScreenshot(window, QStringLiteral("record-form-sheet"));

    // Neither the backdrop nor the form's own cancel while typing closes it by accident.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());

    // A nested row form opens as a sheet over it; saving it lists the row.
    click("lines-add-row");
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(in<QLabel>("record-form-title")->text(), QStringLiteral("Add Items"));
    type("name", QStringLiteral("Gas cylinder"));
    type("quantity", QStringLiteral("2"));
    test::saveScreenshot(window, QStringLiteral("record-form-sheet-nested"));
    click("record-form-submit");
    // The lookup covers only the newest form, so this waits both for the nested form to close and
    // for the new row to appear in the outer one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QToolButton>("lines-row-0") != nullptr; }));
    EXPECT_TRUE(in<QToolButton>("lines-row-0")->text().startsWith(QStringLiteral("Gas cylinder")));

    EXPECT_EQ(QApplication::focusWidget(), in<QWidget>("lines-add-row"))
        << "the keyboard focus is back where it was before the nested form";
    // With no save running, Escape pressed in a field cancels the whole form.
    QTest::keyClick(in<QLineEdit>("category"), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    // Finished without a result is how a cancel is told from a save.
    EXPECT_FALSE(result);
    QApplication::processEvents();
    EXPECT_TRUE(behind->isEnabled());
}

} // namespace
} // namespace brovana
