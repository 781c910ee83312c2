#pragma once

#include "core/json.h"

#include <optional>
#include <string_view>
#include <vector>

namespace brovana {

// One row of a form table: the data behind a field descriptor. Empty collection and options
// mean "not given"; columns become the "fields" of a "rows" field.
struct FieldSpec {
    std::string_view key;
    std::string_view label;
    std::string_view type = "text";
    bool required = false;
    std::string_view collection = {};
    std::optional<double> min = std::nullopt;
    std::vector<std::string_view> options = {};
    std::vector<FieldSpec> columns = {};
};

using FormSpec = std::vector<FieldSpec>;

// The field descriptor of one row, written by `field` in its key order.
Json toField(const FieldSpec& spec);
// The descriptors of a whole form, in display order.
Json toFields(const FormSpec& form);

} // namespace brovana
