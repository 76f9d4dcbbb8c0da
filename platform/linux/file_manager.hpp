#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"

namespace larkspan::platform::linux_desktop {

// "file://" URIs of absolute paths, their bytes percent-encoded as needed.
Result<std::vector<std::string>> file_uris(const std::vector<std::string>& paths);

// Asks the desktop's file manager to show the items selected, through
// org.freedesktop.FileManager1.ShowItems on the session bus. False when no
// file manager answered (no session bus, nobody owns the name, an error or
// no reply within five seconds); a path that makes no URI fails.
Result<bool> show_in_file_manager(const std::vector<std::string>& canonical_paths);

}  // namespace larkspan::platform::linux_desktop
