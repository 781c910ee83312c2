#include "workspace_view/content_router.h"

#include "model/native_page.h"
#include "pages/overview_page_view.h"
#include "pages/report_page_view.h"
#include "pages/settings_page.h"

#include <map>
#include <string_view>

namespace brovana {

namespace {

using PageViewFactory = QWidget* (*)(const NativePage&, NativeWorkspace&);

// One entry per page kind with a view of its own.
const std::map<std::string_view, PageViewFactory>& routes() {
    static const std::map<std::string_view, PageViewFactory> table = {
        {"report",
         [](const NativePage& page, NativeWorkspace& workspace) -> QWidget* {
             return new ReportPageView(workspace, page);
         }},
        {"reports",
         [](const NativePage& page, NativeWorkspace& workspace) -> QWidget* {
             return new OverviewPageView(workspace, page);
         }},
        {"settings",
         [](const NativePage&, NativeWorkspace& workspace) -> QWidget* {
             return new SettingsPage(workspace);
         }},
    };
    return table;
}

} // namespace

QWidget* routedPageView(const NativePage& page, NativeWorkspace& workspace) {
    const auto route = routes().find(page.kind);
    return route == routes().end() ? nullptr : route->second(page, workspace);
}

} // namespace brovana
