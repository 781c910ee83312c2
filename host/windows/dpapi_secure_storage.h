#pragma once

#include "platform/secure_storage.h"

#include <string>

namespace brovana {

// Secrets protected with the Windows data protection API for the signed-in user, one file per
// entry in a folder of their own (the entry's name in hexadecimal). A file that was changed or
// cut short is refused: reading it throws SecureStorageError.
class DpapiSecureStorage final : public SecureStorage {
public:
    explicit DpapiSecureStorage(std::wstring folder);

    std::optional<std::string> read(std::string_view name) override;
    void write(std::string_view name, std::string_view value) override;
    void remove(std::string_view name) override;

    // The file that holds an entry.
    std::wstring entryPath(std::string_view name) const;

private:
    std::wstring m_folder;
};

} // namespace brovana
