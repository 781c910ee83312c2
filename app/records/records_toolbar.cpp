/*
 * Lays out the controls above a record list and reports what the person does as signals, without
 * filtering anything itself. The owner pushes the current state in through setPage, setState,
 * setCompact and setAdd, and those updates do not come back as new search or status signals.
 * arrange places the same widgets in one of two grid shapes, chosen by m_compact.
 */
#include "records/records_toolbar.h"

#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace brovana {

namespace {

constexpr int searchWidth = 260;
constexpr int statusWidth = 180;

} // namespace

RecordsToolbar::RecordsToolbar(QWidget* parent)
    : QWidget(parent)
    , m_search(
          ui::searchField(QStringLiteral("Search records"), QStringLiteral("records-search"), true))
    , m_status(new QComboBox(this))
    , m_add(ui::button(QStringLiteral("Add new"), "filled", QStringLiteral("records-add"), this))
    , m_count(ui::label({}, "body-muted", this))
    , m_layout(new QGridLayout(this)) {
    setObjectName(QStringLiteral("records-toolbar"));
    // The field was created without a parent, unlike the controls beside it; from here on the
    // toolbar owns it.
    m_search->setParent(this);
    m_status->setObjectName(QStringLiteral("records-status-filter"));
    m_status->setAccessibleName(QStringLiteral("Status"));
    m_status->setToolTip(QStringLiteral("Status"));
    m_status->setFixedWidth(statusWidth);
    m_add->setIcon(ui::icon("plus", ui::ColorScheme::brovana().onPrimary));
    m_add->hide();
    m_count->setObjectName(QStringLiteral("records-count"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(12);
    m_layout->setVerticalSpacing(8);

    connect(m_search, &QLineEdit::textChanged, this, &RecordsToolbar::searchChanged);
    // activated fires when the person picks an entry, not when setState selects one. The entry's
    // data is sent, so "All statuses" arrives as an empty text.
    connect(m_status, &QComboBox::activated, this,
            [this](int index) { emit statusChanged(m_status->itemData(index).toString()); });
    connect(m_add, &QPushButton::clicked, this, &RecordsToolbar::addRequested);
    arrange();
}

void RecordsToolbar::setPage(const std::string& pageId) {
    // Called with the same id on repeated renders; returning here keeps the text being typed.
    if (pageId == m_pageId)
        return;
    m_pageId = pageId;
    // Clearing the field must not emit searchChanged, which would set the owner's search while it
    // is still rendering.
    const QSignalBlocker blocker(m_search);
    m_search->clear();
}

void RecordsToolbar::setState(const std::vector<std::string>& statuses, const QString& chosen,
                              int count) {
    const QSignalBlocker blocker(m_status);
    m_status->clear();
    m_status->addItem(QStringLiteral("All statuses"), QString());
    for (const auto& status : statuses)
        m_status->addItem(QString::fromStdString(status), QString::fromStdString(status));
    // findData gives -1 for a status that is not listed; the maximum turns that into 0, "All
    // statuses".
    m_status->setCurrentIndex(std::max(0, m_status->findData(chosen)));
    // Stays visible while a status is chosen, even without choices, so that the filter can be
    // taken off again.
    m_status->setVisible(!statuses.empty() || !chosen.isEmpty());
    m_count->setText(QString::number(count) + QStringLiteral(" records"));
}

void RecordsToolbar::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    arrange();
}

void RecordsToolbar::setAdd(bool shown, bool enabled) {
    m_add->setVisible(shown);
    m_add->setEnabled(enabled);
}

void RecordsToolbar::arrange() {
    // removeWidget takes a widget out of the grid without deleting it, so each can be given a new
    // cell.
    for (QWidget* widget : {static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_status),
                            static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_count)})
        m_layout->removeWidget(widget);
    // The two shapes stretch different columns, 1 and 3; without the reset the former one would
    // keep its stretch.
    for (int column = 0; column < 5; ++column)
        m_layout->setColumnStretch(column, 0);
    if (m_compact) {
        // Undoes setFixedWidth of the wide shape, which sets both the minimum and the maximum
        // width.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
        m_layout->addWidget(m_search, 0, 0, 1, 4);
        m_layout->addWidget(m_status, 1, 0);
        m_layout->addWidget(m_add, 1, 2);
        m_layout->addWidget(m_count, 1, 3, Qt::AlignRight | Qt::AlignVCenter);
        m_layout->setColumnStretch(1, 1);
    } else {
        m_search->setFixedWidth(searchWidth);
        m_layout->addWidget(m_search, 0, 0);
        m_layout->addWidget(m_status, 0, 1);
        m_layout->addWidget(m_add, 0, 2);
        m_layout->addWidget(m_count, 0, 4, Qt::AlignRight | Qt::AlignVCenter);
        // Column 3 holds no widget; its stretch pushes the count to the right edge.
        m_layout->setColumnStretch(3, 1);
    }
}

} // namespace brovana
