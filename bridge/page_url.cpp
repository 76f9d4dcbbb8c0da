#include "bridge/page_url.hpp"

#include <string>

#include <boost/url/parse.hpp>

#include "base/text.hpp"

namespace larkspan::bridge {

namespace {

// Characters that a path, query or fragment may hold as they are (RFC 3986).
bool allowed_raw(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Escapes what follows the authority; the scheme and the authority (where
// "[" and "]" enclose an IPv6 address) stay as they are.
std::string escape_raw(std::string_view text) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    if (const auto scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
        const auto authority_end = text.find_first_of("/?#", scheme_end + 3);
        const auto kept = authority_end == std::string_view::npos ? text.size() : authority_end;
        out.append(text.substr(0, kept));
        text.remove_prefix(kept);
    }
    bool fragment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) &&
            is_hex_digit(text[i + 2])) {
            out += c;
        } else if (allowed_raw(c) && !(c == '#' && fragment)) {
            fragment = fragment || c == '#';
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out;
}

}  // namespace

std::optional<boost::urls::url> parse_page_url(std::string_view text) {
    if (auto url = boost::urls::parse_uri(text); url) return boost::urls::url(*url);
    const std::string escaped = escape_raw(text);
    if (auto url = boost::urls::parse_uri(escaped); url) return boost::urls::url(*url);
    return std::nullopt;
}

}  // namespace larkspan::bridge
