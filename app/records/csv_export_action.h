#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace brovana {

class NativeWorkspace;

// The CSV export of the workspace's current page, started by "Export CSV" and by the report
// pages: writes the rows to the documents folder off the user-interface thread, then shows
// "CSV saved" over `over` when it still exists. A failure becomes the workspace's notice, with no
// dialog. An empty list does nothing.
QCoro::Task<void> exportPageRows(QPointer<QWidget> over, QPointer<NativeWorkspace> workspace,
                                 std::shared_ptr<const Json> rows);

} // namespace brovana
