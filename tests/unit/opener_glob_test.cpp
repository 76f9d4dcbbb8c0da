/*
 * Tests GlobPattern. compile rejects malformed patterns with a message giving the character
 * position of the fault, and keeps the text of patterns it accepts. matches is tested under two
 * option sets. GlobMatchOptions::for_urls is case-sensitive and lets wildcards cross '/'.
 * for_paths, as tested, folds ASCII case and keeps '*', '?' and classes inside one path component.
 * With true, it also stops them from matching a leading dot. expect_matches runs a table of
 * patterns and texts, and a last case checks that a pattern with many stars still returns promptly
 * on long text.
 */
#include "opener/glob.hpp"

#include <string>

#include <gtest/gtest.h>

namespace larkspan::opener {
namespace {

TEST(OpenerGlobCompile, RejectsMalformedPatternsWithPosition) {
    struct Case {
        std::string pattern;
        std::string error;
    };
    const Case cases[] = {
        {"a[", "Pattern syntax error near position 1: invalid range pattern"},
        {"[]", "Pattern syntax error near position 0: invalid range pattern"},
        {"[!]", "Pattern syntax error near position 0: invalid range pattern"},
        {"x/[!ab", "Pattern syntax error near position 2: invalid range pattern"},
        {"a***",
         "Pattern syntax error near position 3: wildcards are either regular `*` or "
         "recursive `**`"},
        {"a**/b",
         "Pattern syntax error near position 0: recursive wildcards must form a single "
         "path component"},
        {"a/**b",
         "Pattern syntax error near position 4: recursive wildcards must form a single "
         "path component"},
        {"https://**x",
         "Pattern syntax error near position 10: recursive wildcards must form a "
         "single path component"},
        // Positions count characters, not bytes.
        {"\xc3\xa9\xc3\xa9[", "Pattern syntax error near position 2: invalid range pattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto compiled = GlobPattern::compile(c.pattern);
        ASSERT_FALSE(compiled.has_value());
        EXPECT_EQ(compiled.error().message, c.error);
    }
}

TEST(OpenerGlobCompile, AcceptsWellFormedPatterns) {
    // Forms where "**" is a whole component compile, and so does the empty pattern. "[]]" and
    // "[!]]" show ']' as the first member, and "[*]" holds a literal star. text() gives back the
    // pattern exactly as written.
    for (const char* pattern : {"", "**", "a/**", "**/b", "a/**/b", "a/**/**/b", "[]]", "[!]]",
                                "[a-]", "https://*", "[*]"}) {
        SCOPED_TRACE(pattern);
        auto compiled = GlobPattern::compile(pattern);
        ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
        EXPECT_EQ(compiled->text(), pattern);
    }
}

struct MatchCase {
    const char* pattern;
    std::string text;
    bool expected;
};

// ASSERT_TRUE returns from this helper, so a pattern that does not compile ends the rest of the
// table as well.
void expect_matches(const MatchCase* begin, const MatchCase* end, const GlobMatchOptions& options) {
    for (auto c = begin; c != end; ++c) {
        SCOPED_TRACE(testing::Message() << "pattern " << c->pattern << " text " << c->text);
        auto compiled = GlobPattern::compile(c->pattern);
        ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
        EXPECT_EQ(compiled->matches(c->text, options), c->expected);
    }
}

TEST(OpenerGlobMatch, UrlModeIsCaseSensitiveAndCrossesSlashes) {
    const MatchCase cases[] = {
        {"https://*", "https://", true},
        {"https://*", "https://example.com/a/b?c=d#e", true},
        {"https://*", "HTTPS://example.com", false},
        {"https://*", "Https://example.com", false},
        {"https://*", "http://example.com", false},
        {"https://*", "https:/", false},
        {"https://*", " https://x", false},
        {"mailto:*", "mailto:a@b.c", true},
        {"tel:*", "tel:+123", true},
        {"a*b", "a/x/.y/b", true},
        {"*", "", true},
        {"?", "\xc3\xa9", true},
        {"?", "", false},
        {"??", "\xc3\xa9", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "Bx", false},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false},
        {"[!a-c]x", "/x", true},
        {"[]]", "]", true},
        {"[*]", "*", true},
        {"[*]", "a", false},
        {"https://**", "https://x/y", true},
        {"https://*.example.com/*", "https://a.example.com/", true},
        {"https://*.example.com/*", "https://evil.com/.example.com/", true},
        {"https://*", "https://\xff", false},
    };
    expect_matches(std::begin(cases), std::end(cases), GlobMatchOptions::for_urls());
}

TEST(OpenerGlobMatch, PathModeKeepsWildcardsInsideOneComponent) {
    const MatchCase cases[] = {
        {"/home/u/*", "/home/u/file", true},
        {"/home/u/*", "/home/u/a/b", false},
        {"/home/u/*", "/HOME/U/FILE", true},
        {"/home/u/*", "/home/u/.hidden", false},
        {"/home/u/.*", "/home/u/.bashrc", true},
        {"/home/u/**", "/home/u/a/b/c", true},
        {"/home/u/**", "/home/u/", true},
        {"/home/u/**", "/home/u/a/.git/c", false},
        {"/home/u/**/*.txt", "/home/u/x/y/z.txt", true},
        {"/home/u/**/*.txt", "/home/u/z.txt", true},
        {"/home/u/**/*.txt", "/home/u/z.TXT", true},
        {"/home/u/**/*.txt", "/home/u/x/z.md", false},
        {"/a/?", "/a/b", true},
        {"/a/?", "/a//", false},
        {"/a/?", "/a/.", false},
        {"/a/[a-z]", "/a/B", true},
        {"/a/[A-Z]", "/a/b", true},
        {"/a/[!a-z]", "/a/B", false},
        {"/a/[0-9]", "/a/5", true},
        {"/a/[/]", "/a//", false},
        {"/a/[.]x", "/a/.x", false},
        {"/a/\xc3\xa9", "/a/\xc3\x89", false},  // folding is ASCII only
        {"/a/*", "/a/\xff", false},
    };
    expect_matches(std::begin(cases), std::end(cases), GlobMatchOptions::for_paths(true));
}

TEST(OpenerGlobMatch, PathModeWithoutLiteralLeadingDotLetsWildcardsMatchDots) {
    // for_paths(false) turns off only the leading-dot rule. Wildcards and classes then match dots,
    // but '*' still stops at '/', as the last case shows.
    const MatchCase cases[] = {
        {"/home/u/*", "/home/u/.hidden", true},
        {"/home/u/**", "/home/u/a/.git/c", true},
        {"/a/?x", "/a/.x", true},
        {"/a/[.]x", "/a/.x", true},
        {"/home/u/*", "/home/u/.a/b", false},
    };
    expect_matches(std::begin(cases), std::end(cases), GlobMatchOptions::for_paths(false));
}

TEST(OpenerGlobMatch, ManyWildcardsOnLongTextStaysFast) {
    // 4000 'a' with no 'b' can never match. If each '*' retried every split, the work would grow
    // exponentially with the eight stars, so the test finishes promptly only if matching avoids
    // that. Only the result is asserted.
    auto compiled = GlobPattern::compile("*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(compiled.has_value());
    EXPECT_FALSE(compiled->matches(std::string(4000, 'a'), GlobMatchOptions::for_urls()));
}

}  // namespace
}  // namespace larkspan::opener
