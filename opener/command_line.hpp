#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace larkspan::opener {

// An argument vector as failure texts show it: every word in double quotes,
// separated by single blanks. Inside the quotes `"` and `\` get a backslash,
// control characters become escapes (\n, \t, \r, \0, \u{1b}) and bytes that
// are not UTF-8 become \xFF.
std::string quote_command_line(const std::vector<std::string>& argv);

// A raw wait status as failure texts show it: "ExitStatus(unix_wait_status(256))".
std::string wait_status_text(int wait_status);

}  // namespace larkspan::opener
