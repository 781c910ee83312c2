/*
 * Collects pointers to the object elements of a JSON array and holds on to the array, so the rows
 * stay readable while a row list made from it exists.
 */
#include "records/row_list.h"

namespace brovana {

RowList::RowList(std::shared_ptr<const Json> list) {
    if (!list || !list->is_array())
        return;
    m_rows.reserve(list->size());
    for (const Json& row : *list)
        if (row.is_object())
            m_rows.push_back(&row);
    // Moved last, because the loop above still reads through list.
    m_owner = std::move(list);
}

RowList RowList::owning(Json list) {
    return RowList(std::make_shared<const Json>(std::move(list)));
}

Json RowList::toJson() const {
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(m_rows.size());
    for (const Json* row : m_rows)
        list.push_back(*row);
    return list;
}

} // namespace brovana
