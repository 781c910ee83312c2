#pragma once

#include "platform/clock.h"
#include "platform/secure_random.h"
#include "platform/settings_preference_store.h"
#include "platform/user_folders.h"
#include "sync/offline_first_api.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace brovana {

class SecureStorage;

// The platform services of the running application: preferences, user folders, clock and
// random source, with the secure storage the host program hands in.
class AppServices final {
public:
    explicit AppServices(SecureStorage& secureStorage);

    // Builds the one service object over these services.
    QCoro::Task<std::unique_ptr<OfflineFirstApi>> createApi();
    // Builds the one service object: preferences, documents folder (the print folder lies
    // inside it; start-up fails when it cannot be determined), database key, local database,
    // then the offline-first facade.
    static QCoro::Task<std::unique_ptr<OfflineFirstApi>> createApi(OfflineServices services);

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
