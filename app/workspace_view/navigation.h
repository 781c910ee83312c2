#pragma once

#include "core/json.h"
#include "model/native_page.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

// The three layouts of the workspace by the window's logical width.
enum class LayoutClass { Wide, Medium, Narrow };
// 1100 or more: wide (fixed side panel); above 840: medium (drawer); 840 or less: narrow.
LayoutClass layoutClassFor(int width);

// One entry of the bottom navigation.
struct WorkspaceDestination {
    NativePage page;
    QString label;
    const char* icon;
    bool selected;
};

// Up to three destinations for the role and the current page (the "More" item comes after).
std::vector<WorkspaceDestination> bottomDestinations(const std::vector<NativePage>& pages,
                                                     const std::optional<NativePage>& current,
                                                     const std::string& role);

// Pages grouped for navigation: groups in first-occurrence order, pages in catalogue order.
struct PageGroup {
    std::string name;
    std::vector<NativePage> pages;
};
// Pages whose title, a space and group, in lower case, contain the query in lower case.
std::vector<PageGroup> groupPages(const std::vector<NativePage>& pages, const QString& query);

// The narrow header's subtitle: "Company workspace", "Brovana", or the restaurant's name.
QString compactSubtitle(const std::optional<NativePage>& page, const Json& user,
                        const Json& pageData, const Json& outlets,
                        const std::optional<std::string>& outletId);

// The offline strip's text, or empty when no strip is shown.
QString offlineStripText(bool offlineCopy, int pendingRecovery, const std::string& offlineNotice,
                         const Json& pageResponse);

} // namespace brovana
