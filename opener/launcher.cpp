#include "opener/launcher.hpp"

#include <vector>

#include <fmt/format.h>
#include <sys/wait.h>

#include "opener/command_line.hpp"

namespace larkspan::opener {

std::optional<std::string> program_for(const std::optional<std::string>& with) {
    if (with == "inAppBrowser") return std::nullopt;
    return with;
}

// xdg-open takes no "--" and rejects every word that starts with "-", so a
// target such as "-x" makes it fail; it is never read as an option.
Result<void> launch(platform::DesktopServices& desktop, const std::string& target,
                    const std::optional<std::string>& program) {
    if (!program) return desktop.start_detached({std::string(system_launcher), target});

    const std::vector<std::string> argv{*program, target};
    auto status = desktop.run_to_exit(argv);
    if (!status) return std::unexpected(status.error());
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
    return fail(fmt::format("Launcher {} failed with {}", quote_command_line(argv),
                            wait_status_text(*status)));
}

}  // namespace larkspan::opener
