/*
 * Shows a record as a column of captioned values and wraps that column in a scrolling dialog.
 * RecordDetails makes a plain item for a simple value and a collapsible RecordDetailsGroup for a
 * map or list. A group in turn fills its body with further RecordDetails, so nesting is followed
 * level by level and hidden keys are left out of nested maps shown that way. Each group builds its
 * body on first expansion, so the cost of deep records is paid only for what is opened.
 */
#include "records/record_details.h"

#include "core/records.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace brovana {

namespace {

// Matched exactly, case included, so another spelling of a key needs its own entry.
constexpr std::array<std::string_view, 5> hiddenKeys{"password", "passwordHash", "sessionToken",
                                                     "secret", "apiKey"};
constexpr int dialogContentWidth = 650;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* valueText(const Json& value, QWidget* parent) {
    const std::string text = label(value);
    auto* shown = ui::label(text.empty() ? QStringLiteral("—") : qtext(text), nullptr, parent);
    shown->setObjectName(QStringLiteral("record-details-value"));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long values must wrap, since the dialog turns horizontal scrolling off.
    shown->setWordWrap(true);
    return shown;
}

QWidget* plainItem(std::string_view key, const Json& value, QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(ui::label(qtext(humanize(key)), "caption", item));
    layout->addWidget(valueText(value, item));
    return item;
}

} // namespace

bool isHiddenKey(std::string_view key) {
    return std::ranges::find(hiddenKeys, key) != hiddenKeys.end();
}

RecordDetails::RecordDetails(const Json& record, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("record-details"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Anything but a map leaves an empty widget with its layout in place.
    if (!record.is_object())
        return;
    for (const auto& [key, value] : record.items()) {
        if (isHiddenKey(key))
            continue;
        // The type decides, not the content: an empty list still becomes a group, reading "0
        // records".
        QWidget* item = value.is_object() || value.is_array()
                            ? static_cast<QWidget*>(new RecordDetailsGroup(key, value, this))
                            : plainItem(key, value, this);
        item->setObjectName(QStringLiteral("record-details-entry"));
        // The raw key, because the caption shows only its humanized form.
        item->setProperty("key", qtext(key));
        layout->addWidget(item);
    }
}

// Takes its own copy of the value, because the body may be built long after the constructor
// returns. The class must declare m_body before m_bodyLayout, which is constructed on it.
RecordDetailsGroup::RecordDetailsGroup(std::string_view key, Json value, QWidget* parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_toggle(new QToolButton(this))
    , m_body(new QWidget(this))
    , m_bodyLayout(new QVBoxLayout(m_body)) {
    const QString subtitle = m_value.is_array()
                                 ? QString::number(m_value.size()) + QStringLiteral(" records")
                                 : QStringLiteral("Details");
    m_toggle->setObjectName(QStringLiteral("record-details-toggle"));
    m_toggle->setCheckable(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setIcon(ui::icon("chevron-right", ui::ColorScheme::brovana().onSurfaceVariant));
    m_toggle->setText(qtext(humanize(key)) + QStringLiteral("\n") + subtitle);
    m_toggle->setAccessibleDescription(subtitle);
    m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toggle->setStyleSheet(QStringLiteral("QToolButton { text-align: left; border-radius: 8px; }"
                                           "QToolButton:checked { background: transparent; }"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_bodyLayout->setContentsMargins(24, 4, 0, 4);
    m_bodyLayout->setSpacing(10);
    // Matches the unchecked toggle, so both start collapsed.
    m_body->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toggle);
    layout->addWidget(m_body);
    connect(m_toggle, &QToolButton::toggled, this, &RecordDetailsGroup::setExpanded);
}

bool RecordDetailsGroup::expanded() const {
    return m_toggle->isChecked();
}

// Reached from a click through toggled, or called directly. In a direct call that changes the
// state, setChecked emits toggled and enters this method again with the same value; the inner
// setChecked then changes nothing, which ends the recursion.
void RecordDetailsGroup::setExpanded(bool expanded) {
    // Collapsing only hides the body, so reopening finds the same widgets, with nested groups
    // still as they were left.
    if (expanded && !m_built)
        build();
    m_toggle->setChecked(expanded);
    m_toggle->setIcon(ui::icon(expanded ? "chevron-down" : "chevron-right",
                               ui::ColorScheme::brovana().onSurfaceVariant));
    m_body->setVisible(expanded);
}

void RecordDetailsGroup::build() {
    // Set before the work so that the body is filled only once; a second run would append every
    // entry again.
    m_built = true;
    if (m_value.is_object()) {
        m_bodyLayout->addWidget(new RecordDetails(record(m_value), m_body));
        return;
    }
    // Elements keep their list order. Maps get their own details, and anything else, a nested list
    // included, becomes a single text label.
    for (const Json& element : m_value) {
        if (element.is_object())
            m_bodyLayout->addWidget(new RecordDetails(element, m_body));
        else
            m_bodyLayout->addWidget(valueText(element, m_body));
    }
}

// The title falls back to the record's own when givenTitle is empty, and actions may be null.
RecordDetailsDialog::RecordDetailsDialog(const Json& record, QWidget* parent, QWidget* actions,
                                         const QString& givenTitle)
    : QDialog(parent) {
    setObjectName(QStringLiteral("record-details-dialog"));
    const QString title = givenTitle.isEmpty() ? qtext(NativeWorkspace::title(record)) : givenTitle;
    setWindowTitle(title);

    // Made without a parent because the scroll area takes ownership in setWidget.
    auto* details = new RecordDetails(record);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("record-details-scroll"));
    scroll->setWidget(details);
    // Lets the details follow the viewport's width, which is what makes their labels wrap.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the 24 pixel margins on both sides the dialog is at least 698 pixels wide.
    scroll->setFixedWidth(dialogContentWidth);

    auto* close =
        ui::button(QStringLiteral("Close"), "text", QStringLiteral("record-details-close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    if (actions) {
        // The dialog owns the actions widget from here on and deletes it with itself.
        actions->setParent(this);
        buttons->addWidget(actions, 1, Qt::AlignBottom);
    } else {
        // Takes the room the actions would fill, keeping Close at the end of the row.
        buttons->addStretch();
    }
    buttons->addWidget(close, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(ui::label(title, "headline", this));
    // The scroll area takes all spare height, so the title and the buttons stay in view beside a
    // long record.
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

} // namespace brovana
