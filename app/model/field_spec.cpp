/*
 * Turns form table rows into JSON field descriptors. Empty texts and lists become absent
 * optionals, so field leaves their keys out. The two functions call each other, which lets a row
 * nest its columns to any depth.
 */
#include "model/field_spec.h"

#include "core/records.h"

#include <string>

namespace brovana {

Json toField(const FieldSpec& spec) {
    std::optional<Json> options;
    if (!spec.options.empty()) {
        options = Json::array();
        for (const auto option : spec.options)
            options->push_back(std::string(option));
    }
    std::optional<std::string> collection;
    if (!spec.collection.empty())
        collection = std::string(spec.collection);
    Json descriptor = field(std::string(spec.key), std::string(spec.label), std::string(spec.type),
                            spec.required, std::move(options), std::move(collection), spec.min);
    // Added after field has run, so "fields" comes last in the descriptor.
    if (!spec.columns.empty())
        descriptor["fields"] = toFields(spec.columns);
    return descriptor;
}

Json toFields(const FormSpec& form) {
    Json fields = Json::array();
    for (const auto& spec : form)
        fields.push_back(toField(spec));
    return fields;
}

} // namespace brovana
