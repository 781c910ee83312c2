#pragma once

#include "core/json.h"

#include <string>

namespace brovana {

// The paging row of the customer listings, which the server hands out 50 records at a time.
struct CustomerPagerState {
    std::string text;
    bool canGoBack = false;
    bool canGoForward = false;
};

inline constexpr int customerPageSize = 50;

// "Page 2 · 120 records": the listing's "total" (or the rows shown when it has none). Going
// forward needs a total beyond the pages seen so far.
CustomerPagerState customerPager(int pageIndex, const Json& pageResponse, int rowCount);

// Whether a page of this source is a customer listing paged by the server.
bool isCustomerListing(const std::string& source);

} // namespace brovana
