/*
 * Finds the widget for a page through a table that pairs a page kind with a function making the
 * view. Both public functions go through routeOf, so they agree on which pages have a view.
 */
#include "workspace_view/content_router.h"

#include "model/native_page.h"
#include "pages/assistant_page.h"
#include "pages/backup_page.h"
#include "pages/connections_page.h"
#include "pages/dashboard_page.h"
#include "pages/discovery_page.h"
#include "pos/register_page.h"

#include <algorithm>
#include <string_view>

namespace brovana {

namespace {

struct PageRoute {
    std::string_view kind;
    QWidget* (*make)(NativeWorkspace& workspace);
};

// Gives each view class the same function signature for the table. The view has no parent yet, so
// the caller has to take it over.
template <typename View> QWidget* makeView(NativeWorkspace& workspace) {
    return new View(workspace);
}

// One entry per kind.
constexpr PageRoute routes[] = {
    {"dashboard", makeView<DashboardPage>},     {"backup", makeView<BackupPage>},
    {"connections", makeView<ConnectionsPage>}, {"assistant", makeView<AssistantPage>},
    {"discovery", makeView<DiscoveryPage>},     {"pos", makeView<RegisterPage>},
};

const PageRoute* routeOf(const NativePage& page) {
    // Checked by id before the table, so this page gets no view here whatever its kind is.
    if (page.id == "platform/health")
        return nullptr;
    const auto route = std::ranges::find(routes, page.kind, &PageRoute::kind);
    return route != std::end(routes) ? &*route : nullptr;
}

} // namespace

QWidget* routedPageView(const NativePage& page, NativeWorkspace& workspace) {
    const PageRoute* route = routeOf(page);
    return route ? route->make(workspace) : nullptr;
}

bool isRoutedPage(const NativePage& page) {
    return routeOf(page) != nullptr;
}

} // namespace brovana
