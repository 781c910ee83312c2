#pragma once

#include "core/json.h"
#include "pos/service_boards.h"
#include "records/records_view.h"

#include <functional>
#include <string>

namespace brovana {

class NativeWorkspace;
class RecordsView;

// What the cards of a board get from the page that shows it. Boards send no commands of their
// own: a status card shows its record's row actions (`actions` makes that widget) and tapping a
// card opens the record's details dialog, which carries the same actions.
struct BoardHost {
    std::function<QWidget*(const Json& record)> actions;
    std::function<void(const Json& record)> openDetails;
    std::function<std::string(const Json& amount)> money;
    // The workspace's orders collection, read in place by the table floor.
    std::function<const Json&()> orders;
};

// The host of a board on a workspace page: the row action bar of the record commands, the
// records view's details dialog, the workspace's money format and orders.
BoardHost workspaceBoardHost(NativeWorkspace& workspace, RecordsView& records);

// A page's rows laid out as a service board by the page's kind: a status board ("kitchen",
// "kanban") with one 285-wide column per status that scrolls sideways, the table floor
// ("tables") of 210-wide table cards, or the calendar ("calendar") of day cards. It keeps no
// state of its own and is rebuilt when its rows or the workspace's orders change.
class ServiceBoard final : public RecordsBoard {
public:
    static constexpr int columnWidth = 285;
    static constexpr int tableCardWidth = 210;

    ServiceBoard(std::string kind, BoardHost host, QWidget* parent = nullptr);

    void setRows(const Json& rows) override;
    const std::string& kind() const { return m_kind; }

private:
    QWidget* statusBoard(const Json& rows);
    QWidget* statusCard(const Json& record);
    QWidget* tableFloor(const Json& rows, const TableStates& states);
    QWidget* tableCard(const Json& table, const TableState& state);
    QWidget* calendar(const Json& rows);

    std::string m_kind;
    BoardHost m_host;
    QWidget* m_content = nullptr;
    std::string m_key;
};

} // namespace brovana
