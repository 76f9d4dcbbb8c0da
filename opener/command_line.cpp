/*
 * Renders argument vectors and wait statuses as failure-message text.
 */
#include "opener/command_line.hpp"

#include <fmt/format.h>

#include "base/text.hpp"

namespace larkspan::opener {

std::string quote_command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& word : argv) {
        // Blanks go only between words, so an empty argv gives an empty line.
        if (!line.empty()) line += ' ';
        append_quoted(line, word);
    }
    return line;
}

std::string wait_status_text(int wait_status) {
    return fmt::format("ExitStatus(unix_wait_status({}))", wait_status);
}

}  // namespace larkspan::opener
