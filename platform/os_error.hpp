#pragma once

#include <string>
#include <system_error>

#include <fmt/format.h>

namespace larkspan::platform {

// The system's message for an error number, as the page sees it:
// "No such file or directory (os error 2)".
inline std::string os_error_text(int error_number) {
    return fmt::format("{} (os error {})", std::generic_category().message(error_number),
                       error_number);
}

}  // namespace larkspan::platform
