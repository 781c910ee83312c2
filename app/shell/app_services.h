#pragma once

#include "platform/clock.h"
#include "platform/secure_random.h"
#include "platform/settings_preference_store.h"
#include "platform/user_folders.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace brovana {

class OfflineFirstApi;
class SecureStorage;

// The platform services of the running application: preferences, user folders, clock and
// random source, with the secure storage the host program hands in.
class AppServices final {
public:
    explicit AppServices(SecureStorage& secureStorage);

    // Builds the one service object: preferences, documents folder (the print folder lies
    // inside it), database key, local database, then the offline-first facade.
    QCoro::Task<std::unique_ptr<OfflineFirstApi>> createApi();

    PreferenceStore& preferences() { return m_preferences; }
    const Clock& clock() const { return m_clock; }

private:
    SecureStorage& m_secureStorage;
    SettingsPreferenceStore m_preferences;
    StandardUserFolders m_folders;
    SystemClock m_clock;
    OpenSslRandom m_random;
};

} // namespace brovana
