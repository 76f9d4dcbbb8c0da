#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace larkspan::bridge {

// The parser's message when `text` is not one valid JSON value; nullopt when
// it is. Builds no document, so large answers are checked without a copy.
std::optional<std::string> json_syntax_error(std::string_view text);

}  // namespace larkspan::bridge
