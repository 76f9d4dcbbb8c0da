/*
 * Formats an error number as the generic category's message followed by the number itself in
 * parentheses.
 */
#include "opener/os_error.hpp"

#include <system_error>

#include <fmt/format.h>

namespace larkspan::opener {

std::string os_error_text(int error_number) {
    return fmt::format("{} (os error {})", std::generic_category().message(error_number),
                       error_number);
}

}  // namespace larkspan::opener
