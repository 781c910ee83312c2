#pragma once

#include "records/row_list.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

namespace brovana {

class NativeWorkspace;

// The CSV export of a page's rows, started by "Export CSV" and by the report pages: writes them
// to the workspace's documents folder, named after the page, off the user-interface thread,
// then shows "CSV saved" over `over` when it still exists. A failure becomes the workspace's
// notice, with no dialog. An empty list does nothing.
QCoro::Task<void> exportPageRows(QPointer<QWidget> over, QPointer<NativeWorkspace> workspace,
                                 std::string pageId, std::shared_ptr<const RowList> rows);

} // namespace brovana
