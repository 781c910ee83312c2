#pragma once

#include "core/json.h"
#include "records/commands/row_actions.h"

#include <string>
#include <vector>

namespace brovana {

// What the cards of a service board offer for their records. Boards send no commands of their
// own: each card shows its record's row actions and runs them through here, and tapping a card
// opens the record's details dialog (which carries the same actions).
class BoardActions {
public:
    virtual ~BoardActions() = default;
    virtual std::vector<RowAction> rowActions(const Json& record) const = 0;
    virtual void perform(const RowAction& action, const Json& record) = 0;
    virtual void openDetails(const Json& record) = 0;
    // A change is being sent: actions that may not run meanwhile are disabled.
    virtual bool busy() const = 0;
    virtual std::string money(const Json& amount) const = 0;
};

} // namespace brovana
