#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace brovana {

class NativeWorkspace;

// The listings of a search answer: its "leads", or its "restaurants" when it has no "leads", as
// records.
Json listingsOf(const Json& answer);

// Sends {"action": "search", "query": query} to "/api/platform/maps" through the user's change
// sender; when the discovery page is still the current page, its data becomes
// {"restaurants": the listings}. Answers "N listings found.". Throws ApiException.
QCoro::Task<QString> searchListings(QPointer<NativeWorkspace> workspace, QString query);

} // namespace brovana
