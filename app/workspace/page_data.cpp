/*
 * Picks out of an accepted answer the part that the views of a page read, and formats amounts in
 * that data's currency. Where a member can be used as it stands, the result points into the answer
 * instead of holding a copy.
 */
#include "workspace/page_data.h"

#include "core/money.h"
#include "core/records.h"

namespace brovana {

namespace {

// The member of an object answer, or null, without copying it.
const Json& memberOf(const Json& answer, const char* key) {
    // Static, so that the returned reference stays valid after the call.
    static const Json none;
    if (!answer.is_object())
        return none;
    const auto member = answer.find(key);
    return member == answer.end() ? none : *member;
}

// The member of the answer as shared data, when it has the expected type; else `otherwise`.
std::shared_ptr<const Json> sharedMember(const std::shared_ptr<const Json>& answer, const char* key,
                                         Json::value_t type, Json otherwise) {
    const Json& member = memberOf(*answer, key);
    // This pointer aims at the member but shares ownership of the whole answer, which therefore
    // stays in memory as long as the member is in use.
    if (member.type() == type)
        return std::shared_ptr<const Json>(answer, &member);
    return std::make_shared<const Json>(std::move(otherwise));
}

} // namespace

// The answer must not be null for the three sources named here, since it is dereferenced. Sources
// without a user list get null as the second part.
PageData pageDataFor(std::string_view source, const std::shared_ptr<const Json>& answer) {
    if (source == "restaurant") {
        return {sharedMember(answer, "db", Json::value_t::object, Json::object()),
                sharedMember(answer, "users", Json::value_t::array, Json::array())};
    }
    if (source == "platform")
        return {sharedMember(answer, "state", Json::value_t::object, Json::object()), nullptr};
    if (source == "academy") {
        // The views expect the videos under another key, so a new object is built; anything but an
        // array gives an empty list.
        const Json& videos = memberOf(*answer, "videos");
        return {std::make_shared<const Json>(
                    Json{{"lessons", videos.is_array() ? videos : Json::array()}}),
                nullptr};
    }
    return {answer, nullptr};
}

std::string pageMoney(const Json& pageData, const Json& amount) {
    std::string currency = label(atPath(pageData, "settings.currency"));
    if (currency.empty())
        currency = "INR";
    return formatMoney(currency, number(amount));
}

} // namespace brovana
