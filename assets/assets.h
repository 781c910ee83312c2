#pragma once

#include <QByteArray>
#include <string_view>

namespace brovana {

// The bytes of an embedded asset, by its name in the bundle ("workspace_config.json",
// "brovana_logo.png"). Throws std::runtime_error naming the asset when it is missing.
QByteArray readAsset(std::string_view name);

} // namespace brovana
