#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/invoke.hpp"

namespace larkspan::bridge {

// "window.__KAVRA_INTERNALS__.runCallback(<id>, <value_js>)".
std::string run_callback_script(std::uint32_t id, std::string_view value_js);

// A JSON value as script: JSON.parse('…') when the text is longer than 10240
// bytes and starts with "{" or "[" (while that form stays under 1073741822
// bytes), the text itself otherwise.
std::string json_value_script(std::string json_text);

// Bytes as a JSON array of numbers: "[1,2,255]".
std::string bytes_as_json_array(std::string_view bytes);

// The script that delivers an answer on the post-message route: the success
// value to `callback`, the failure value to `error`. A success whose text is
// not valid JSON goes to `error` with the parser's message as a JSON string.
std::string answer_script(Answer answer, std::uint32_t callback, std::uint32_t error);

}  // namespace larkspan::bridge
