/*
 * Parses a Content-Type value with a small Reader that consumes its text from the front.
 * parse_media_type reads type, "/" and subtype, then checks each "; name=value" parameter for form
 * and discards it. It fails unless the whole text is consumed, and keeps only the joined type and
 * subtype.
 */
#include "bridge/media_type.hpp"

#include <algorithm>
#include <cctype>

#include "base/text.hpp"
#include "bridge/text_rules.hpp"

namespace larkspan::bridge {

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skip_whitespace() {
        while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\t'))
            text_.remove_prefix(1);
    }
    bool take(char c) {
        if (text_.empty() || text_.front() != c) return false;
        text_.remove_prefix(1);
        return true;
    }
    std::string_view token() {
        std::size_t n = 0;
        while (n < text_.size() && is_header_name(text_.substr(n, 1))) ++n;
        const std::string_view out = text_.substr(0, n);
        text_.remove_prefix(n);
        return out;
    }
    // Consumes through the closing quote and skips the character after each backslash, so an
    // escaped quote doesn't end the string. An unclosed string, or one ending in a lone backslash,
    // returns false.
    bool quoted_string() {
        if (!take('"')) return false;
        while (!text_.empty()) {
            const char c = text_.front();
            text_.remove_prefix(1);
            if (c == '"') return true;
            if (c == '\\') {
                if (text_.empty()) return false;
                text_.remove_prefix(1);
            }
        }
        return false;
    }
    bool at_end() const { return text_.empty(); }

  private:
    std::string_view text_;
};

}  // namespace

std::optional<MediaType> parse_media_type(std::string_view text) {
    Reader reader(text);
    reader.skip_whitespace();
    const std::string_view type = reader.token();
    // No whitespace is skipped between type, "/" and subtype.
    if (type.empty() || !reader.take('/')) return std::nullopt;
    const std::string_view subtype = reader.token();
    if (subtype.empty()) return std::nullopt;
    reader.skip_whitespace();
    while (reader.take(';')) {
        reader.skip_whitespace();
        if (reader.at_end()) break;  // a trailing ";" is tolerated
        // Whitespace is skipped after ";" and after a value, but not around "=".
        if (reader.token().empty() || !reader.take('=')) return std::nullopt;
        // A quoted_string that fails after its opening quote has consumed the rest of the text, so
        // token() is then empty and the parameter fails.
        if (!reader.quoted_string() && reader.token().empty()) return std::nullopt;
        reader.skip_whitespace();
    }
    if (!reader.at_end()) return std::nullopt;

    std::string essence;
    essence.reserve(type.size() + 1 + subtype.size());
    essence.append(type).append("/").append(subtype);
    // Type "Text" and subtype "HTML" are joined as "Text/HTML" before ascii_lowercase.
    return MediaType{ascii_lowercase(essence)};
}

}  // namespace larkspan::bridge
