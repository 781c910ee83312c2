/*
 * Sends a listing search and stores its result in the workspace for the page that asked.
 */
#include "pages/listing_search.h"

#include "core/records.h"
#include "workspace/native_workspace.h"

namespace brovana {

Json listingsOf(const Json& answer) {
    // Only null falls through to "restaurants": an empty "leads" array still wins and gives no
    // listings.
    const Json leads = atPath(answer, "leads");
    return records(leads.is_null() ? atPath(answer, "restaurants") : leads);
}

QCoro::Task<QString> searchListings(QPointer<NativeWorkspace> workspace, QString query) {
    if (!workspace || !workspace->page())
        co_return QString();
    // Copied, because the user can move to another page while the request runs.
    const std::string pageId = workspace->page()->id;
    Json body = {{"action", "search"}, {"query", query.toStdString()}};
    const Json answer = co_await workspace->send("/api/platform/maps", std::move(body));
    Json listings = listingsOf(answer);
    // Counted before the listings are moved away below.
    const std::size_t count = listings.size();
    if (workspace && workspace->page() && workspace->page()->id == pageId)
        workspace->acceptAnswer(Json{{"restaurants", std::move(listings)}});
    co_return QString::number(count) + QStringLiteral(" listings found.");
}

} // namespace brovana
