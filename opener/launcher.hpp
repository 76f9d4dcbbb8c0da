#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/port.hpp"

namespace larkspan::opener {

// The desktop's handler for URLs and files, looked up on PATH.
inline constexpr std::string_view system_launcher = "xdg-open";

// The program a launch uses for a page's `with`: "inAppBrowser" means the
// default handler.
std::optional<std::string> program_for(const std::optional<std::string>& with);

// Hands `target` to the desktop. Without a program: `xdg-open target`,
// detached and not waited for. With one: `program target`, waited for; an
// unsuccessful exit fails with "Launcher {} failed with {}" (the quoted
// command line and the wait status).
Result<void> launch(platform::DesktopServices& desktop, const std::string& target,
                    const std::optional<std::string>& program);

}  // namespace larkspan::opener
