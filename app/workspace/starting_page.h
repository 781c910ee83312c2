#pragma once

#include "model/native_page.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brovana {

// Index in `pages` (the pages the user may open, in catalogue order) of the page the workspace
// opens on for a user of this role; `requested` wins when the user may open it. None when
// `pages` is empty.
std::optional<std::size_t> startingPage(const std::vector<NativePage>& pages, std::string_view role,
                                        const std::optional<std::string>& requested);

} // namespace brovana
