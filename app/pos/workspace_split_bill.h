#pragma once

#include "core/json.h"
#include "pos/split_bill.h"

class QWidget;

namespace brovana {

class NativeWorkspace;

// The split of an order of the workspace: its parts are paid with "order.pay" through the
// workspace's command path (to the server, or into the outbox while it cannot be reached), with
// the payment types of the page data and the workspace's money format.
SplitBillHost workspaceSplitHost(NativeWorkspace& workspace);

// Opens "Split bill" for the order over the window of `context` (over the dialog open there, if
// any).
void openWorkspaceSplitBill(NativeWorkspace& workspace, QWidget* context, const Json& order);

} // namespace brovana
