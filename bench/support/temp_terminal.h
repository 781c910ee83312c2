#pragma once

#include "platform/clock.h"
#include "platform/file_secure_storage.h"
#include "platform/secure_random.h"
#include "platform/settings_preference_store.h"
#include "platform/user_folders.h"
#include "sync/offline_first_api.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

namespace brovana::bench {

// A terminal's facade over the real platform services, with every file in a temporary folder
// (or in `root`, so that a later terminal opens the same computer's files again), talking to
// `server` (connected before use and closed at the end).
struct TempTerminal {
    explicit TempTerminal(const std::string& server, const QString& root = {});
    ~TempTerminal();

    QTemporaryDir dir;
    QString root;
    StandardUserFolders folders;
    SettingsPreferenceStore preferences;
    FileSecureStorage secureStorage;
    SystemClock clock;
    OpenSslRandom random;
    std::unique_ptr<OfflineFirstApi> api;
};

} // namespace brovana::bench
