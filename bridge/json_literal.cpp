/*
 * Embeds JSON text in a script as a single-quoted JSON.parse argument.
 */
#include "bridge/json_literal.hpp"

#include <algorithm>

namespace larkspan::bridge {

std::string json_parse_literal(std::string_view json_text) {
    constexpr std::string_view open = "JSON.parse('";
    constexpr std::string_view close = "')";
    // Counting the escaped characters first lets reserve size the output exactly.
    const auto escapes =
        std::ranges::count_if(json_text, [](char c) { return c == '\\' || c == '\''; });
    std::string out;
    out.reserve(open.size() + json_text.size() + static_cast<std::size_t>(escapes) + close.size());
    out.append(open);
    for (const char c : json_text) {
        // {"a":"it's"} becomes JSON.parse('{"a":"it\'s"}'), and a JSON escape \n becomes \\n so
        // the script string hands \n back to the parser.
        if (c == '\\' || c == '\'') out.push_back('\\');
        out.push_back(c);
    }
    out.append(close);
    return out;
}

}  // namespace larkspan::bridge
