#pragma once

#include <string>
#include <string_view>

// Text helpers that several layers need: ASCII case, percent escapes, UTF-8
// repair and the quoting of text in failure messages.
namespace larkspan {

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with A-Z turned to a-z; every other byte stays as it is.
std::string ascii_lowercase(std::string_view text);

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

constexpr bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent-decodes every well-formed "%XY"; a "%" not followed by two hex
// digits stays as it is.
std::string percent_decode(std::string_view text);

// Replaces each ill-formed UTF-8 sequence by U+FFFD, one per maximal
// ill-formed subpart, the way browsers decode text.
std::string to_valid_utf8(std::string_view bytes);

// One word as failure texts show it, in double quotes: inside them `"` and
// `\` get a backslash, control characters become escapes (\n, \t, \r, \0,
// \u{1b}) and bytes that are not UTF-8 become \xFF. "say \"hi\"".
std::string quote_text(std::string_view text);

// Appends quote_text(word) to `out`.
void append_quoted(std::string& out, std::string_view word);

}  // namespace larkspan
