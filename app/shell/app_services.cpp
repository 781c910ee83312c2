/*
 * Passes the application's own platform services to the start-up of the offline-first API, after
 * checking that a documents folder exists.
 */
#include "shell/app_services.h"

#include <stdexcept>

namespace brovana {

AppServices::AppServices(SecureStorage& secureStorage)
    : m_secureStorage(secureStorage) {}

QCoro::Task<std::unique_ptr<OfflineFirstApi>> AppServices::createApi() {
    return createApi(
        OfflineServices{m_preferences, m_secureStorage, m_folders, m_clock, m_random, {}});
}

QCoro::Task<std::unique_ptr<OfflineFirstApi>> AppServices::createApi(OfflineServices services) {
    // Checked before opening, so that start-up stops here when there is no folder.
    if (services.folders.documents().isEmpty())
        throw std::runtime_error("The documents folder could not be determined.");
    co_return co_await OfflineFirstApi::open(services);
}

} // namespace brovana
