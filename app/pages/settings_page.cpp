/*
 * Shows the settings of the workspace's current page and a button that edits them through
 * RecordCommands. Each workspace change runs render(), which updates the button and rebuilds the
 * details widget only when its content differs.
 */
#include "pages/settings_page.h"

#include "records/commands/record_commands.h"
#include "records/forms/record_dialog.h"
#include "records/record_details.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace brovana {

SettingsPage::SettingsPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_commands(new RecordCommands(workspace, formOpener(this), this))
    , m_detailsHost(new QVBoxLayout)
    , m_edit(
          ui::button(QStringLiteral("Edit settings"), "filled", QStringLiteral("settings-edit"))) {
    setObjectName(QStringLiteral("settings-page"));
    m_edit->setIcon(ui::icon("edit", ui::ColorScheme::brovana().onPrimary));
    auto* card = new ui::Card(this, 20);
    card->body()->setSpacing(18);
    card->body()->addLayout(m_detailsHost);
    card->body()->addWidget(m_edit, 0, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    // The click starts the edit coroutine and returns; the callback is empty because the display
    // is refreshed through the workspace's changed signal.
    connect(m_edit, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_commands->editSettings(), this, [] {}); });
    connect(&m_workspace, &NativeWorkspace::changed, this, &SettingsPage::render);
    render();
}

void SettingsPage::render() {
    m_edit->setEnabled(!m_workspace.busy());
    if (!m_workspace.page())
        return;
    Json shown = settingsDetails(*m_workspace.page(), m_workspace.pageData());
    // Comparing the JSON spares the widgets a rebuild on unrelated changes. The test of m_details
    // makes the first render build them whatever m_shown holds.
    if (m_details && shown == m_shown)
        return;
    m_shown = std::move(shown);
    // Deleting the old widget also takes it out of the layout; on the first render the pointer is
    // null and this does nothing.
    delete m_details;
    m_details = new RecordDetails(m_shown, this);
    m_details->setObjectName(QStringLiteral("settings-details"));
    m_detailsHost->addWidget(m_details);
}

} // namespace brovana
