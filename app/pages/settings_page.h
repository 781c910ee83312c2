#pragma once

#include "core/json.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace brovana {

class NativeWorkspace;
class RecordCommands;

// A settings page (kind "settings") in a card: the details of the page's fields over the outlet's
// settings, and "Edit settings" ("settings-edit"), disabled while busy, which opens the page's
// form and saves it as "settings.save". Follows the workspace: the details show the settings of
// the latest answer.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(NativeWorkspace& workspace, QWidget* parent = nullptr);

private:
    void render();

    NativeWorkspace& m_workspace;
    RecordCommands* m_commands;
    QVBoxLayout* m_detailsHost;
    QWidget* m_details = nullptr;
    Json m_shown;
    QPushButton* m_edit;
};

} // namespace brovana
