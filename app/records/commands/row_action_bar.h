#pragma once

#include "core/json.h"

#include <QWidget>
#include <vector>

class QPushButton;

namespace brovana {

class NativeWorkspace;
class RecordCommands;
struct RowAction;

// The row actions of one record as a wrapping row of buttons ("row-action-" + the label in lower
// case with dashes), each disabled while the workspace is busy unless it may run meanwhile. Its
// forms open over the window that holds the bar.
class RowActionBar final : public QWidget {
    Q_OBJECT
public:
    RowActionBar(NativeWorkspace& workspace, Json record, QWidget* parent = nullptr);

    bool isEmpty() const { return m_buttons.empty(); }

private:
    void render();

    NativeWorkspace& m_workspace;
    RecordCommands* m_commands;
    std::vector<std::pair<QPushButton*, bool>> m_buttons;
};

// The object name of a row action's button: "row-action-" and the label in lower case, with
// every run of other characters than letters and digits as one "-".
QString rowActionName(const std::string& label);

} // namespace brovana
