#pragma once

#include "core/json.h"

#include <string_view>
#include <vector>

namespace brovana {

// Field descriptors of the Add form of a page with its own form, by page id; [] when it has none.
Json pageForm(std::string_view pageId);

// Task pages take their command, defaults and form from the collection they show.
struct TaskForm {
    std::string_view command;
    Json defaults = Json::object();
    Json fields = Json::array();
};
TaskForm taskForm(std::string_view collection);

// A page given another command and form (and, when collection is not empty, another collection)
// after the catalogue is built.
struct Reconfiguration {
    std::string_view pageId;
    std::string_view command;
    std::string_view collection;
    Json fields;
};
std::vector<Reconfiguration> reconfigurations();

} // namespace brovana
