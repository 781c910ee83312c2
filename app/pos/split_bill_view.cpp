/*
 * Shows a bill split as a widget and turns clicks and typing into calls on it. The model keeps the
 * split: a control calls a setter or pay(), the model emits changed(), and render() copies the
 * model's state back into the widgets. The part cards are rebuilt on every render, while the
 * editor is rebuilt only when the mode or the number of people changes, so that a field keeps its
 * text cursor during typing. The view also supplies the prompts that the model's payment step asks
 * with, and a helper opens the view in a dialog.
 */
#include "pos/split_bill_view.h"

#include "pos/register_dialogs.h"
#include "records/forms/record_dialog.h"
#include "ui/accessibility.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "ui/theme.h"
#include "ui/transient_notice.h"

#include <QButtonGroup>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

using Mode = SplitBill::Mode;
using PartState = SplitBill::PartState;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

void clear(QLayout* layout) {
    // Hiding takes the widget off the screen at once, and deleteLater() lets a signal or event
    // still being handled by it finish first. Deleting the layout item does not delete its widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QScrollArea* scrolling(QWidget* content, const QString& name) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

// What a part's share holds besides its items, in words: "Discount −INR 2.00 · Tax INR 1.20".
QString shareText(const SplitBill& split, const pricing::BillAmounts& share) {
    QStringList parts;
    // Amounts of zero are left out. A deduction is passed as a positive number and gets its minus
    // sign here.
    const auto add = [&](const char* name, std::int64_t cents, bool deducted = false) {
        if (cents != 0)
            parts << QStringLiteral("%1 %2%3").arg(QLatin1String(name),
                                                   deducted ? QStringLiteral("−") : QString(),
                                                   qs(split.money(cents)));
    };
    add("Discount", share.discount, true);
    add("Tax", share.tax);
    add("Tax included", share.includedTax);
    add("Service", share.service);
    add("Delivery", share.deliveryFee);
    add("Rounding", share.rounding);
    add("Paid before", share.paid);
    return parts.join(QStringLiteral(" · "));
}

QString linesText(const std::vector<pricing::PartLine>& lines) {
    QStringList names;
    // Three significant digits: a half reads "Tea × 0.5" and a third "Tea × 0.333".
    for (const pricing::PartLine& line : lines)
        names << QStringLiteral("%1 × %2").arg(qs(line.name)).arg(line.qty, 0, 'g', 3);
    return names.join(QStringLiteral(", "));
}

QString stateText(const SplitBill::Part& part) {
    switch (part.state) {
    case PartState::Due:
        return QStringLiteral("Due");
    case PartState::Paid:
        return QStringLiteral("Paid · ") + qs(part.method);
    case PartState::Waiting:
        return QStringLiteral("Paid offline · %1 · waiting to sync").arg(qs(part.method));
    }
    return {};
}

} // namespace

// The two layouts are created on m_editor and m_partsBox, so the class must declare those widgets
// ahead of them. The constructor builds the fixed frame of the view once; what changes with the
// split is filled in by render().
SplitBillView::SplitBillView(SplitBill& split, QWidget* parent)
    : QWidget(parent)
    , m_split(split)
    , m_dialogs(std::make_unique<RegisterDialogs>(this))
    , m_summary(ui::label({}, "body-muted"))
    , m_people(new QSpinBox)
    , m_editor(new QWidget)
    , m_editorLayout(new QVBoxLayout(m_editor))
    , m_partsBox(new QWidget)
    , m_partsLayout(new QVBoxLayout(m_partsBox))
    , m_progress(ui::label({}, "title"))
    , m_problem(ui::label({}, "body-muted"))
    , m_error(ui::label({}, "error"))
    , m_busy(new QProgressBar)
    , m_close(ui::button(QStringLiteral("Close"), "text", QStringLiteral("split-close"))) {
    setObjectName(QStringLiteral("split-bill"));
    setAccessibleName(QStringLiteral("Split bill"));
    // The model's pay() returns without doing anything until it has prompts, so this comes before
    // any Pay button exists.
    m_split.setPrompts(m_dialogs.get());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = ui::label(QStringLiteral("Split bill"), "headline");
    title->setObjectName(QStringLiteral("split-title"));
    header->addWidget(title, 1);
    // In a dialog a push button is auto-default, and Enter in an amount field could press it.
    m_close->setAutoDefault(false);
    m_close->setToolTip(QStringLiteral("Close (Esc)"));
    header->addWidget(m_close);
    root->addLayout(header);
    m_summary->setObjectName(QStringLiteral("split-summary"));
    m_summary->setWordWrap(true);
    root->addWidget(m_summary);

    auto* controls = new QWidget;
    auto* controlsLayout = new ui::FlowLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->addWidget(buildModes());
    auto* peopleBox = new QWidget;
    auto* peopleLayout = new QHBoxLayout(peopleBox);
    peopleLayout->setContentsMargins(0, 0, 0, 0);
    m_people->setObjectName(QStringLiteral("split-people"));
    m_people->setRange(SplitBill::fewestPeople, SplitBill::mostPeople);
    m_people->setValue(m_split.people());
    m_people->setMinimumHeight(36);
    peopleLayout->addWidget(ui::fieldLabel(QStringLiteral("People"), m_people, "body-muted"));
    peopleLayout->addWidget(m_people);
    controlsLayout->addWidget(peopleBox);
    root->addWidget(controls);
    // Connected after the initial value is set, so setting it does not call back into the model.
    connect(m_people, &QSpinBox::valueChanged, this,
            [this](int people) { m_split.setPeople(people); });

    m_editor->setObjectName(QStringLiteral("split-editor"));
    m_editorLayout->setContentsMargins(0, 0, 8, 0);
    m_editorLayout->setSpacing(8);
    m_partsBox->setObjectName(QStringLiteral("split-parts"));
    m_partsBox->setAccessibleName(QStringLiteral("Parts"));
    m_partsLayout->setContentsMargins(0, 0, 8, 0);
    m_partsLayout->setSpacing(8);
    // A plain QBoxLayout because its direction can be switched later; arrange() does that by
    // width.
    m_body = new QBoxLayout(QBoxLayout::LeftToRight);
    m_body->setSpacing(20);
    m_body->addWidget(scrolling(m_editor, QStringLiteral("split-editor-scroll")), 1);
    m_body->addWidget(scrolling(m_partsBox, QStringLiteral("split-parts-scroll")), 1);
    root->addLayout(m_body, 1);

    root->addWidget(ui::divider());
    m_progress->setObjectName(QStringLiteral("split-progress"));
    m_progress->setWordWrap(true);
    root->addWidget(m_progress);
    m_problem->setObjectName(QStringLiteral("split-problem"));
    m_problem->setWordWrap(true);
    root->addWidget(m_problem);
    m_error->setObjectName(QStringLiteral("split-error"));
    m_error->setWordWrap(true);
    root->addWidget(m_error);
    m_busy->setObjectName(QStringLiteral("split-busy"));
    // A range of 0 to 0 makes the bar show endless motion instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(4);
    m_busy->setAccessibleName(QStringLiteral("Working"));
    root->addWidget(m_busy);

    connect(m_close, &QPushButton::clicked, this, &SplitBillView::closeRequested);
    connect(&m_split, &SplitBill::changed, this, &SplitBillView::render);
    // The model emitted changed() for its first result in its own constructor, before this
    // connection, so the first render is called by hand.
    render();
}

SplitBillView::~SplitBillView() {
    if (m_split.prompts() == m_dialogs.get())
        m_split.setPrompts(nullptr);
}

QWidget* SplitBillView::buildModes() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("split-modes"));
    frame->setAccessibleName(QStringLiteral("Split"));
    const auto scheme = ui::ColorScheme::brovana();
    // The id selector keeps the border and background on the frame itself; it must match the
    // object name set above.
    frame->setStyleSheet(
        QStringLiteral("QFrame#split-modes { border: 1px solid %1; border-radius: 20px; "
                       "background: %2; }"
                       "QToolButton { border-radius: 17px; padding: 8px 14px; font-weight: 600; }"
                       "QToolButton:checked { background: %3; color: %4; }"
                       "QToolButton:focus { border: 2px solid %5; }")
            .arg(scheme.outline.name(), scheme.surfaceBright.name(),
                 scheme.secondaryContainer.name(), scheme.onSecondaryContainer.name(),
                 scheme.primary.name()));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    // The group is exclusive by default: checking one button unchecks the others.
    auto* group = new QButtonGroup(frame);
    struct ModeButton {
        Mode mode;
        const char* text;
        const char* name;
    };
    // The order must match the Mode enumerators, as render() compares a button's index with the
    // mode's number.
    const ModeButton modes[] = {{Mode::Equally, "Equally", "split-mode-equally"},
                                {Mode::ByItems, "By items", "split-mode-items"},
                                {Mode::ByAmounts, "By amounts", "split-mode-amounts"}};
    for (const auto& [mode, text, name] : modes) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromLatin1(text));
        button->setAccessibleName(QStringLiteral("Split ") + QString::fromLatin1(text).toLower());
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
        layout->addWidget(button);
        m_modes.push_back(button);
        // clicked is emitted for a click but not by setChecked(), so render() can set the buttons
        // without changing the mode.
        connect(button, &QToolButton::clicked, this, [this, mode] { m_split.setMode(mode); });
    }
    return frame;
}

void SplitBillView::render() {
    const bool editable = !m_split.fixed() && !m_split.busy();
    m_summary->setText(QStringLiteral("Order %1 · Balance %2")
                           .arg(qs(m_split.orderId()), qs(m_split.money(m_split.balance()))));
    for (std::size_t i = 0; i < m_modes.size(); ++i) {
        // Unchecking the checked button of an exclusive group has no effect; the old mode's button
        // goes out when the new one is checked.
        m_modes[i]->setChecked(static_cast<int>(m_split.mode()) == static_cast<int>(i));
        m_modes[i]->setEnabled(editable);
    }
    m_people->setEnabled(editable);
    // setValue() emits valueChanged and so calls setPeople() again, which returns at once because
    // the count is the same.
    if (m_people->value() != m_split.people())
        m_people->setValue(m_split.people());
    renderEditor();
    renderParts();
    // With a balance of 100.00, 20.00 paid before and one part of 50.00 paid, this reads "Paid
    // 70.00 · Left 50.00". Once settled, only the payments of this split are counted.
    m_progress->setText(
        m_split.settled()
            ? QStringLiteral("Order settled · Paid %1").arg(qs(m_split.money(m_split.paidNow())))
            : QStringLiteral("Paid %1 · Left %2")
                  .arg(qs(m_split.money(m_split.paidBefore() + m_split.paidNow())),
                       qs(m_split.money(m_split.left()))));
    m_problem->setText(qs(m_split.problem()));
    // A problem concerns a split that can still be changed, so it is hidden once a part is paid.
    m_problem->setVisible(!m_split.problem().empty() && !m_split.fixed());
    m_error->setText(qs(m_split.error()));
    m_error->setVisible(!m_split.error().empty());
    m_busy->setVisible(m_split.busy());
}

void SplitBillView::renderEditor() {
    const bool editable = !m_split.fixed() && !m_split.busy();
    // Each keystroke in an amount field leads to a render, and rebuilding then would delete the
    // field being typed in.
    if (m_editorPeople != m_split.people() || m_editorMode != m_split.mode()) {
        m_editorMode = m_split.mode();
        m_editorPeople = m_split.people();
        // These lists point at widgets that clear() is about to schedule for deletion, so they are
        // emptied first and refilled by the builders below.
        m_unitToggles.clear();
        m_amounts.clear();
        clear(m_editorLayout);
        if (m_editorMode == Mode::ByItems)
            renderUnits();
        else if (m_editorMode == Mode::ByAmounts)
            renderAmounts();
        else
            m_editorLayout->addWidget(ui::label(
                QStringLiteral("Each guest pays the same share; the last part takes any odd cent."),
                "body-muted"));
        m_editorLayout->addStretch();
    }
    const auto& units = m_split.units();
    for (std::size_t u = 0; u < m_unitToggles.size() && u < units.size(); ++u)
        for (std::size_t p = 0; p < m_unitToggles[u].size(); ++p) {
            // Taken from the model, which decides who has the unit, since a click flips the button
            // by itself.
            m_unitToggles[u][p]->setChecked(units[u].people[p]);
            m_unitToggles[u][p]->setEnabled(editable);
        }
    // Read-only instead of disabled, so the typed amounts can still be selected and read.
    for (QLineEdit* amount : m_amounts)
        amount->setReadOnly(!editable);
}

void SplitBillView::renderUnits() {
    const auto scheme = ui::ColorScheme::brovana();
    const QString toggleStyle =
        QStringLiteral(
            "QToolButton { border: 1px solid %1; border-radius: 16px; font-weight: 600; }"
            "QToolButton:checked { background: %2; color: %3; border-color: %2; }"
            "QToolButton:focus { border: 2px solid %4; }")
            .arg(scheme.outlineVariant.name(), scheme.primary.name(), scheme.onPrimary.name(),
                 scheme.primaryContainer.name());
    const auto& units = m_split.units();
    for (std::size_t u = 0; u < units.size(); ++u) {
        const SplitBill::Unit& unit = units[u];
        const QString name =
            qs(unit.name) +
            (unit.position.empty() ? QString() : QStringLiteral(" · ") + qs(unit.position));
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("split-unit-%1").arg(u));
        row->setAccessibleName(name);
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(4);
        auto* title = ui::label(name, nullptr);
        title->setWordWrap(true);
        layout->addWidget(title);
        auto* toggles = new QWidget;
        auto* flow = new ui::FlowLayout(toggles);
        flow->setContentsMargins(0, 0, 0, 0);
        std::vector<QToolButton*> buttons;
        for (int p = 0; p < m_split.people(); ++p) {
            auto* toggle = new QToolButton;
            toggle->setObjectName(QStringLiteral("split-unit-%1-guest-%2").arg(u).arg(p));
            toggle->setText(QString::number(p + 1));
            toggle->setCheckable(true);
            toggle->setFixedSize(32, 32);
            toggle->setStyleSheet(toggleStyle);
            toggle->setToolTip(qs(SplitBill::personName(p)));
            toggle->setAccessibleName(qs(SplitBill::personName(p)) + QStringLiteral(": ") + name);
            flow->addWidget(toggle);
            buttons.push_back(toggle);
            // The captured index stays valid because the model builds its units once and later
            // changes only who takes them.
            connect(toggle, &QToolButton::clicked, this,
                    [this, u, p] { m_split.toggleUnit(static_cast<int>(u), p); });
        }
        layout->addWidget(toggles);
        m_editorLayout->addWidget(row);
        // Pushed in unit and guest order, which is how renderEditor() finds the toggle for
        // units[u].people[p].
        m_unitToggles.push_back(std::move(buttons));
    }
}

void SplitBillView::renderAmounts() {
    const int people = m_split.people();
    for (int i = 0; i < people; ++i) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString guest = qs(SplitBill::personName(i));
        // With 3 people, guests 1 and 2 get a field and guest 3 takes the rest, matching the
        // model's list, which holds one text fewer than there are people.
        if (i + 1 < people) {
            // Starts from the model's text, so amounts typed earlier come back after switching to
            // another mode and back.
            auto* amount = new QLineEdit(m_split.amountText(i));
            amount->setObjectName(QStringLiteral("split-amount-%1").arg(i));
            amount->setPlaceholderText(QStringLiteral("0.00"));
            amount->setMinimumHeight(36);
            amount->setMaximumWidth(180);
            layout->addWidget(ui::fieldLabel(guest, amount, nullptr), 1);
            layout->addWidget(amount);
            m_amounts.push_back(amount);
            // textEdited reports only the user's typing, not text set by code.
            connect(amount, &QLineEdit::textEdited, this,
                    [this, i](const QString& text) { m_split.setAmount(i, text); });
        } else {
            layout->addWidget(ui::label(guest, nullptr), 1);
            auto* rest = ui::label(QStringLiteral("Takes the rest"), "body-muted");
            rest->setObjectName(QStringLiteral("split-amount-rest"));
            layout->addWidget(rest);
        }
        m_editorLayout->addWidget(row);
    }
}

void SplitBillView::renderParts() {
    // A focused Pay button is about to be deleted, so its part is noted before the cards are
    // cleared. With the focus elsewhere, as while an amount is typed, the value is -1 and the
    // focus is left alone.
    const QWidget* focused = focusWidget();
    const int focusedPart =
        focused && m_partsBox->isAncestorOf(focused) ? focused->property("part").toInt() : -1;
    clear(m_partsLayout);
    // An earlier payment's error does not block paying; only a problem with the split or a running
    // payment does.
    const bool payable = m_split.problem().empty() && !m_split.busy();
    QPushButton* nextFocus = nullptr;
    const auto& parts = m_split.parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SplitBill::Part& part = parts[i];
        const QString guest = qs(SplitBill::personName(static_cast<int>(i)));
        const QString due = qs(m_split.money(part.bill.due));
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("split-part-%1").arg(i));
        card->setProperty("surface", QStringLiteral("card"));
        auto* layout = new QHBoxLayout(card);
        layout->setContentsMargins(14, 10, 14, 10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::label(guest, "title"));
        const QString lines = linesText(part.bill.lines);
        const QString share = shareText(m_split, part.bill.share);
        for (const QString& text : {lines, share})
            if (!text.isEmpty()) {
                auto* caption = ui::label(text, "caption");
                caption->setWordWrap(true);
                texts->addWidget(caption);
            }
        auto* state =
            ui::label(stateText(part), part.state == PartState::Due ? "body-muted" : nullptr);
        state->setObjectName(QStringLiteral("split-part-%1-state").arg(i));
        texts->addWidget(state);
        layout->addLayout(texts, 1);
        auto* amount = ui::label(due, "headline");
        amount->setObjectName(QStringLiteral("split-part-%1-amount").arg(i));
        layout->addWidget(amount, 0, Qt::AlignVCenter);
        card->setAccessibleName(QStringLiteral("%1, %2, %3").arg(guest, due, stateText(part)));
        if (part.state == PartState::Due) {
            auto* pay = ui::button(QStringLiteral("Pay"), "filled",
                                   QStringLiteral("split-part-%1-pay").arg(i));
            pay->setAutoDefault(false);
            pay->setAccessibleName(QStringLiteral("Pay %1 for %2").arg(due, guest));
            // Read back at the top of the next render to find which part had the focus.
            pay->setProperty("part", static_cast<int>(i));
            // The same tests as in pay(), so an enabled button does not start a call that returns
            // at once.
            pay->setEnabled(payable && part.bill.due > 0);
            layout->addWidget(pay, 0, Qt::AlignVCenter);
            const int index = static_cast<int>(i);
            connect(pay, &QPushButton::clicked, this,
                    [this, index] { ui::launch(this, m_split.pay(index)); });
            // Picks the first usable button at or after the part that had the focus; paid parts
            // and disabled buttons are passed over.
            if (!nextFocus && focusedPart >= 0 && index >= focusedPart && pay->isEnabled())
                nextFocus = pay;
        }
        m_partsLayout->addWidget(card);
    }
    m_partsLayout->addStretch();
    // Done after the loop, when the new cards belong to the parts box and the button is in this
    // window.
    if (nextFocus)
        nextFocus->setFocus(Qt::OtherFocusReason);
}

void SplitBillView::arrange() {
    // At exactly sideBySideWidth the panes are stacked; side by side needs more.
    const bool side = width() > sideBySideWidth;
    m_body->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void SplitBillView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Opens the dialog and returns at once without waiting for it to close. The dialog deletes itself
// on closing, so the returned pointer is good only while it is open.
QWidget* showSplitBill(QWidget* context, SplitBill* split) {
    QWidget* host = ui::overlayHost(context);
    auto* dialog = new QDialog(host);
    dialog->setObjectName(QStringLiteral("split-bill-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Split bill"));
    dialog->setAccessibleName(QStringLiteral("Split bill"));
    dialog->setModal(true);
    split->setParent(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    auto* view = new SplitBillView(*split);
    layout->addWidget(view);
    QObject::connect(view, &SplitBillView::closeRequested, dialog, &QDialog::reject);
    const QRect area = host->window()->geometry();
    // In a narrow window the dialog covers the whole window instead of floating over it.
    if (area.width() <= RecordDialog::wideWidth) {
        dialog->setGeometry(area);
    } else {
        // Leaves 40 pixels on each side until the largest size is reached: a window of 1600 by 800
        // gives a dialog of 1100 by 720.
        dialog->resize(std::min(area.width() - 80, 1100), std::min(area.height() - 80, 760));
        dialog->move(area.center() - dialog->rect().center());
    }
    dialog->open();
    return dialog;
}

} // namespace brovana
