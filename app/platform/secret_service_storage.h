#pragma once

#include "platform/secure_storage.h"

#include <memory>

namespace brovana {

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret.
class SecretServiceStorage final : public SecureStorage {
public:
    // True when a Secret Service is registered on the session bus right now.
    static bool available();

    std::optional<std::string> read(std::string_view name) override;
    void write(std::string_view name, std::string_view value) override;
    void remove(std::string_view name) override;
};

class UserFolders;

// The platform's secure storage: the Secret Service when one answers, otherwise an owner-only
// file in the application-support folder.
std::unique_ptr<SecureStorage> makePlatformSecureStorage(const UserFolders& folders);

} // namespace brovana
