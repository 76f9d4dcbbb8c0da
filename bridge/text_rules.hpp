#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::bridge {

// A header value readable as text: visible ASCII, space and tab only.
bool is_visible_ascii(std::string_view text);

// A valid header field name: one or more token characters.
bool is_header_name(std::string_view text);

// A decimal unsigned 32-bit number with an optional leading "+"; nothing
// else (no sign "-", no spaces, no empty digits, no overflow).
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// Percent-decodes every well-formed "%XY"; a "%" not followed by two hex
// digits stays as it is.
std::string percent_decode(std::string_view text);

// Replaces each ill-formed UTF-8 sequence by U+FFFD, one per maximal
// ill-formed subpart, the way browsers decode text.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace larkspan::bridge
