#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

namespace brovana {

class NativeWorkspace;

// A copy of some members of the workspace's page data (absent ones stay absent), for a
// computation on another thread. Lists are copied a slice at a time with the event loop running
// between slices, so that the window never waits long for a large outlet. Gives none when the
// workspace goes away or its page data is replaced before the copy is complete.
QCoro::Task<std::shared_ptr<const Json>> snapshotPageData(QPointer<NativeWorkspace> workspace,
                                                          std::vector<std::string> members);

} // namespace brovana
