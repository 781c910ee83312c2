#pragma once

#include <QColor>
#include <QIcon>
#include <string_view>

namespace brovana::ui {

// Line icons drawn from small SVG shapes in one colour. Unknown names give the "grid" icon.
// Names: menu, refresh, logout, search, mail, lock, eye, eye-off, arrow-forward, arrow-back,
// cloud, cloud-off, cloud-done, sync, error, inbox, chevron-right, chevron-left, chevron-down,
// more, close, restaurant, gear, shop, wallet, task, people, person, bag, shield, grid,
// dashboard, receipt, kitchen, table, support, plus, minus, download, clock, info, open, check,
// edit, trend, pending, boxes, restore, link, spark.
QIcon icon(std::string_view name, QColor color);

// True when the name has a drawing of its own.
bool hasIcon(std::string_view name);

// The icon of a navigation group ("Service", "Accounts", …); "grid" for any other.
const char* groupIcon(std::string_view group);

} // namespace brovana::ui
