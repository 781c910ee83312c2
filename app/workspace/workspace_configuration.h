#pragma once

#include "core/json.h"

#include <QString>

namespace brovana {

// Reads and decodes the workspace configuration document at `path` (a file or a Qt resource
// such as ":/assets/workspace_config.json"). A decoded value that is not an object counts as an
// empty object. Throws std::runtime_error with a readable text when the file cannot be read or
// is not JSON.
Json readWorkspaceConfiguration(const QString& path);

} // namespace brovana
