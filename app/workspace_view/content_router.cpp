#include "workspace_view/content_router.h"

#include "model/native_page.h"
#include "pages/assistant_page.h"
#include "pages/backup_page.h"
#include "pages/connections_page.h"
#include "pages/dashboard_page.h"
#include "pages/discovery_page.h"
#include "pages/overview_page_view.h"
#include "pages/report_page_view.h"
#include "pages/settings_page.h"
#include "pos/register_page.h"
#include "pos/service_board_page.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

namespace brovana {

namespace {

struct PageRoute {
    std::string_view kind;
    QWidget* (*make)(const NativePage& page, NativeWorkspace& workspace);
};

// Views that show one page of their kind (a report, an overview) are given it; the others follow
// the workspace's current page.
template <typename View> QWidget* makeView(const NativePage& page, NativeWorkspace& workspace) {
    if constexpr (std::is_constructible_v<View, NativeWorkspace&, const NativePage&>)
        return new View(workspace, page);
    else
        return new View(workspace);
}

// One entry per kind.
constexpr PageRoute routes[] = {
    {"dashboard", makeView<DashboardPage>},
    {"backup", makeView<BackupPage>},
    {"connections", makeView<ConnectionsPage>},
    {"assistant", makeView<AssistantPage>},
    {"discovery", makeView<DiscoveryPage>},
    {"settings", makeView<SettingsPage>},
    {"report", makeView<ReportPageView>},
    {"reports", makeView<OverviewPageView>},
    {"pos", makeView<RegisterPage>},
    {"kitchen", makeView<ServiceBoardPage>},
    {"kanban", makeView<ServiceBoardPage>},
    {"tables", makeView<ServiceBoardPage>},
    {"calendar", makeView<ServiceBoardPage>},
};

const PageRoute* routeOf(const NativePage& page) {
    if (page.id == "platform/health")
        return nullptr;
    const auto route = std::ranges::find(routes, page.kind, &PageRoute::kind);
    return route != std::end(routes) ? &*route : nullptr;
}

} // namespace

QWidget* routedPageView(const NativePage& page, NativeWorkspace& workspace) {
    const PageRoute* route = routeOf(page);
    return route ? route->make(page, workspace) : nullptr;
}

bool isRoutedPage(const NativePage& page) {
    return routeOf(page) != nullptr;
}

} // namespace brovana
