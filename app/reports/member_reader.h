#pragma once

#include "core/json.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace brovana::reports {

// Reads several members of records that mostly share a layout, as records written by the same
// code do, in one pass over each record: every position remembers the key it held in the
// previous record and which field that key fills, so a record of the same layout costs one key
// comparison per member, and members a record lacks cost nothing. Keep one reader for the length
// of one run over a collection (it refers to the keys of the records it has read).
template <typename Record> class MemberReader {
public:
    struct Field {
        std::string_view key;
        const Json* Record::*target;
    };

    MemberReader(std::initializer_list<Field> fields)
        : m_fields(fields) {}

    // Points each field of `into` at its member of the record, or at null when the record lacks
    // it or is not an object.
    void read(const Json& record, Record& into) {
        static const Json absent;
        for (const auto& field : m_fields)
            into.*field.target = &absent;
        if (!record.is_object())
            return;
        const auto& members =
            static_cast<const Json::object_t::Container&>(record.get_ref<const Json::object_t&>());
        if (m_positions.size() < members.size())
            m_positions.resize(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            const auto& [key, value] = members[i];
            Position& position = m_positions[i];
            if (position.key != key)
                position = {key, fieldOf(key)};
            if (position.field != notAField)
                into.*m_fields[position.field].target = &value;
        }
    }

private:
    static constexpr std::size_t notAField = static_cast<std::size_t>(-1);

    struct Position {
        std::string_view key;
        std::size_t field = notAField;
    };

    std::size_t fieldOf(std::string_view key) const {
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].key == key)
                return i;
        return notAField;
    }

    std::vector<Field> m_fields;
    std::vector<Position> m_positions;
};

} // namespace brovana::reports
