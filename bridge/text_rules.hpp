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

}  // namespace larkspan::bridge
