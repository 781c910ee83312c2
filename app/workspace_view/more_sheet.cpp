/*
 * Shows a sheet for moving around the workspace: a search field, outlet chooser, sign-out button
 * and the pages in foldable groups. render() rebuilds everything below the search field from the
 * workspace, the search text and m_openGroup, and runs again when the text changes or a group is
 * clicked. Choices leave the sheet through the pageChosen signal, switchOutlet or the sign-out
 * callback, and the sheet is dismissed with each of them.
 */
#include "workspace_view/more_sheet.h"

#include "core/records.h"
#include "ui/accessibility.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace_view/navigation.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

MoreSheet::MoreSheet(QWidget* over, NativeWorkspace& workspace, std::function<void()> signOut)
    : ui::BottomSheet(over)
    , m_workspace(workspace)
    , m_signOut(std::move(signOut))
    , m_search(ui::searchField(QStringLiteral("Find a page"), QStringLiteral("more-search"), false))
    , m_sections(new QVBoxLayout) {
    setObjectName(QStringLiteral("more-sheet"));
    auto* head = new QHBoxLayout;
    head->addWidget(ui::label(QStringLiteral("More"), "headline"), 1);
    auto* close =
        ui::iconButton("close", QStringLiteral("Close navigation"), QStringLiteral("more-close"));
    connect(close, &QToolButton::clicked, this, &MoreSheet::dismiss);
    head->addWidget(close);
    content()->addLayout(head);
    content()->addWidget(m_search);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* host = new QWidget;
    host->setLayout(m_sections);
    m_sections->setContentsMargins(0, 4, 0, 4);
    m_sections->setSpacing(2);
    scroll->setWidget(host);
    scroll->setMinimumHeight(420);
    content()->addWidget(scroll, 1);
    connect(m_search, &QLineEdit::textChanged, this, &MoreSheet::render);
    // Fills the sheet at once, since textChanged comes only with the first edit.
    render();
}

void MoreSheet::render() {
    const auto scheme = ui::ColorScheme::brovana();
    while (QLayoutItem* item = m_sections->takeAt(0)) {
        // Entries may be deleted from inside their own click: let the event loop do it.
        if (QWidget* widget = item->widget()) {
            // deleteLater leaves the widget in place until the event loop runs, so it is hidden to
            // keep it from showing among the new entries.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Text of blanks only counts as no search.
    const QString query = m_search->text().trimmed().toLower();
    // The outlet chooser and sign-out appear only without a search; a search leaves just the
    // matching pages.
    if (query.isEmpty()) {
        m_sections->addWidget(ui::label(QStringLiteral("Workspace controls"), "overline"));
        const Json outlets = m_workspace.outlets();
        if (!outlets.empty()) {
            auto* row = new QWidget;
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* chooser = new QComboBox;
            rowLayout->addWidget(
                ui::fieldLabel(QStringLiteral("Restaurant outlet"), chooser, nullptr));
            chooser->setObjectName(QStringLiteral("more-outlet"));
            for (const Json& outlet : outlets) {
                const QString id = QString::fromStdString(label(outlet.value("id", Json())));
                // The id travels with the entry as item data, so that outlets with equal names
                // stay distinct.
                chooser->addItem(QString::fromStdString(label(outlet.value("name", Json()))), id);
                // The entry just added is the last one, hence count() - 1.
                if (m_workspace.outletId() && id.toStdString() == *m_workspace.outletId())
                    chooser->setCurrentIndex(chooser->count() - 1);
            }
            // With a single outlet there is nothing to switch to, and a switch has to wait while
            // the workspace is busy.
            chooser->setEnabled(outlets.size() >= 2 && !m_workspace.busy());
            // activated comes only from a choice by the user, so setting the current entry in code
            // never switches the outlet. It also comes when the current entry is chosen again.
            connect(chooser, &QComboBox::activated, this, [this, chooser](int index) {
                // Read before dismiss(), while the chooser is certain to exist.
                const std::string id = chooser->itemData(index).toString().toStdString();
                dismiss();
                m_workspace.switchOutlet(id);
            });
            rowLayout->addWidget(chooser, 1);
            m_sections->addWidget(row);
        }
        auto* out = ui::button(QStringLiteral("Sign out"), "text", QStringLiteral("more-sign-out"));
        connect(out, &QPushButton::clicked, this, [this] {
            // Copied first, so that the call does not depend on what dismiss() does to the sheet
            // and its members.
            const auto signOut = m_signOut;
            dismiss();
            signOut();
        });
        m_sections->addWidget(out, 0, Qt::AlignLeft);
    }
    const auto groups = groupPages(m_workspace.pages(), query);
    if (groups.empty())
        m_sections->addWidget(
            ui::label(QStringLiteral("No pages match your search."), "body-muted"));
    const auto& current = m_workspace.page();
    for (const PageGroup& group : groups) {
        // A search opens every group so that its matches are visible; otherwise only the group
        // named in m_openGroup is open.
        const bool open = !query.isEmpty() || group.name == m_openGroup;
        auto* header = new QToolButton;
        header->setObjectName(QString::fromStdString("more-group-" + group.name));
        header->setProperty("variant", QStringLiteral("nav-item"));
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setIcon(ui::icon(open ? "chevron-down" : "chevron-right", scheme.onSurfaceVariant));
        header->setText(ui::buttonText(group.name));
        header->setStyleSheet(QStringLiteral("font-weight: 600;"));
        // Name and query are captured by value, because the groups are local to this call. While a
        // search is on, the click does nothing, as the groups are open anyway.
        connect(header, &QToolButton::clicked, this, [this, name = group.name, query] {
            if (!query.isEmpty())
                return;
            // A click on the open group empties the name and folds it; a click on another puts
            // that one in its place, so at most one is open.
            m_openGroup = m_openGroup == name ? std::string() : name;
            render();
        });
        m_sections->addWidget(header);
        // A folded group gets only its header, without entries for its pages.
        if (!open)
            continue;
        for (const NativePage& page : group.pages) {
            auto* entry = new QToolButton;
            entry->setObjectName(QString::fromStdString("more-page-" + page.id));
            entry->setProperty("variant", QStringLiteral("nav-item"));
            entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // No page may be open, so current is checked before its id is read.
            ui::markCurrentPage(entry, current && current->id == page.id);
            entry->setIcon(ui::icon(ui::groupIcon(page.group), scheme.onSurfaceVariant));
            entry->setText(QStringLiteral("   ") + ui::buttonText(page.title));
            // The page is captured as a copy, since the groups are gone by the time of the click.
            connect(entry, &QToolButton::clicked, this, [this, page] {
                // Sent before the sheet is dismissed, while it is certain to exist.
                emit pageChosen(page);
                dismiss();
            });
            m_sections->addWidget(entry);
        }
    }
    // Keeps the entries together at the top when they do not fill the scroll area.
    m_sections->addStretch();
}

} // namespace brovana
