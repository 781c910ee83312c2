/*
 * Reads form fields, which are Json descriptions, and decides how each is edited, checked and
 * saved. The small accessors at the top give key, label, type and the required flag, and the other
 * rules build on them. Typed text is checked by textError and converted by savedText; both trim it
 * first, so they judge the same text. Choices and row lists have their own helpers.
 */
#include "records/forms/field_rules.h"

#include "core/records.h"
#include "core/time.h"

#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <set>

namespace brovana {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Whether the whole text reads as an integer or a finite floating-point number.
bool parsesAsNumber(std::string_view text) {
    // from_chars does not accept a leading plus sign, so it is dropped first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    long long whole = 0;
    if (auto [ptr, ec] = std::from_chars(text.data(), end, whole); ec == std::errc() && ptr == end)
        return true;
    // Takes what the integer attempt refused, such as "2.5" or whole numbers too large for 64
    // bits. Words like "inf" and "nan" parse as well, and the finite test turns them down.
    double real = 0;
    auto [ptr, ec] = std::from_chars(text.data(), end, real);
    return ec == std::errc() && ptr == end && std::isfinite(real);
}

bool matches(std::string_view text, const std::regex& pattern) {
    return std::regex_match(text.begin(), text.end(), pattern);
}

Json defaultRowColumns() {
    return Json::array({field("name", "Name", "text", true),
                        field("quantity", "Quantity", "number"),
                        field("amount", "Amount", "number")});
}

} // namespace

EditorKind editorKind(const Json& field) {
    const std::string type = fieldType(field);
    if (type == "checkbox")
        return EditorKind::Checkbox;
    if (type == "select" || type == "reference")
        return EditorKind::Choice;
    if (type == "multi" || type == "choices")
        return EditorKind::MultiChoice;
    if (type == "rows")
        return EditorKind::Rows;
    return EditorKind::Text;
}

std::string fieldKey(const Json& field) {
    return label(atPath(field, "key"));
}

std::string fieldLabel(const Json& field) {
    return label(atPath(field, "label"));
}

std::string fieldType(const Json& field) {
    return label(atPath(field, "type"));
}

bool fieldRequired(const Json& field) {
    return atPath(field, "required") == true;
}

Json choiceOptions(const Json& field, const Json& sources) {
    // "collection" takes precedence over "source", and either one takes precedence over fixed
    // options, which are read only when no list is named.
    Json path = atPath(field, "collection");
    if (path.is_null())
        path = atPath(field, "source");
    const std::string lookup = label(path);
    if (!lookup.empty())
        return records(atPath(sources, lookup));
    Json options = Json::array();
    const Json fixed = atPath(field, "options");
    if (!fixed.is_array())
        return options;
    for (const Json& entry : fixed) {
        if (entry.is_object())
            options.push_back(entry);
        else
            options.push_back(Json{{"id", label(entry)}, {"name", label(entry)}});
    }
    return options;
}

std::vector<Choice> dropDownChoices(const Json& field, const Json& sources) {
    std::vector<Choice> choices;
    // An optional field needs a way to choose nothing, which is the entry with the empty id.
    if (!fieldRequired(field))
        choices.push_back({"", "None"});
    std::set<std::string> seen;
    for (const Json& option : choiceOptions(field, sources)) {
        // Options without an id are skipped, as an empty id already means no choice. Of options
        // with the same id the first one stays.
        std::string id = label(atPath(option, "id"));
        if (id.empty() || !seen.insert(id).second)
            continue;
        std::string name = label(atPath(option, "name"));
        choices.push_back({id, name.empty() ? id : std::move(name)});
    }
    return choices;
}

std::optional<std::string> textError(const Json& field, std::string_view typed) {
    static const std::regex datePattern(R"(^\d{4}-\d{2}-\d{2}$)");
    static const std::regex emailPattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    const std::string_view text = trimmed(typed);
    const std::string name = fieldLabel(field);
    // Empty text is settled here, so the checks below always have something to look at and an
    // optional field may stay blank.
    if (text.empty())
        return fieldRequired(field) ? std::optional("Enter " + name) : std::nullopt;
    const std::string type = fieldType(field);
    if (type == "number") {
        const Json min = atPath(field, "min");
        // The minimum itself is allowed: with a "min" of 0.01, "0.01" passes and "0" does not.
        const bool belowMin = !min.is_null() && number(std::string(text)) < number(min);
        if (!parsesAsNumber(text) || belowMin)
            return "Enter a valid " + name;
    }
    // The pattern checks the shape only, so "2024-1-5" is refused here; whether the text is a real
    // date is decided by the next check.
    if (type == "date" && !matches(text, datePattern))
        return "Use YYYY-MM-DD";
    if ((type == "date" || type == "datetime-local") && !parseIsoDateTime(text))
        return "Enter a valid date";
    if (type == "email" && !matches(text, emailPattern))
        return "Enter a valid email";
    if (type == "url") {
        const QUrl url(QString::fromUtf8(text.data(), qsizetype(text.size())), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return "Enter a complete URL";
    }
    return std::nullopt;
}

std::optional<std::string> choiceError(const Json& field, const Json& value) {
    if (editorKind(field) != EditorKind::Choice || !fieldRequired(field))
        return std::nullopt;
    if (label(value).empty())
        return "Choose " + fieldLabel(field);
    return std::nullopt;
}

Json savedText(const Json& field, std::string_view typed) {
    const std::string text(trimmed(typed));
    const std::string type = fieldType(field);
    if (type == "number")
        return numberJson(number(text));
    // A date and time is stored in UTC with milliseconds. Text that cannot be parsed is returned
    // trimmed but otherwise as typed.
    if (type == "datetime-local" && !text.empty()) {
        if (const auto at = parseIsoDateTime(text))
            return isoUtcMillis(*at);
    }
    return text;
}

Json numberJson(double value) {
    constexpr double limit = 9007199254740992.0; // 2^53: every whole double below is exact
    // 6.0 becomes the integer 6, while 2.5 stays a double. Infinity fails the limit and NaN the
    // equality, so neither reaches the integer cast.
    if (std::trunc(value) == value && std::fabs(value) < limit)
        return static_cast<std::int64_t>(value);
    return value;
}

std::string editorText(const Json& value) {
    return label(value);
}

Json rowColumns(const Json& field) {
    Json columns = records(atPath(field, "fields"));
    return columns.empty() ? defaultRowColumns() : columns;
}

std::string rowTitle(const Json& row, std::size_t index) {
    // The first of these keys with a value names the row; without one, index 0 reads "Row 1".
    for (const char* key : {"name", "ingredientId", "id"}) {
        const Json value = atPath(row, key);
        if (!value.is_null())
            return label(value);
    }
    return "Row " + std::to_string(index + 1);
}

std::string rowSubtitle(const Json& row) {
    std::string subtitle;
    if (!row.is_object())
        return subtitle;
    for (const auto& [key, value] : row.items()) {
        // Nested values have no short text form and are left out, so they add no separator either.
        if (value.is_object() || value.is_array())
            continue;
        if (!subtitle.empty())
            subtitle += " · ";
        subtitle += humanize(key) + ": " + label(value);
    }
    return subtitle;
}

} // namespace brovana
