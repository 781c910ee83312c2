/*
 * Walks a JSON list and calls a visitor on each element while asking the processor to load later
 * elements early. Each step of eachElement issues up to six kinds of fetch, the furthest twelve
 * elements on, and the nearer ones read through pointers that further ones requested in earlier
 * steps. The fetches affect speed alone: the visitor gets the same elements in the same order
 * without them.
 */
#include "reports/record_walk.h"

#include "reports/member_finder.h"

#include <cstddef>

namespace brovana::reports {

namespace {

constexpr std::size_t cacheLine = 64;

// How far ahead of the visited element each level is fetched: a level is fetched once the
// level that points to it has had time to arrive.
constexpr std::size_t objectsAhead = 12;
// These distances must keep falling from 12 to 2, since each level is reached through the one
// before. The element at index 20 has its object fetched at step 8, its members at 12, its nested
// list at 14, that list's elements at 16, their objects at 17 and their members at 18.
constexpr std::size_t membersAhead = 8;
constexpr std::size_t nestedListsAhead = 6;
constexpr std::size_t nestedElementsAhead = 4;
constexpr std::size_t nestedObjectsAhead = 3;
constexpr std::size_t nestedMembersAhead = 2;

void fetch(const void* start, std::size_t bytes) {
    const char* first = static_cast<const char*>(start);
    for (std::size_t offset = 0; offset < bytes; offset += cacheLine)
        __builtin_prefetch(first + offset);
}

// The object or list a value points to.
void fetchContainer(const Json& value) {
    if (value.is_object())
        __builtin_prefetch(&value.get_ref<const Json::object_t&>());
    else if (value.is_array())
        __builtin_prefetch(&value.get_ref<const Json::array_t&>());
}

// The member table of an object, or the elements of a list.
void fetchContents(const Json& value) {
    // Asking for the address and size reads the container itself, so fetchContainer should have
    // run on this value some steps earlier, or the read waits for memory.
    if (value.is_object()) {
        const auto& members =
            static_cast<const Json::object_t::Container&>(value.get_ref<const Json::object_t&>());
        fetch(members.data(), members.size() * sizeof(members[0]));
    } else if (value.is_array()) {
        const auto& elements = value.get_ref<const Json::array_t&>();
        fetch(elements.data(), elements.size() * sizeof(elements[0]));
    }
}

template <typename Fetch> void eachNested(const Json& list, Fetch fetchOne) {
    if (list.is_array())
        for (const auto& element : list.get_ref<const Json::array_t&>())
            fetchOne(element);
}

} // namespace

void eachElement(const Json& list, const std::function<void(const Json&)>& visit,
                 std::string_view nestedList) {
    if (!list.is_array())
        return;
    const auto& elements = list.get_ref<const Json::array_t&>();
    // Taken once, so the visitor must not resize the list.
    const std::size_t count = elements.size();
    MemberFinder nested(nestedList);
    // Null past the end of the list or without a nested list, which switches that stage off.
    const auto nestedAhead = [&](std::size_t i, std::size_t distance) -> const Json* {
        return !nestedList.empty() && i + distance < count ? &nested(elements[i + distance])
                                                           : nullptr;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (i + objectsAhead < count)
            fetchContainer(elements[i + objectsAhead]);
        if (i + membersAhead < count)
            fetchContents(elements[i + membersAhead]);
        if (const Json* inner = nestedAhead(i, nestedListsAhead))
            fetchContainer(*inner);
        if (const Json* inner = nestedAhead(i, nestedElementsAhead))
            fetchContents(*inner);
        if (const Json* inner = nestedAhead(i, nestedObjectsAhead))
            eachNested(*inner, fetchContainer);
        if (const Json* inner = nestedAhead(i, nestedMembersAhead))
            eachNested(*inner, fetchContents);
        visit(elements[i]);
    }
}

} // namespace brovana::reports
