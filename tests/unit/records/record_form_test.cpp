/*
 * Checks the field rules and the state of a record form without any widgets. The first tests cover
 * the plain functions that turn typed text into a message or a saved value, build drop-down
 * choices and title rows. The others drive a form through submit, cancel and row editing, running
 * its coroutines to their end with `test::run`. Small structs serve as save step and as opener of
 * nested forms; they record what the form hands over and answer or fail as told. The form reaches
 * them through a pointer, so they have to live as long as it uses them.
 */
#include "core/api_exception.h"
#include "core/records.h"
#include "records/forms/field_rules.h"
#include "records/forms/record_form.h"
#include "support/task_outcome.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// The last argument is the smallest amount that passes: 0.005 is refused and 300 accepted.
Json amountField() {
    return field("amount", "Amount", "number", true, std::nullopt, std::nullopt, 0.01);
}

// Text of nothing but spaces counts as empty, which only a required field refuses. A type the
// rules don't know still gets the required check, as the last case shows.
TEST(FieldRules, TextValidationMessages) {
    // A second minimum shows that the limit comes from the field and is itself allowed: 0.05 fails
    // and 0.1 passes.
    const Json hours = field("hours", "Hours", "number", true, std::nullopt, std::nullopt, 0.1);
    // No message means that the text passes. For dates the shape is judged before the calendar:
    // 2025-3-1 has the wrong shape, while 2025-02-30 has the right one but names no real day. The
    // hint in a label is no rule, so "March" passes for a text field labelled with YYYY-MM.
    const struct {
        Json field;
        const char* text;
        std::optional<std::string> message;
    } cases[] = {
        {amountField(), "", "Enter Amount"},
        {amountField(), "   ", "Enter Amount"},
        {amountField(), "0.005", "Enter a valid Amount"},
        {amountField(), "12abc", "Enter a valid Amount"},
        {amountField(), " 12.50 ", std::nullopt},
        {field("quantity", "Quantity", "number"), "", std::nullopt},
        {field("quantity", "Quantity", "number"), "-3", std::nullopt},
        {hours, "0.05", "Enter a valid Hours"},
        {hours, "0.1", std::nullopt},
        {field("date", "Date", "date", true), "2025-3-1", "Use YYYY-MM-DD"},
        {field("date", "Date", "date", true), "2025-03-01", std::nullopt},
        {field("date", "Date", "date", true), "2025-02-30", "Enter a valid date"},
        {field("date", "Date", "date"), "2025-03-01 10:00", "Use YYYY-MM-DD"},
        {field("start", "Arrival", "datetime-local", true), "2025-03-01 14:30", std::nullopt},
        {field("start", "Arrival", "datetime-local", true), "2025-03-01T14:30:15.250+05:30",
         std::nullopt},
        {field("start", "Arrival", "datetime-local", true), "tomorrow", "Enter a valid date"},
        {field("month", "Month (YYYY-MM)", "text", true), "March", std::nullopt},
        {field("email", "Email", "email"), "ann@example", "Enter a valid email"},
        {field("email", "Email", "email"), "ann @example.com", "Enter a valid email"},
        {field("email", "Email", "email"), "ann@example.com", std::nullopt},
        {field("fileUrl", "Document URL", "url", true), "example.com/a", "Enter a complete URL"},
        {field("fileUrl", "Document URL", "url", true), "https://example.com/a", std::nullopt},
        {Json{{"key", "x"}, {"label", "Loose"}, {"type", "unknown"}, {"required", true}}, "",
         "Enter Loose"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textError(c.field, c.text), c.message) << c.field.dump() << " '" << c.text << "'";
}

// The device's time zone for one test: Asia/Kolkata is five and a half hours ahead of UTC.
class TimeZone {
public:
    // The old value is read in the initializer list, before the body overwrites it.
    explicit TimeZone(const char* zone)
        : m_previous(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // Makes the C library take up the changed variable.
        tzset();
    }
    // qgetenv gives an empty value for an unset variable, so empty is put back by removing the
    // variable.
    ~TimeZone() {
        if (m_previous.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        // Needed here too, or the C library could go on using the test's zone in later tests.
        tzset();
    }

private:
    QByteArray m_previous;
};

// With the zone fixed, a local time has one right answer on any machine: 14:30 in India less 5:30
// is 09:00 UTC. Text that carries its own zone, such as 14:30Z, is not shifted.
TEST(FieldRules, SavedValues) {
    // Has to be a named object: an unnamed one would be destroyed at the end of this line and
    // restore the old zone at once.
    const TimeZone india("Asia/Kolkata");
    const Json arrival = field("start", "Arrival", "datetime-local");
    const Json quantity = field("quantity", "Quantity", "number");
    // An empty number is saved as 0 and an empty time as empty text. Trimming takes spaces from
    // the ends only, so the line break inside the notes stays.
    const struct {
        Json field;
        const char* text;
        Json saved;
    } cases[] = {
        {quantity, "", 0},
        {quantity, " 12.50 ", 12.5},
        {quantity, "3", 3},
        {field("name", "Name"), "  Ann  ", "Ann"},
        {field("notes", "Notes", "textarea"), " two\nlines ", "two\nlines"},
        {arrival, "2025-03-01 14:30", "2025-03-01T09:00:00.000Z"},
        {arrival, "2025-03-01T14:30:05.5", "2025-03-01T09:00:05.500Z"},
        {arrival, "2025-03-01T14:30Z", "2025-03-01T14:30:00.000Z"},
        {arrival, "", ""},
    };
    for (const auto& c : cases) {
        const Json saved = savedText(c.field, c.text);
        EXPECT_EQ(saved, c.saved) << c.field.dump() << " '" << c.text << "'";
        // Json numbers compare by value, so 3 and 3.0 would pass the check above. Comparing types
        // makes sure that "3" is saved as an integer.
        EXPECT_EQ(saved.type(), c.saved.type()) << c.text;
    }
}

TEST(FieldRules, DropDownChoices) {
    // Of five entries two are usable. The second 7 repeats an id, the empty id can't be chosen and
    // "stray" is no record, while v2 has no name and so shows its id.
    const Json sources = {{"vendors",
                           {{{"id", 7}, {"name", "Fresh Farms"}},
                            {{"id", "v2"}},
                            {{"id", 7}, {"name", "Duplicate"}},
                            {{"id", ""}, {"name", "No id"}},
                            "stray"}}};
    // Writes a choice as id=name, so "=None" below is the choice with an empty id.
    const auto names = [](const std::vector<Choice>& choices) {
        std::vector<std::string> out;
        for (const auto& choice : choices)
            out.push_back(choice.id + "=" + choice.name);
        return out;
    };
    // A lookup path wins over fixed options; ids are text, the first name of an id is kept.
    Json vendor =
        field("vendorId", "Supplier", "reference", true, Json::array({"ignored"}), "vendors");
    EXPECT_EQ(names(dropDownChoices(vendor, sources)),
              (std::vector<std::string>{"7=Fresh Farms", "v2=v2"}));
    // Plain text options are both id and name; an optional field offers "None" first.
    const Json shift = field("kind", "Shift", "select", false, Json::array({"opening", "closing"}));
    EXPECT_EQ(names(dropDownChoices(shift, sources)),
              (std::vector<std::string>{"=None", "opening=opening", "closing=closing"}));
    // "source" is read when "collection" is absent.
    const Json bySource = {{"key", "v"},
                           {"label", "V"},
                           {"type", "select"},
                           {"required", true},
                           {"source", "vendors"}};
    // The same two usable vendors as above, with no "None" because the field is required.
    EXPECT_EQ(dropDownChoices(bySource, sources).size(), 2u);
}

// A title is the name if there is one, then an id, then the position counted from one, so index 2
// gives "Row 3". An id that is not text is written as JSON.
TEST(FieldRules, RowTitlesAndSubtitles) {
    EXPECT_EQ(rowTitle(Json{{"name", "Rice"}, {"id", "r1"}}, 0), "Rice");
    EXPECT_EQ(rowTitle(Json{{"ingredientId", "ing-2"}}, 0), "ing-2");
    EXPECT_EQ(rowTitle(Json{{"id", Json{{"a", 1}}}}, 0), R"({"a":1})");
    EXPECT_EQ(rowTitle(Json{{"quantity", 2}}, 2), "Row 3");
    // The keys keep their order and are split at capitals, so itemId reads "item Id". The list
    // under "tags" is left out.
    EXPECT_EQ(rowSubtitle(Json{{"itemId", "i1"}, {"quantity", 2.0}, {"tags", {1}}, {"ok", true}}),
              "item Id: i1 · quantity: 2.0 · ok: true");
    const Json columns = rowColumns(field("leads", "Restaurant leads", "rows"));
    std::vector<std::string> labels;
    for (const Json& column : columns)
        labels.push_back(fieldLabel(column));
    EXPECT_EQ(labels, (std::vector<std::string>{"Name", "Quantity", "Amount"}));
}

// A form whose save step records the values it was given and fails while `failWith` is set.
struct SaveProbe {
    // Filled before the step fails, so refused saves are counted as well.
    std::vector<Json> saved;
    // Stays set after a throw, so every save fails until the test clears it.
    std::optional<ApiException> failWith;

    SaveStep step() {
        return [this](Json values) { return run(this, std::move(values)); };
    }
    static QCoro::Task<void> run(SaveProbe* probe, Json values) {
        probe->saved.push_back(values);
        if (probe->failWith)
            throw *probe->failWith;
        // This keyword makes the function a coroutine, so the exception above reaches whoever
        // awaits the task instead of leaving the call itself.
        co_return;
    }
};

TEST(RecordForm, ChoicesAndSwitchesSaveTheirValues) {
    const Json fields = Json::array({
        field("vendorId", "Supplier", "reference", true, std::nullopt, "vendors"),
        field("kind", "Shift", "select", false, Json::array({"opening", "closing"})),
        field("priority", "Priority", "select", false, Json::array({"High", "Low"})),
        field("active", "Active", "checkbox"),
        field("events", "Events", "choices", false, Json::array({"a", "b", "c"})),
    });
    // Declared before the form, so it is destroyed after it and the step's pointer stays good.
    SaveProbe probe;
    // "gone" and "Someday" are not among the choices. The required supplier is therefore refused,
    // while the optional priority is saved as empty text.
    RecordForm form({.title = "Form",
                     .fields = fields,
                     .initial = {{"vendorId", "gone"}, {"priority", "Someday"}},
                     .sources = {{"vendors", {{{"id", "v1"}, {"name", "Fresh Farms"}}}}},
                     .onSave = probe.step()});
    // Starting values of editors the record lacks.
    EXPECT_EQ(form.value()["active"], false);
    EXPECT_EQ(form.value()["events"], Json::array());

    // A current value that is not among the choices counts as none.
    test::run(form.submit());
    EXPECT_EQ(form.fieldError("vendorId"), QStringLiteral("Choose Supplier"));
    EXPECT_FALSE(form.fieldError("kind"));
    // A form with a failing field never reaches its save step.
    EXPECT_TRUE(probe.saved.empty());

    form.setValue("vendorId", "v1");
    EXPECT_FALSE(form.fieldError("vendorId"));
    // Toggling "c" twice switches it on and off again, which leaves "a" and "b".
    for (const char* id : {"c", "a", "c", "b"})
        form.toggleChoice("events", id);
    test::run(form.submit());
    ASSERT_EQ(probe.saved.size(), 1u);
    // "kind" comes last because it was neither given nor filled in at the start, and enters the
    // record only on submit.
    EXPECT_EQ(probe.saved[0], Json::parse(R"({"vendorId": "v1", "priority": "", "active": false,
                              "events": ["a", "b"], "kind": ""})"));
    EXPECT_TRUE(form.isFinished());
    EXPECT_EQ(form.result(), probe.saved[0]);
}

TEST(RecordForm, TypedTextIsWrittenOnSubmitAndKeptAfterAFailedSave) {
    SaveProbe probe;
    probe.failWith = ApiException("Wait for the current change to finish.");
    // "extra" has no field, so the form can't edit it but has to carry it through to the saved
    // record.
    RecordForm form({.title = "Collect",
                     .fields = Json::array({amountField(), field("reference", "Reference")}),
                     .initial = {{"amount", 500}, {"extra", "kept"}},
                     .onSave = probe.step()});
    EXPECT_EQ(form.text("amount"), QStringLiteral("500"));
    form.setText("amount", QStringLiteral("0.005"));
    test::run(form.submit());
    EXPECT_EQ(form.fieldError("amount"), QStringLiteral("Enter a valid Amount"));
    EXPECT_EQ(form.value()["amount"], 500) << "nothing is written while a field does not pass";

    // The editor keeps the spaces as typed, while the record gets the number 300.
    form.setText("amount", QStringLiteral(" 300 "));
    EXPECT_FALSE(form.fieldError("amount")) << "typing takes the message away";
    form.setText("reference", QStringLiteral("  R-1 "));
    test::run(form.submit());
    EXPECT_FALSE(form.saving());
    EXPECT_FALSE(form.isFinished());
    EXPECT_EQ(form.error(), QStringLiteral("Wait for the current change to finish."));
    EXPECT_EQ(form.text("amount"), QStringLiteral(" 300 "));
    // The record already holds the new values after the refused save, so a retry needs no
    // retyping.
    EXPECT_EQ(form.value(), Json::parse(R"({"amount": 300, "extra": "kept", "reference": "R-1"})"));

    probe.failWith.reset();
    test::run(form.submit());
    EXPECT_FALSE(form.error());
    EXPECT_TRUE(form.isFinished());
    // One refused save and one successful one.
    EXPECT_EQ(probe.saved.size(), 2u);
}

TEST(RecordForm, CancelIsRefusedWhileSaving) {
    // A save step that waits until the test lets it go.
    struct Gate {
        bool open = false;
        static QCoro::Task<void> wait(Gate* gate) {
            while (!gate->open)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
    } gate;
    // With no fields there is nothing to validate, so submit goes straight to the save step.
    RecordForm form({.title = "Confirm", .onSave = [&gate](Json) { return Gate::wait(&gate); }});
    // The task starts running when called and stops at the gate's first sleep, so the form is
    // already saving here. It is kept in a variable to be awaited below.
    auto saving = form.submit();
    EXPECT_TRUE(form.saving());
    form.cancel();
    // Changes are ignored during a save just as the cancel is, so the record can't drift from what
    // is being saved.
    form.setValue("late", true);
    EXPECT_FALSE(form.isFinished());
    EXPECT_FALSE(form.value().contains("late"));
    // The gate has to open before the task is awaited, or the wait would never end.
    gate.open = true;
    test::run(std::move(saving));
    EXPECT_TRUE(form.isFinished());
    EXPECT_EQ(form.result(), Json::object()) << "a form without fields saves an empty record";
}

// An opener that answers the given values for the next nested form, or none.
struct NestedForms {
    // In the order of opening, so index 3 is the fourth nested form.
    std::vector<RecordFormRequest> opened;
    // One answer is taken from the front for each form opened, so there must be one left whenever
    // a row is added or edited.
    std::vector<std::optional<Json>> answers;

    OpenForm opener() {
        return [this](RecordFormRequest request) { return answer(this, std::move(request)); };
    }
    static QCoro::Task<std::optional<Json>> answer(NestedForms* forms, RecordFormRequest request) {
        forms->opened.push_back(std::move(request));
        // Copied out first, because the erase below destroys the element.
        auto next = forms->answers.front();
        forms->answers.erase(forms->answers.begin());
        co_return next;
    }
};

TEST(RecordForm, NestedRowsAddEditRemoveAndCancel) {
    RecordForm form({.title = "Checklist",
                     .fields = Json::array({field("tasks", "Checklist items", "rows")}),
                     .sources = {{"inventory", Json::array()}}});
    NestedForms nested;
    // Three answers for the added rows, an empty one for the cancelled edit and a last one for the
    // edit that is saved.
    nested.answers = {Json{{"name", "Mop"}}, Json{{"quantity", 1}}, Json{{"quantity", 2}},
                      std::nullopt, Json{{"name", "Sweep"}}};
    // Passing no index adds a row at the end; passing one edits that row.
    for (int i = 0; i < 3; ++i)
        test::run(form.editRow("tasks", std::nullopt, nested.opener()));
    EXPECT_EQ(nested.opened[0].title, QStringLiteral("Add Checklist items"));
    EXPECT_EQ(nested.opened[0].fields, rowColumns(field("tasks", "", "rows")));
    // The nested form gets the outer form's sources, so its own fields can look up the same
    // records.
    EXPECT_EQ(nested.opened[0].sources, form.sources());
    const Json three = Json::parse(R"([{"name": "Mop"}, {"quantity": 1}, {"quantity": 2}])");
    EXPECT_EQ(form.value()["tasks"], three);

    // Cancelling a nested form leaves the rows as they were.
    test::run(form.editRow("tasks", 0, nested.opener()));
    // Editing titles the form with the label alone, and adding puts "Add" before it.
    EXPECT_EQ(nested.opened[3].title, QStringLiteral("Checklist items"));
    EXPECT_EQ(nested.opened[3].initial, three[0]);
    EXPECT_EQ(form.value()["tasks"], three);

    // Removing the second row makes the untitled third one "Row 2".
    form.removeRow("tasks", 1);
    const Json rows = form.value()["tasks"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rowTitle(rows[1], 1), "Row 2");

    // A saved nested form replaces its row.
    test::run(form.editRow("tasks", 1, nested.opener()));
    // The answer replaces the row as a whole and is not merged into it, so the old quantity is
    // gone.
    EXPECT_EQ(form.value()["tasks"], Json::parse(R"([{"name": "Mop"}, {"name": "Sweep"}])"));
}

} // namespace
} // namespace brovana
