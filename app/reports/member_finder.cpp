/*
 * Looks a key up by trying the position of the last hit before scanning the record's members from
 * the front.
 */
#include "reports/member_finder.h"

namespace brovana::reports {

const Json& MemberFinder::operator()(const Json& record) {
    static const Json absent;
    if (!record.is_object())
        return absent;
    const auto& members =
        static_cast<const Json::object_t::Container&>(record.get_ref<const Json::object_t&>());
    if (m_position < members.size() && members[m_position].first == m_key)
        return members[m_position].second;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].first == m_key) {
            m_position = i;
            return members[i].second;
        }
    }
    // The remembered position stays as it was, so one record without the key does not spoil the
    // guess for the next.
    return absent;
}

} // namespace brovana::reports
