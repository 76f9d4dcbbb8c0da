#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"

namespace larkspan::opener {

// Each path made absolute with its symbolic links resolved, in order. The
// first path that does not exist (or cannot be resolved) fails the whole
// list with the system's message.
Result<std::vector<std::string>> canonical_items(const std::vector<std::string>& paths);

// "file://" URIs of absolute paths, their bytes percent-encoded as needed.
Result<std::vector<std::string>> file_uris(const std::vector<std::string>& paths);

// Shows the items selected in the desktop's file manager through
// org.freedesktop.FileManager1.ShowItems on the session bus. When no file
// manager answers, opens the first item's folder with the desktop launcher.
Result<void> show_in_file_manager(const std::vector<std::string>& canonical_paths);

}  // namespace larkspan::opener
