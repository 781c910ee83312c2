/*
 * Builds the frame of the side panel once and fills it in render(), which the owner calls after a
 * change. The search text goes to the workspace as its page filter, and render() reads it back
 * from there, so the panel holds no filter of its own. Page buttons are made anew on each
 * render(), while the search field stays outside that list and keeps its focus and text. A click
 * is announced by pageChosen and then passed to the workspace.
 */
#include "workspace_view/side_panel.h"

#include "core/records.h"
#include "ui/accessibility.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace_view/navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

SidePanel::SidePanel(NativeWorkspace& workspace, std::function<void()> signOut, QWidget* parent)
    : QFrame(parent)
    , m_workspace(workspace)
    , m_search(ui::searchField(QStringLiteral("Find a page"), QStringLiteral("page-search"), true))
    , m_list(new QVBoxLayout)
    , m_name(ui::label({}, "title"))
    , m_role(ui::label({}, "caption")) {
    setObjectName(QStringLiteral("side-panel"));
    setProperty("surface", QStringLiteral("panel"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 16, 14, 12);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(ui::iconTile("restaurant", 20));
    header->addWidget(ui::label(QStringLiteral("Brovana"), "headline"), 1);
    layout->addLayout(header);

    layout->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_workspace.setPageFilter(text); });

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listHost = new QWidget;
    // m_list is created without a parent; setting it on the host gives it an owner, and widgets
    // added later by render() become children of the host.
    listHost->setLayout(m_list);
    m_list->setContentsMargins(0, 0, 4, 0);
    m_list->setSpacing(2);
    scroll->setWidget(listHost);
    layout->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(ui::iconTile("person", 20));
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    m_name->setObjectName(QStringLiteral("panel-user-name"));
    m_role->setObjectName(QStringLiteral("panel-user-role"));
    who->addWidget(m_name);
    who->addWidget(m_role);
    footer->addLayout(who, 1);
    auto* out =
        ui::iconButton("logout", QStringLiteral("Sign out"), QStringLiteral("panel-sign-out"));
    connect(out, &QToolButton::clicked, this, [signOut] { signOut(); });
    // Assigned here and not in the initialiser list, so render(), which uses it, must not be
    // called before the constructor has reached this point.
    m_signOut = out;
    footer->addWidget(out);
    layout->addLayout(footer);
}

void SidePanel::render() {
    const auto scheme = ui::ColorScheme::brovana();
    // takeAt hands the item to the caller, and deleting the item does not delete its widget, so
    // each is disposed of separately. Hiding comes first so that old entries do not linger on
    // screen until they are deleted. The stretch at the end has no widget, hence the check.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // Entries may be deleted from inside their own click: let the event loop do it.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto& current = m_workspace.page();
    // Groups left without a match are absent from the result, so no heading stands alone.
    for (const PageGroup& group : groupPages(m_workspace.pages(), m_workspace.pageFilter())) {
        auto* heading = ui::label(QString::fromStdString(group.name).toUpper(), "overline");
        heading->setContentsMargins(10, 10, 0, 4);
        m_list->addWidget(heading);
        for (const NativePage& page : group.pages) {
            auto* entry = new QToolButton;
            entry->setObjectName(QString::fromStdString("page-" + page.id));
            entry->setProperty("variant", QStringLiteral("nav-item"));
            entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // With no page open `current` is empty and no entry is marked.
            const bool selected = current && current->id == page.id;
            ui::markCurrentPage(entry, selected);
            entry->setIcon(ui::icon(ui::groupIcon(page.group), selected ? scheme.onPrimaryContainer
                                                                        : scheme.onSurfaceVariant));
            entry->setIconSize(QSize(20, 20));
            entry->setText(ui::buttonText(page.title));
            entry->setEnabled(!m_workspace.busy());
            entry->setCursor(Qt::PointingHandCursor);
            // The page is captured by value, since the grouped list is a temporary that ends with
            // this loop. The signal goes out first, so the drawer is already closed when
            // navigation changes the workspace and the panel is rendered again.
            connect(entry, &QToolButton::clicked, this, [this, page] {
                emit pageChosen();
                m_workspace.navigate(page);
            });
            m_list->addWidget(entry);
        }
    }
    m_list->addStretch();
    const Json user = record(m_workspace.session().value("user", Json()));
    m_name->setText(QString::fromStdString(label(user.value("name", Json()))));
    m_role->setText(QString::fromStdString(humanize(label(user.value("role", Json())))));
    // Signing out is held back during a running action, just like the page entries above.
    m_signOut->setEnabled(!m_workspace.busy());
}

} // namespace brovana
