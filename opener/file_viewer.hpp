#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/port.hpp"

namespace larkspan::opener {

// Each path made absolute with its symbolic links resolved, in order. The
// first path that does not exist (or cannot be resolved) fails the whole
// list with the system's message.
Result<std::vector<std::string>> canonical_items(const std::vector<std::string>& paths);

// Shows the items selected in the desktop's file manager. When no file
// manager answers, opens the first item's folder with the desktop launcher.
Result<void> reveal_items(platform::DesktopServices& desktop,
                          const std::vector<std::string>& canonical_paths);

}  // namespace larkspan::opener
