/*
 * Resolves paths to canonical form and asks the desktop to show them in a file manager. When none
 * answers, it falls back to the system launcher on the folder.
 */
#include "opener/file_viewer.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "opener/launcher.hpp"
#include "platform/os_error.hpp"

namespace larkspan::opener {

Result<std::vector<std::string>> canonical_items(const std::vector<std::string>& paths) {
    std::vector<std::string> items;
    items.reserve(paths.size());
    for (const auto& path : paths) {
        // Given a null buffer, realpath allocates its result; the unique_ptr with free releases it
        // on every return path.
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
        if (!resolved) return fail(platform::os_error_text(errno));
        items.emplace_back(resolved.get());
    }
    return items;
}

Result<void> reveal_items(platform::DesktopServices& desktop,
                          const std::vector<std::string>& canonical_paths) {
    auto shown = desktop.show_in_file_manager(canonical_paths);
    if (!shown) return std::unexpected(shown.error());
    // An empty list that no file manager took succeeds without launching anything; otherwise the
    // first item's parent folder is opened.
    if (*shown || canonical_paths.empty()) return {};
    const auto folder = std::filesystem::path(canonical_paths.front()).parent_path();
    return desktop.start_detached({std::string(system_launcher), folder.string()});
}

}  // namespace larkspan::opener
