#pragma once

#include <QWidget>

namespace brovana {

class NativeWorkspace;

// A workspace page shown as a service board (kinds "kitchen", "kanban", "tables", "calendar"):
// the page's records view, with its toolbar, filters and empty card, whose rows are laid out on
// the board of the page's kind. It follows the workspace and the width by itself.
class ServiceBoardPage final : public QWidget {
    Q_OBJECT
public:
    explicit ServiceBoardPage(NativeWorkspace& workspace, QWidget* parent = nullptr);
};

} // namespace brovana
