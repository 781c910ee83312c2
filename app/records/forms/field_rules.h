#pragma once

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace brovana {

// The rules of one form field, without widgets: which editor it gets, its choices, how typed
// text is checked and what is saved. `field` is a field descriptor (key, label, type, required,
// options, collection, min, fields); every read is lenient.

enum class EditorKind { Text, Checkbox, Choice, MultiChoice, Rows };

EditorKind editorKind(const Json& field);
std::string fieldKey(const Json& field);
std::string fieldLabel(const Json& field);
std::string fieldType(const Json& field);
bool fieldRequired(const Json& field);

// The options of a choice editor as records with "id" and "name": the records at the field's
// "collection" (else "source") inside `sources`, or else its fixed "options".
Json choiceOptions(const Json& field, const Json& sources);
// The choices of a drop-down: distinct non-empty ids as text, in order, each with the name of its
// first option (the id when it has none); "None" (id "") first when the field is not required.
struct Choice {
    std::string id;
    std::string name;
};
std::vector<Choice> dropDownChoices(const Json& field, const Json& sources);

// The message of typed text that does not pass, or none.
std::optional<std::string> textError(const Json& field, std::string_view text);
// The message of a chosen value that does not pass (a required drop-down left empty), or none.
std::optional<std::string> choiceError(const Json& field, const Json& value);
// The value a text editor saves: the trimmed text, a number for "number" (0 when empty), UTC
// ISO-8601 with milliseconds for a non-empty "datetime-local".
Json savedText(const Json& field, std::string_view text);
// A number as JSON: an integer when it is whole (as the server writes whole amounts), else
// floating point.
Json numberJson(double value);
// The text a text editor starts with.
std::string editorText(const Json& value);

// Columns of a "rows" field: its "fields", or Name, Quantity and Amount.
Json rowColumns(const Json& field);
// "name", else "ingredientId", else "id", else "Row N" (position counted from 1).
std::string rowTitle(const Json& row, std::size_t index);
// The plain entries of a row as "humanized key: label", joined with " · ".
std::string rowSubtitle(const Json& row);

} // namespace brovana
