#include "shell/app_services.h"

#include "sync/offline_first_api.h"

#include <stdexcept>

namespace brovana {

AppServices::AppServices(SecureStorage& secureStorage)
    : m_secureStorage(secureStorage) {}

QCoro::Task<std::unique_ptr<OfflineFirstApi>> AppServices::createApi() {
    if (m_folders.documents().isEmpty())
        throw std::runtime_error("The documents folder could not be determined.");
    co_return co_await OfflineFirstApi::open(
        OfflineServices{m_preferences, m_secureStorage, m_folders, m_clock, m_random, {}});
}

} // namespace brovana
