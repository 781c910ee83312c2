#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovana {

// A small key-value store of texts that survives restarts.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void remove(std::string_view key) = 0;
};

namespace preference_keys {
inline constexpr std::string_view serverAddress = "tovik-api-server";
inline constexpr std::string_view outletPrefix = "native-outlet-";
} // namespace preference_keys

} // namespace brovana
