/*
 * Fills one widget with a workspace's records view and gives that view a board to lay its rows out
 * on; the constructor is all there is to it.
 */
#include "pos/service_board_page.h"

#include "model/native_page.h"
#include "pos/service_board.h"
#include "records/records_view.h"
#include "workspace/native_workspace.h"

#include <QVBoxLayout>

namespace brovana {

ServiceBoardPage::ServiceBoardPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("board-page"));
    // The records view takes the width class of its window once shown.
    auto* records = new RecordsView(workspace, true);
    // A workspace without a current page gives an empty kind.
    const std::string kind = workspace.page() ? workspace.page()->kind : std::string();
    records->setBoard(new ServiceBoard(kind, workspaceBoardHost(workspace, *records)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(records);
}

} // namespace brovana
