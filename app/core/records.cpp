/*
 * Reads loosely typed JSON without throwing on a wrong shape: the readers test the type first and
 * fall back to an empty value. Text and numbers meet in label, which number uses to parse values
 * that are not JSON numbers. Paths are walked in place by valueAt, and atPath copies what it
 * finds. The functions share no state apart from one constant null.
 */
#include "core/records.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace brovana {

Json record(const Json& value) {
    return value.is_object() ? value : Json::object();
}

Json records(const Json& value) {
    Json list = Json::array();
    if (!value.is_array())
        return list;
    for (const auto& element : value)
        if (element.is_object())
            list.push_back(element);
    return list;
}

Json records(Json&& value) {
    if (!value.is_array())
        return Json::array();
    // Erasing through the array inside value keeps the remaining records in order and copies none;
    // the caller's list is then moved out.
    auto& list = value.get_ref<Json::array_t&>();
    std::erase_if(list, [](const Json& element) { return !element.is_object(); });
    return std::move(value);
}

namespace {

// The shortest decimal text that reads back as the same number, never with an exponent, with at
// least one digit after the point.
std::string decimalText(double value) {
    // Fixed notation of the largest double has 309 digits, of the smallest 327 characters.
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string label(const Json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get_ref<const std::string&>();
    // NaN and the infinities have no decimal form here and go on to dump, which writes them as
    // null.
    if (value.is_number_float() && std::isfinite(value.get<double>()))
        return decimalText(value.get<double>());
    return value.dump();
}

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The whole text must be used up, so "12abc" gives nothing. A leading "+" is dropped first because
// from_chars accepts only a minus sign.
template <typename T> std::optional<T> parseWhole(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    T parsed{};
    const auto* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, parsed);
    if (s.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return parsed;
}

} // namespace

double number(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    const std::string textForm = label(value);
    const std::string_view s = trimmed(textForm);
    // Integers are tried first. "12.5" stops at the point and a number too long for long long
    // overflows, so both go on to the floating-point attempt.
    if (auto whole = parseWhole<long long>(s))
        return static_cast<double>(*whole);
    // from_chars also reads "inf" and "nan", which must count as 0 here.
    if (auto real = parseWhole<double>(s); real && std::isfinite(*real))
        return *real;
    return 0;
}

std::string humanize(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out += (c == '-' || c == '_') ? ' ' : c;
        // The capital is written and skipped together with the space: in "orderID" the "r" brings
        // out " I", and "D" follows without another space.
        if (std::islower(static_cast<unsigned char>(c)) && i + 1 < text.size() &&
            std::isupper(static_cast<unsigned char>(text[i + 1]))) {
            out += ' ';
            out += text[++i];
        }
    }
    return out;
}

Json atPath(const Json& value, std::string_view path) {
    return valueAt(value, path);
}

// The result refers into value or to the static null, so it must not outlive value. For "a.b" the
// first round finds "a" and cuts the path to "b"; the second finds no dot and returns.
const Json& valueAt(const Json& value, std::string_view path) {
    static const Json absent;
    const Json* current = &value;
    while (true) {
        const size_t dot = path.find('.');
        if (!current->is_object())
            return absent;
        const auto found = current->find(path.substr(0, dot));
        if (found == current->end())
            return absent;
        current = &*found;
        if (dot == std::string_view::npos)
            return *current;
        path.remove_prefix(dot + 1);
    }
}

Json field(std::string key, std::string label, std::string type, bool required,
           std::optional<Json> options, std::optional<std::string> collection,
           std::optional<double> min) {
    Json f = {{"key", std::move(key)},
              {"label", std::move(label)},
              {"type", std::move(type)},
              {"required", required}};
    // Optional members are added after the four fixed ones, and Json keeps this order.
    if (options)
        f["options"] = std::move(*options);
    if (collection)
        f["collection"] = std::move(*collection);
    if (min)
        f["min"] = *min;
    return f;
}

std::string text(const Json& object, std::string_view key) {
    if (!object.is_object())
        return {};
    auto it = object.find(std::string(key));
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace brovana
