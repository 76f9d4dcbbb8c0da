#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace larkspan::opener {

// How a compiled pattern is matched against a text.
struct GlobMatchOptions {
    bool case_sensitive = true;
    // `*`, `?` and bracket classes never match "/".
    bool require_literal_separator = false;
    // A "." that begins a file name must be matched by a literal ".".
    bool require_literal_leading_dot = false;

    // URL rules: case-sensitive, `*` crosses "/".
    static GlobMatchOptions for_urls() { return {}; }
    // File-system rules: case-insensitive, wildcards stay inside one path component.
    static GlobMatchOptions for_paths(bool require_literal_leading_dot) {
        return {false, true, require_literal_leading_dot};
    }
};

// A shell-style glob pattern: `?`, `*`, `**` as a whole path component, and
// bracket classes `[a-z]` / `[!a-z]`. There is no escape character; a
// special character is matched literally through a class such as `[*]`.
class GlobPattern {
  public:
    // Fails with "Pattern syntax error near position {}: {}"; the position
    // counts characters, not bytes.
    static Result<GlobPattern> compile(std::string_view pattern);

    // Whether the whole text matches. A text that is not valid UTF-8 never matches.
    bool matches(std::string_view text, const GlobMatchOptions& options) const;

    // The pattern as written.
    const std::string& text() const { return text_; }

  private:
    struct CharSpec {
        char32_t first;
        char32_t last;
        bool is_range;
    };
    enum class TokenKind {
        literal,
        any_char,
        any_sequence,
        any_recursive_sequence,
        any_within,
        any_except
    };
    struct Token {
        TokenKind kind;
        char32_t literal = 0;
        std::vector<CharSpec> specs = {};
    };
    enum class Outcome { match, sub_pattern_fails, entire_pattern_fails };

    static bool in_class(const std::vector<CharSpec>& specs, char32_t c,
                         const GlobMatchOptions& options);
    Outcome match_from(bool follows_separator, std::u32string_view rest, std::size_t first_token,
                       const GlobMatchOptions& options) const;

    std::string text_;
    std::vector<Token> tokens_;
};

}  // namespace larkspan::opener
