#pragma once

#include "platform/preference_store.h"

#include <QSettings>
#include <memory>

namespace brovana {

// Preferences in QSettings: the platform's usual place, or an INI file when a path is given.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    SettingsPreferenceStore();
    explicit SettingsPreferenceStore(const QString& iniFile);

    std::optional<std::string> string(std::string_view key) const override;
    void setString(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace brovana
