/*
 * Matches text against glob patterns without recursion. glob_matches first checks with
 * is_well_formed that every "[" set closes. It then walks pattern and text with one index each,
 * remembering only the most recent "*", so a mismatch backtracks by letting that star take one
 * more character. match_class both validates a set and tests one character against it, and returns
 * where the set ends so callers can skip past it.
 */
#include "bridge/glob.hpp"

#include <optional>

namespace larkspan::bridge {

namespace {

struct ClassMatch {
    bool matched = false;
    std::size_t end = 0;  // index just past the closing "]"
};

// Reads the set starting at pattern[start] == '['; nullopt when unclosed.
std::optional<ClassMatch> match_class(std::string_view pattern, std::size_t start, char c) {
    std::size_t i = start + 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool matched = false;
    // A "!" or "^" right after "[" negates the set. While `first` is true a "]" is a literal
    // member rather than the close, so "[]a]" is a set of "]" and "a".
    bool first = true;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == ']' && !first) return ClassMatch{matched != negated, i + 1};
        first = false;
        char low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
        char high = low;
        // A "-" between two characters makes an inclusive range compared as unsigned bytes, so
        // "[a-c]" matches "b". In "[a-]" the "-" stays literal, because a range needs a character
        // other than "]" after it.
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = pattern[i + 2];
            i += 2;
        }
        if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(low) &&
            static_cast<unsigned char>(c) <= static_cast<unsigned char>(high)) {
            matched = true;
        }
    }
    return std::nullopt;
}

bool is_well_formed(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
        } else if (pattern[i] == '[') {
            // The character passed is irrelevant here; only whether the set closes and where it
            // ends are used. end - 1 offsets the loop's ++i.
            const auto set = match_class(pattern, i, '\0');
            if (!set) return false;
            i = set->end - 1;
        }
    }
    return true;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
    if (!is_well_formed(pattern)) return false;
    // Iterative matcher: on a mismatch, let the last "*" take one more
    // character and retry from there.
    std::size_t p = 0, t = 0;
    std::optional<std::size_t> star_p, star_t;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                // Example: "a*c" on "abxc". The star records p=2, t=1; "c" then fails against "b"
                // and against "x", each retry moving star_t on by one, and matches at t=3.
                star_p = ++p;
                star_t = t;
                continue;
            }
            if (pc == '?') {
                ++p, ++t;
                continue;
            }
            if (pc == '[') {
                const auto set = match_class(pattern, p, text[t]);
                if (set->matched) {
                    p = set->end, ++t;
                    continue;
                }
            } else {
                const bool escaped = pc == '\\' && p + 1 < pattern.size();
                const char literal = escaped ? pattern[p + 1] : pc;
                if (literal == text[t]) {
                    p += escaped ? 2 : 1;
                    ++t;
                    continue;
                }
            }
        }
        // With no star seen there is nothing to backtrack to, so the first mismatch is final.
        if (!star_p) return false;
        p = *star_p;
        t = ++*star_t;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace larkspan::bridge
