/*
 * Lets the user set the workspace's two date bounds, each a QDate that is invalid while unset. The
 * bar keeps no dates of its own: a click opens a calendar dialog, an accepted day goes to the
 * workspace, and render reads both bounds back. The bar does not listen to the workspace, so its
 * owner has to call render after a change. The layout is rebuilt in place when the compact state
 * flips.
 */
#include "pages/date_range_bar.h"

#include "core/time.h"
#include "platform/clock.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brovana {

QString boundText(const QString& name, QDate date) {
    return name + QStringLiteral(": ") +
           (date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("All dates"));
}

DatePickerDialog::DatePickerDialog(const QString& title, QDate start, QDate today, QWidget* parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("date-picker"));
    setWindowTitle(title);
    m_calendar->setObjectName(QStringLiteral("date-picker-calendar"));
    m_calendar->setAccessibleName(title);
    m_calendar->setDateRange(firstReportDate, lastReportDate);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setSelectedDate(start.isValid() ? start : today);
    // A double click or Enter on a day ends the dialog like OK, with that day selected.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);

    auto* cancel =
        ui::button(QStringLiteral("Cancel"), "text", QStringLiteral("date-picker-cancel"), this);
    auto* ok = ui::button(QStringLiteral("OK"), "text", QStringLiteral("date-picker-ok"), this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(cancel);
    actions->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(ui::label(title, "title", this));
    layout->addWidget(m_calendar);
    layout->addLayout(actions);
}

QDate DatePickerDialog::selectedDate() const {
    return m_calendar->selectedDate();
}

DateRangeBar::DateRangeBar(NativeWorkspace& workspace, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_from(ui::button({}, "outlined", QStringLiteral("report-date-from"), this))
    , m_until(ui::button({}, "outlined", QStringLiteral("report-date-until"), this))
    , m_clear(ui::button(QStringLiteral("Clear dates"), "text",
                         QStringLiteral("report-clear-dates"), this))
    , m_trailing(trailing)
    , m_layout(new QGridLayout(this)) {
    setObjectName(QStringLiteral("report-date-range"));
    m_from->setAccessibleName(QStringLiteral("From"));
    m_until->setAccessibleName(QStringLiteral("Until"));
    connect(m_from, &QPushButton::clicked, this, [this] { pick(true); });
    connect(m_until, &QPushButton::clicked, this, [this] { pick(false); });
    // Two invalid dates lift both bounds at once.
    connect(m_clear, &QPushButton::clicked, this,
            [this] { m_workspace.setDateRange(QDate(), QDate()); });

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(10);
    m_layout->setVerticalSpacing(8);
    // setCompact(false) would return early on a new bar, so the first layout is made here.
    arrange();
    render();
}

void DateRangeBar::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    arrange();
}

void DateRangeBar::arrange() {
    // On a narrow window both buttons fit on one line only without their icons.
    const QIcon calendar =
        m_compact ? QIcon() : ui::icon("calendar", ui::ColorScheme::brovana().primary);
    m_from->setIcon(calendar);
    m_until->setIcon(calendar);
    // The cells are emptied before they are refilled, as the clear button and the trailing widget
    // change rows between the two forms.
    for (QWidget* widget : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_until),
                            static_cast<QWidget*>(m_clear), m_trailing.data()})
        if (widget)
            m_layout->removeWidget(widget);
    // Column 3 may still carry the stretch of the wide form, which would take the spare width from
    // the compact columns.
    for (int column = 0; column < 5; ++column)
        m_layout->setColumnStretch(column, 0);
    m_layout->addWidget(m_from, 0, 0);
    m_layout->addWidget(m_until, 0, 1);
    if (m_compact) {
        m_layout->addWidget(m_clear, 1, 0, Qt::AlignLeft);
        if (m_trailing)
            m_layout->addWidget(m_trailing, 1, 1, Qt::AlignRight);
    } else {
        m_layout->addWidget(m_clear, 0, 2);
        // The empty column 3 takes the spare width and pushes the trailing widget in column 4 to
        // the right end.
        m_layout->setColumnStretch(3, 1);
        if (m_trailing)
            m_layout->addWidget(m_trailing, 0, 4);
    }
}

void DateRangeBar::render() {
    m_from->setText(boundText(QStringLiteral("From"), m_workspace.dateFrom()));
    m_until->setText(boundText(QStringLiteral("Until"), m_workspace.dateTo()));
    m_clear->setEnabled(m_workspace.dateFrom().isValid() || m_workspace.dateTo().isValid());
}

void DateRangeBar::pick(bool from) {
    // Without a time zone argument the conversion gives the local day of the workspace's clock.
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(epochMillis(m_workspace.clock().now())).date();
    const QDate current = from ? m_workspace.dateFrom() : m_workspace.dateTo();
    auto* dialog = new DatePickerDialog(from ? QStringLiteral("From") : QStringLiteral("Until"),
                                        current, today, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The other bound is read when the day is accepted, not when the dialog opens, so a change
    // made meanwhile is kept. Deletion on close is deferred to the event loop, so the dialog still
    // exists here.
    connect(dialog, &QDialog::accepted, this, [this, dialog, from] {
        const QDate picked = dialog->selectedDate();
        if (from)
            m_workspace.setDateRange(picked, m_workspace.dateTo());
        else
            m_workspace.setDateRange(m_workspace.dateFrom(), picked);
    });
    // open returns at once; the choice arrives later through accepted.
    dialog->open();
}

} // namespace brovana
