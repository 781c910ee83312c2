#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brovana {

// Small secret texts (session cookie, database key, offline copies) protected by the platform.
// Failures throw SecureStorageError. Calls may come from more than one thread.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual std::optional<std::string> read(std::string_view name) = 0;
    virtual void write(std::string_view name, std::string_view value) = 0;
    virtual void remove(std::string_view name) = 0;
};

class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace brovana
