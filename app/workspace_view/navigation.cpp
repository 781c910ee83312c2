/*
 * Turns the workspace's state into what the navigation shows: layout class, bottom bar entries,
 * the filtered page list, the narrow subtitle and the offline strip's text. The functions keep no
 * state besides a constant role table, so callers ask again after a change. bottomDestinations()
 * lists candidates by role and current page, then keeps those found in the catalogue. The two text
 * functions try their sources in order of precedence and stop at the first that applies.
 */
#include "workspace_view/navigation.h"

#include "core/records.h"

#include <map>
#include <set>

namespace brovana {

// The bounds are uneven: 1100 itself is Wide while 840 itself is Narrow, so Medium covers 841 to
// 1099.
LayoutClass layoutClassFor(int width) {
    if (width >= 1100)
        return LayoutClass::Wide;
    if (width > 840)
        return LayoutClass::Medium;
    return LayoutClass::Narrow;
}

namespace {

struct Candidate {
    std::string id;
    const char* label;
    const char* icon;
};

// Gives the page id a role starts from; a role outside the table, such as "support" or an empty
// string, gets "overview".
std::string homeId(const std::string& role) {
    static const std::map<std::string, std::string> byRole = {
        {"cashier", "pos"}, {"waiter", "tables"}, {"kitchen", "kitchen"}, {"rider", "rider"}};
    const auto found = byRole.find(role);
    return found != byRole.end() ? found->second : "overview";
}

const NativePage* findPage(const std::vector<NativePage>& pages, const std::string& id) {
    for (const NativePage& page : pages)
        if (page.id == id)
            return &page;
    return nullptr;
}

} // namespace

// Keeps the first three candidates that exist in `pages`, in the order they are listed. A cashier
// who has all the restaurant pages yields pos, pos, orders, kitchen, tables: the second pos is
// dropped as a duplicate, which leaves Home, Orders and Kitchen.
std::vector<WorkspaceDestination> bottomDestinations(const std::vector<NativePage>& pages,
                                                     const std::optional<NativePage>& current,
                                                     const std::string& role) {
    const NativePage* home = nullptr;
    const std::string wanted = homeId(role);
    for (const NativePage& page : pages)
        if (page.source == "restaurant" && page.id == wanted) {
            home = &page;
            break;
        }
    // Without the role's own page the first restaurant page stands in; if there is none either,
    // `home` stays null and no Home entry is offered.
    if (!home)
        for (const NativePage& page : pages)
            if (page.source == "restaurant") {
                home = &page;
                break;
            }

    const std::string currentSource = current ? current->source : "";
    // The three roles named here count as platformish even with no page open, since the source is
    // then empty; an open restaurant page gives them the restaurant entries instead.
    const bool platformish =
        currentSource == "platform" || currentSource == "discovery" ||
        ((role == "superadmin" || role == "sales_person" || role == "team_member") &&
         currentSource != "restaurant");
    std::vector<Candidate> candidates;
    if (role == "customer") {
        candidates = {{"customer", "Browse", "shop"}, {"customer/orders", "Orders", "receipt"}};
    } else if (role == "support") {
        candidates = {{"support", "Support", "support"}};
    } else if (platformish) {
        candidates = {{"platform/tasks/board", "Tasks", "task"},
                      {"platform/restaurants", "Restaurants", "shop"},
                      {"platform/leads", "Leads", "people"}};
    } else {
        const bool kitchenOrRider = role == "kitchen" || role == "rider";
        if (home)
            candidates.push_back({home->id, "Home", "dashboard"});
        if (!kitchenOrRider)
            candidates.push_back({"pos", "POS", "bag"});
        if (role != "rider")
            candidates.push_back({"orders", "Orders", "receipt"});
        if (!kitchenOrRider) {
            candidates.push_back({"kitchen", "Kitchen", "kitchen"});
            candidates.push_back({"tables", "Tables", "table"});
        }
    }

    std::vector<WorkspaceDestination> destinations;
    std::set<std::string> taken;
    for (const Candidate& candidate : candidates) {
        const NativePage* page = findPage(pages, candidate.id);
        if (!page || !taken.insert(candidate.id).second)
            continue;
        // rfind at position 0 tests for a prefix, so an id such as "platform/tasks/mine" keeps
        // Tasks selected although it is not the board's own id.
        const std::string currentId = current ? current->id : "";
        const bool selected =
            currentId == candidate.id ||
            (candidate.id == "platform/tasks/board" && currentId.rfind("platform/tasks/", 0) == 0);
        destinations.push_back(
            {*page, QString::fromLatin1(candidate.label), candidate.icon, selected});
        if (destinations.size() == 3)
            break;
    }
    return destinations;
}

std::vector<PageGroup> groupPages(const std::vector<NativePage>& pages, const QString& query) {
    const QString needle = query.toLower();
    std::vector<PageGroup> groups;
    for (const NativePage& page : pages) {
        // With title "Orders" and group "Sales" the text is "orders sales", so the query "rs sa"
        // matches too. An empty query is contained in every text and keeps all pages.
        const QString haystack = QString::fromStdString(page.title + " " + page.group).toLower();
        if (!haystack.contains(needle))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const PageGroup& g) { return g.name == page.group; });
        // The iterator must be taken from insert, because growing the vector can invalidate the
        // earlier one.
        if (group == groups.end())
            group = groups.insert(groups.end(), PageGroup{page.group, {}});
        group->pages.push_back(page);
    }
    return groups;
}

QString compactSubtitle(const std::optional<NativePage>& page, const Json& user,
                        const Json& pageData, const Json& outlets,
                        const std::optional<std::string>& outletId) {
    const std::string source = page ? page->source : "";
    if (source == "platform" || source == "discovery")
        return QStringLiteral("Company workspace");
    if (label(record(user).value("role", Json())) == "customer")
        return QStringLiteral("Brovana");
    // The page's own settings come first, then the chosen outlet, then the user. An outlet that
    // matches but has no name leaves `name` null, so the user's name is still used.
    Json name = atPath(pageData, "settings.name");
    if (name.is_null() && outletId) {
        for (const Json& outlet : records(outlets))
            if (label(outlet.value("id", Json())) == *outletId) {
                name = outlet.value("name", Json());
                break;
            }
    }
    if (name.is_null())
        name = record(user).value("name", Json());
    return QString::fromStdString(label(name));
}

QString offlineStripText(bool offlineCopy, int pendingRecovery, const std::string& offlineNotice,
                         const Json& pageResponse) {
    // The offline copy takes precedence over pending changes, and those over the notice, so one
    // message shows at a time. The view hides the strip when the result is empty.
    if (offlineCopy) {
        QString text = QStringLiteral("Saved offline copy");
        const std::string savedAt = label(record(pageResponse).value("offlineSavedAt", Json()));
        if (!savedAt.empty())
            text += QStringLiteral(" · ") + QString::fromStdString(savedAt);
        return text + QStringLiteral(". Reconnect to make changes.");
    }
    if (pendingRecovery > 0)
        return QStringLiteral("%1 change(s) awaiting confirmation.").arg(pendingRecovery);
    return QString::fromStdString(offlineNotice);
}

} // namespace brovana
