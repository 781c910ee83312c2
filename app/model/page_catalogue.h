#pragma once

#include "core/json.h"
#include "model/native_page.h"

#include <vector>

namespace brovana {

// Every page of the workspace, in navigation order, built from the decoded configuration
// document (an empty object is valid). Each call builds a new list.
std::vector<NativePage> nativePages(const Json& config);

} // namespace brovana
