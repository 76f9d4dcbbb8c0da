/*
 * Small character checks for header names and values, and a strict decimal parser.
 */
#include "bridge/text_rules.hpp"

#include <algorithm>
#include <charconv>

namespace larkspan::bridge {

namespace {

bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds ASCII uppercase onto lowercase, so one range covers both cases.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool is_visible_ascii(std::string_view text) {
    return std::ranges::all_of(
        text, [](unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
}

bool is_header_name(std::string_view text) {
    return !text.empty() &&
           std::ranges::all_of(text, [](unsigned char c) { return is_token_char(c); });
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    // Only one "+" is removed; "++5" then fails the digit check.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports out of range for values above 4294967295, so "4294967296" gives nullopt.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace larkspan::bridge
