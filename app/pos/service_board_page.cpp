#include "pos/service_board_page.h"

#include "model/native_page.h"
#include "pos/service_board.h"
#include "records/records_view.h"
#include "workspace/native_workspace.h"

#include <QVBoxLayout>

namespace brovana {

ServiceBoardPage::ServiceBoardPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    // The records view takes the width class of its window once shown.
    , m_records(new RecordsView(workspace, true)) {
    setObjectName(QStringLiteral("board-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_records);
    const std::string kind = workspace.page() ? workspace.page()->kind : std::string();
    m_records->setBoard(new ServiceBoard(kind, workspaceBoardHost(workspace, *m_records)));
}

} // namespace brovana
