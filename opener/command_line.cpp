#include "opener/command_line.hpp"

#include <fmt/format.h>
#include <glib.h>

namespace larkspan::opener {
namespace {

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
    char utf8[6];
    out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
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
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(*p));
            ++p;
            continue;
        }
        append_escaped(out, c);
        p = g_utf8_next_char(p);
    }
    out += '"';
}

}  // namespace

std::string quote_command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& word : argv) {
        if (!line.empty()) line += ' ';
        append_quoted(line, word);
    }
    return line;
}

std::string quote_text(std::string_view text) {
    std::string quoted;
    append_quoted(quoted, text);
    return quoted;
}

std::string wait_status_text(int wait_status) {
    return fmt::format("ExitStatus(unix_wait_status({}))", wait_status);
}

}  // namespace larkspan::opener
