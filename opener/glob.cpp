/*
 * Compiles a shell-style glob pattern into tokens and matches UTF-8 text against them one code
 * point at a time. compile turns `?`, `*`, `**`, bracket classes and every other character into
 * tokens, and rejects malformed wildcards and classes with a positioned syntax error. matches
 * decodes the text and runs the recursive match_from over the tokens, which calls in_class for
 * bracket classes. The options set ASCII case folding and whether `/` and a leading dot must be
 * matched by literals.
 */
#include "opener/glob.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>
#include <glib.h>

#include "platform/glib_ptr.hpp"

namespace larkspan::opener {
namespace {

constexpr std::string_view invalid_range = "invalid range pattern";
constexpr std::string_view wildcards_syntax = "wildcards are either regular `*` or recursive `**`";
constexpr std::string_view recursive_wildcards =
    "recursive wildcards must form a single path component";

// The position counts code points of the decoded pattern, not bytes.
std::unexpected<Error> syntax_error(std::size_t position, std::string_view reason) {
    return fail(fmt::format("Pattern syntax error near position {}: {}", position, reason));
}

std::u32string to_code_points(std::string_view valid_utf8) {
    std::u32string out;
    out.reserve(valid_utf8.size());
    // Steps one UTF-8 sequence at a time, so the reserve is an upper bound: each code point takes
    // at least one byte.
    for (const char* p = valid_utf8.data(); p < valid_utf8.data() + valid_utf8.size();
         p = g_utf8_next_char(p)) {
        out.push_back(static_cast<char32_t>(g_utf8_get_char(p)));
    }
    return out;
}

// Patterns are read leniently (invalid bytes become U+FFFD); texts must be valid.
std::u32string decode_lossy(std::string_view text) {
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) return to_code_points(text);
    // g_utf8_make_valid allocates a new copy, which GMemoryPtr frees when this function returns.
    const platform::GMemoryPtr<gchar> valid(
        g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return to_code_points(valid.get());
}

std::optional<std::u32string> decode_strict(std::string_view text) {
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return std::nullopt;
    return to_code_points(text);
}

bool is_separator(char32_t c) {
    return c == U'/';
}
bool is_ascii(char32_t c) {
    return c < 0x80;
}
char32_t ascii_lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}
char32_t ascii_upper(char32_t c) {
    return (c >= U'a' && c <= U'z') ? c - 32 : c;
}

bool chars_equal(char32_t a, char32_t b, bool case_sensitive) {
    // Folding applies only when both characters are ASCII, so non-ASCII letters of different case
    // never compare equal.
    if (!case_sensitive && is_ascii(a) && is_ascii(b)) return ascii_lower(a) == ascii_lower(b);
    return a == b;
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
    const std::u32string chars = decode_lossy(pattern);
    GlobPattern compiled;
    compiled.text_ = std::string(pattern);

    // The contents of a bracket class, "a-z0" → [a-z] [0].
    auto parse_class = [](std::u32string_view body) {
        std::vector<CharSpec> specs;
        for (std::size_t i = 0; i < body.size();) {
            // A '-' forms a range only with a character on each side: in "-a" and "a-" it is a
            // single character.
            if (i + 3 <= body.size() && body[i + 1] == U'-') {
                specs.push_back({body[i], body[i + 2], true});
                i += 3;
            } else {
                specs.push_back({body[i], body[i], false});
                i += 1;
            }
        }
        return specs;
    };

    std::size_t i = 0;
    while (i < chars.size()) {
        const char32_t c = chars[i];
        if (c == U'?') {
            compiled.tokens_.push_back({TokenKind::any_char});
            ++i;
        } else if (c == U'*') {
            const std::size_t start = i;
            while (i < chars.size() && chars[i] == U'*') ++i;
            const std::size_t count = i - start;
            // Example: "***" at position 0 fails with position 2, the third star.
            if (count > 2) return syntax_error(start + 2, wildcards_syntax);
            if (count == 1) {
                compiled.tokens_.push_back({TokenKind::any_sequence});
                continue;
            }
            // `**` must be a whole component: at the start or after "/", and
            // followed by "/" (which it absorbs) or the end of the pattern.
            if (start != 0 && !is_separator(chars[start - 1])) {
                // Example: "a**" fails at position 0, the character before the stars.
                return syntax_error(start - 1, recursive_wildcards);
            }
            if (i < chars.size()) {
                if (!is_separator(chars[i])) return syntax_error(i, recursive_wildcards);
                ++i;
            }
            const bool repeats = compiled.tokens_.size() > 1 &&
                                 compiled.tokens_.back().kind == TokenKind::any_recursive_sequence;
            if (!repeats) compiled.tokens_.push_back({TokenKind::any_recursive_sequence});
        } else if (c == U'[') {
            // A class holds at least one character; a "]" right after "[" or
            // "[!" belongs to the class.
            const bool negated = i + 4 <= chars.size() && chars[i + 1] == U'!';
            const bool plain = !negated && i + 3 <= chars.size() && chars[i + 1] != U'!';
            if (negated || plain) {
                const std::size_t body_start = i + (negated ? 2 : 1);
                // Searching from one past the body's start keeps the first body character inside
                // the class, even when it is ']'.
                const std::size_t close = chars.find(U']', body_start + 1);
                if (close != std::u32string::npos) {
                    const std::u32string_view all(chars);
                    compiled.tokens_.push_back(
                        {negated ? TokenKind::any_except : TokenKind::any_within, 0,
                         parse_class(all.substr(body_start, close - body_start))});
                    i = close + 1;
                    continue;
                }
            }
            return syntax_error(i, invalid_range);
        } else {
            // Every other code point, including '/', ']', '!' and '-', is a literal.
            compiled.tokens_.push_back({TokenKind::literal, c});
            ++i;
        }
    }
    return compiled;
}

bool GlobPattern::matches(std::string_view text, const GlobMatchOptions& options) const {
    // Text that is not valid UTF-8 never matches, whatever the pattern.
    const auto chars = decode_strict(text);
    if (!chars) return false;
    // Matching starts as if after a separator, so with require_literal_leading_dot a dot at the
    // very start of the text needs a literal.
    return match_from(true, *chars, 0, options) == Outcome::match;
}

GlobPattern::Outcome GlobPattern::match_from(bool follows_separator, std::u32string_view rest,
                                             std::size_t first_token,
                                             const GlobMatchOptions& options) const {
    const bool literal_dot = options.require_literal_leading_dot;
    for (std::size_t ti = first_token; ti < tokens_.size(); ++ti) {
        const Token& token = tokens_[ti];
        if (token.kind == TokenKind::any_sequence ||
            token.kind == TokenKind::any_recursive_sequence) {
            const bool recursive = token.kind == TokenKind::any_recursive_sequence;
            // Try the empty run first, then every longer one. Running out of
            // text ends the whole match: no other split can succeed then.
            Outcome outcome = match_from(follows_separator, rest, ti + 1, options);
            // match and entire_pattern_fails both end the search at once; only sub_pattern_fails
            // lets a longer run be tried.
            if (outcome != Outcome::sub_pattern_fails) return outcome;
            while (!rest.empty()) {
                const char32_t c = rest.front();
                rest.remove_prefix(1);
                // A wildcard may not swallow a leading dot when literal dots are required, so this
                // wildcard gives up on every longer run.
                if (follows_separator && literal_dot && c == U'.') {
                    return Outcome::sub_pattern_fails;
                }
                follows_separator = is_separator(c);
                // `**` may only end after a separator; `*` may not cross one
                // when separators are literal.
                if (recursive && !follows_separator) continue;
                if (!recursive && options.require_literal_separator && follows_separator) {
                    return Outcome::sub_pattern_fails;
                }
                outcome = match_from(follows_separator, rest, ti + 1, options);
                if (outcome != Outcome::sub_pattern_fails) return outcome;
            }
            // A trailing `**` swallows the rest of the text.
            continue;
        }

        // This is reported as entire_pattern_fails, which the wildcard loops pass straight up
        // instead of trying longer runs.
        if (rest.empty()) return Outcome::entire_pattern_fails;
        const char32_t c = rest.front();
        rest.remove_prefix(1);
        const bool separator = is_separator(c);
        bool ok = false;
        // Literal tokens match '/' and a leading dot whatever the options say; only the wildcard
        // tokens below are restricted.
        if (token.kind == TokenKind::literal) {
            ok = chars_equal(c, token.literal, options.case_sensitive);
        } else if ((options.require_literal_separator && separator) ||
                   (follows_separator && literal_dot && c == U'.')) {
            ok = false;
        } else if (token.kind == TokenKind::any_char) {
            ok = true;
        } else {
            const bool inside = in_class(token.specs, c, options);
            ok = token.kind == TokenKind::any_within ? inside : !inside;
        }
        if (!ok) return Outcome::sub_pattern_fails;
        follows_separator = separator;
    }
    // Text left over after the last token fails only this split, so an earlier wildcard can still
    // try a longer run.
    return rest.empty() ? Outcome::match : Outcome::sub_pattern_fails;
}

bool GlobPattern::in_class(const std::vector<CharSpec>& specs, char32_t c,
                           const GlobMatchOptions& options) {
    for (const auto& spec : specs) {
        if (!spec.is_range) {
            if (chars_equal(c, spec.first, options.case_sensitive)) return true;
            continue;
        }
        // Case folding applies to a range only when both ends are ASCII letters
        // of one case, as in [a-z] or [A-Z].
        if (!options.case_sensitive && is_ascii(c) && is_ascii(spec.first) && is_ascii(spec.last)) {
            const char32_t first = ascii_lower(spec.first);
            const char32_t last = ascii_lower(spec.last);
            // Example: with case_sensitive off, [A-Z] matches 'q', because both ends lower to
            // letters and 'q' lies in a..z. [0-9] has no letter ends, so it gets only the plain
            // comparison.
            if (first != ascii_upper(first) && last != ascii_upper(last)) {
                const char32_t lower = ascii_lower(c);
                if (lower >= first && lower <= last) return true;
            }
        }
        // The plain comparison runs in every case, so case folding can only widen what a range
        // accepts.
        if (c >= spec.first && c <= spec.last) return true;
    }
    return false;
}

}  // namespace larkspan::opener
