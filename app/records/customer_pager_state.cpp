/*
 * Works out the paging text and which directions are open.
 */
#include "records/customer_pager_state.h"

#include "core/records.h"

namespace brovana {

CustomerPagerState customerPager(int pageIndex, const Json& pageResponse, int rowCount) {
    const Json total = atPath(pageResponse, "total");
    const std::string count = total.is_null() ? std::to_string(rowCount) : label(total);
    // The index counts from 0: with 120 records, index 1 has covered 100 and can go forward, index
    // 2 reaches 150 and cannot.
    return {
        .text = "Page " + std::to_string(pageIndex + 1) + " · " + count + " records",
        .canGoBack = pageIndex > 0,
        .canGoForward = double(pageIndex + 1) * customerPageSize < number(total),
    };
}

bool isCustomerListing(const std::string& source) {
    return source == "customer" || source == "customerOrders";
}

} // namespace brovana
