#pragma once

#include "core/json.h"
#include "records/records_view.h"

#include <functional>
#include <string>

namespace brovana {

class BoardActions;

// A page's rows laid out as a service board by the page's kind: a status board ("kitchen",
// "kanban") with one 285-wide column per status that scrolls sideways, the table floor
// ("tables") of 210-wide table cards, or the calendar ("calendar") of day cards. It keeps no
// state of its own and is rebuilt when its rows, the workspace's orders or the busy state change.
class ServiceBoard final : public RecordsBoard {
public:
    static constexpr int columnWidth = 285;
    static constexpr int tableCardWidth = 210;

    // `orders` gives the workspace's whole orders collection (read by the table floor).
    ServiceBoard(std::string kind, BoardActions& actions, std::function<Json()> orders,
                 QWidget* parent = nullptr);

    void setRows(const Json& rows) override;
    const std::string& kind() const { return m_kind; }

private:
    QWidget* statusBoard(const Json& rows);
    QWidget* statusCard(const Json& record);
    QWidget* tableFloor(const Json& rows, const Json& orders);
    QWidget* tableCard(const Json& table, const Json& orders);
    QWidget* calendar(const Json& rows);

    std::string m_kind;
    BoardActions& m_actions;
    std::function<Json()> m_orders;
    QWidget* m_content = nullptr;
    std::string m_key;
};

} // namespace brovana
