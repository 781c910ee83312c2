#include "workspace/page_data.h"

#include "core/money.h"
#include "core/records.h"

namespace brovana {

namespace {

Json listOrEmpty(const Json& value) {
    return value.is_array() ? value : Json::array();
}

// The member of an object answer, or null, without copying it.
const Json& memberOf(const Json& answer, const char* key) {
    static const Json none;
    if (!answer.is_object())
        return none;
    const auto member = answer.find(key);
    return member == answer.end() ? none : *member;
}

} // namespace

Json pageDataFor(std::string_view source, const Json& answer) {
    if (source == "restaurant") {
        const Json& db = memberOf(answer, "db");
        Json data = db.is_object() ? db : Json::object();
        data["users"] = listOrEmpty(memberOf(answer, "users"));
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
