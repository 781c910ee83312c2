#include "workspace/page_data.h"

#include "core/money.h"
#include "core/records.h"

namespace brovana {

namespace {

Json listOrEmpty(const Json& value) {
    return value.is_array() ? value : Json::array();
}

} // namespace

Json pageDataFor(std::string_view source, const Json& answer) {
    if (source == "restaurant") {
        Json data = record(atPath(answer, "db"));
        data["users"] = listOrEmpty(atPath(answer, "users"));
        return data;
    }
    if (source == "platform")
        return record(atPath(answer, "state"));
    if (source == "academy")
        return Json{{"lessons", listOrEmpty(atPath(answer, "videos"))}};
    return answer;
}

std::string pageMoney(const Json& pageData, const Json& amount) {
    std::string currency = label(atPath(pageData, "settings.currency"));
    if (currency.empty())
        currency = "INR";
    return formatMoney(currency, number(amount));
}

} // namespace brovana
