/*
 * Text helpers for ASCII case, percent escapes, UTF-8 repair and quoting. to_valid_utf8 walks the
 * input with utf8_sequence_length, copying each well-formed sequence and replacing each maximal
 * ill-formed subpart with one U+FFFD. append_quoted decodes with GLib and escapes quotes,
 * backslashes, line breaks, tabs and non-printing characters. It writes bytes it cannot decode one
 * at a time as \xHH.
 */
#include "base/text.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>
#include <glib.h>

namespace larkspan {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `s`, or the
// negated length of its maximal ill-formed subpart (at least 1).
int utf8_sequence_length(std::string_view s) {
    // byte(0) is read unchecked, so callers must pass a non-empty view; to_valid_utf8 only calls
    // while bytes remain.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // A lead of 0x80 to 0xC1 or 0xF5 to 0xFF is an ill-formed subpart of one byte.
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        // Running out of input counts like a bad byte: "E2 82" at the end gives -2, so both bytes
        // become one U+FFFD.
        if (static_cast<std::size_t>(i) >= s.size()) return -i;
        const unsigned char c = byte(i);
        const bool in_range = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!in_range) return -i;
    }
    return length;
}

void append_escaped(std::string& out, gunichar c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (g_unichar_type(c) == G_UNICODE_CONTROL || !g_unichar_isprint(c)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        return;
    }
    // Six bytes hold the longest sequence g_unichar_to_utf8 writes.
    char utf8[6];
    out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
}

}  // namespace

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    // The length check keeps a text shorter than the prefix from comparing equal against a
    // cut-down prefix.
    return text.size() >= prefix.size() &&
           equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" needs two hex digits after it; "%zz" or a trailing "%4" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const int length = utf8_sequence_length(bytes);
        if (length > 0) {
            out.append(bytes.substr(0, static_cast<std::size_t>(length)));
            bytes.remove_prefix(static_cast<std::size_t>(length));
        } else {
            out.append(replacement_character);
            bytes.remove_prefix(static_cast<std::size_t>(-length));
        }
    }
    return out;
}

void append_quoted(std::string& out, std::string_view word) {
    out += '"';
    const char* p = word.data();
    const char* const end = word.data() + word.size();
    while (p < end) {
        // GLib's validator refuses U+0000, which is a valid character here.
        if (*p == '\0') {
            out += "\\0";
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        // -1 is an invalid sequence and -2 one cut off by the end. Either way only the first byte
        // is escaped and decoding resumes at the next byte, so a lone FF between "a" and "b"
        // becomes the four characters \xFF.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(*p));
            ++p;
            continue;
        }
        append_escaped(out, c);
        // g_utf8_next_char steps over the whole sequence just decoded.
        p = g_utf8_next_char(p);
    }
    out += '"';
}

std::string quote_text(std::string_view text) {
    std::string quoted;
    append_quoted(quoted, text);
    return quoted;
}

}  // namespace larkspan
