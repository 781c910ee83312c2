/*
 * Shows a record's row actions as a flowing line of buttons and runs the clicked one through the
 * bar's own RecordCommands. The buttons are built once in the constructor; later workspace changes
 * just switch them on or off.
 */
#include "records/commands/row_action_bar.h"

#include "records/commands/record_commands.h"
#include "records/forms/record_dialog.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "workspace/native_workspace.h"

#include <QPushButton>

namespace brovana {

// Runs of other characters become one dash, and none is added at the start or end: "Split / bill!"
// gives "row-action-split-bill".
QString rowActionName(const std::string& label) {
    QString name = QStringLiteral("row-action-");
    bool dash = false;
    for (const QChar c : QString::fromStdString(label).toLower()) {
        if (c.isLetterOrNumber()) {
            if (dash && !name.endsWith(QLatin1Char('-')))
                name += QLatin1Char('-');
            name += c;
            dash = false;
        } else {
            dash = true;
        }
    }
    return name;
}

RowActionBar::RowActionBar(NativeWorkspace& workspace, Json record, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_commands(new RecordCommands(workspace, formOpener(this), this)) {
    setObjectName(QStringLiteral("row-actions"));
    auto* flow = new ui::FlowLayout(this);
    for (RowAction& action : m_commands->rowActions(record)) {
        auto* button = ui::button(QString::fromStdString(action.label), "outlined",
                                  rowActionName(action.label), this);
        flow->addWidget(button);
        m_buttons.emplace_back(button, action.enabledWhileBusy);
        // The action is moved into the handler last, after its label and busy flag are read. Each
        // click passes copies to perform, so the button can be used again.
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action), record] {
            QCoro::connect(m_commands->perform(action, record), this, [] {});
        });
    }
    connect(&m_workspace, &NativeWorkspace::changed, this, &RowActionBar::render);
    render();
}

// While the workspace is busy, just the actions marked enabledWhileBusy stay clickable.
void RowActionBar::render() {
    const bool busy = m_workspace.busy();
    for (const auto& [button, enabledWhileBusy] : m_buttons)
        button->setEnabled(enabledWhileBusy || !busy);
}

} // namespace brovana
