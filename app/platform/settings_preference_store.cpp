/*
 * Keeps texts in QSettings, converting between UTF-8 and QString on the way in and out. Each
 * change is synced before the call returns instead of waiting for the event loop.
 */
#include "platform/settings_preference_store.h"

namespace brovana {

namespace {
// Converts values as well as keys. The size is passed along because a string_view need not end in
// a zero.
QString qkey(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}
} // namespace

SettingsPreferenceStore::SettingsPreferenceStore()
    : m_settings(
          std::make_unique<QSettings>(QStringLiteral("Quendel"), QStringLiteral("Brovana"))) {}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<std::string> SettingsPreferenceStore::string(std::string_view key) const {
    const QVariant value = m_settings->value(qkey(key));
    // Only a missing key gives an invalid variant; a stored empty text comes back as an empty
    // string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

void SettingsPreferenceStore::setString(std::string_view key, std::string_view value) {
    m_settings->setValue(qkey(key), qkey(value));
    m_settings->sync();
}

void SettingsPreferenceStore::remove(std::string_view key) {
    // QSettings also drops keys nested below this one, such as "a/b" when "a" is removed.
    m_settings->remove(qkey(key));
    m_settings->sync();
}

} // namespace brovana
