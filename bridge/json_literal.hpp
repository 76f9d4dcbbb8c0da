#pragma once

#include <string>
#include <string_view>

namespace larkspan::bridge {

// JSON.parse('…') around `json_text`, with every backslash and single quote
// preceded by a backslash, so that the page's JSON parser reads it rather
// than the script compiler.
std::string json_parse_literal(std::string_view json_text);

}  // namespace larkspan::bridge
