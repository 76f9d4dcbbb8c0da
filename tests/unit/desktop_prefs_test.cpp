/*
 * Checks two desktop-preference helpers. spelling_languages turns the locale names a toolkit lists
 * into spell-checker language codes. color_scheme_from_portal maps a portal's numeric
 * colour-scheme setting to a ColorScheme, and prefer_dark combines that setting with the toolkit's
 * own dark flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/color_scheme.hpp"
#include "webview/spelling.hpp"

namespace larkspan {
namespace {

TEST(SpellingLanguages, FromTheLocaleNamesTheToolkitLists) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // Worked example: {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"} gives {"de_DE", "de"}.
    // Codesets and modifiers are dropped, duplicates collapse in first-seen order, and C and POSIX
    // are discarded. A three-letter language ("ast") is kept but a four-letter one ("abcd") is
    // not. Upper-case languages, hyphens, path segments, a semicolon and empty or suffix-only
    // entries all yield nothing.
    const std::vector<Case> cases = {
        {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "de"}},
        {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "ru_RU.UTF-8", "ru_RU", "ru", "C"},
         {"en_US", "en", "ru_RU", "ru"}},
        {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr_RS", "sr"}},
        {{"ast_ES.UTF-8", "ast_ES", "ast", "C"}, {"ast_ES", "ast"}},
        {{"C.UTF-8", "C"}, {}},
        {{"POSIX"}, {}},
        {{}, {}},
        {{"", ".UTF-8", "@euro", "x", "EN_us", "en-US", "en_US/../x", "de;rm", "abcd"}, {}},
    };
    for (const auto& c : cases) {
        // The first name identifies the failing case, and "(none)" avoids calling front() on an
        // empty vector.
        EXPECT_EQ(webview::spelling_languages(c.names), c.expected)
            << (c.names.empty() ? "(none)" : c.names.front());
    }
}

TEST(ColorScheme, PortalNumbersAndWhatTheToolkitFlagBecomes) {
    using platform::ColorScheme;
    // Only 0, 1 and 2 map to a scheme; 3, 7 and the largest 32-bit value give an empty optional.
    EXPECT_EQ(platform::color_scheme_from_portal(0), ColorScheme::no_preference);
    EXPECT_EQ(platform::color_scheme_from_portal(1), ColorScheme::prefer_dark);
    EXPECT_EQ(platform::color_scheme_from_portal(2), ColorScheme::prefer_light);
    for (std::uint32_t bad : {3u, 7u, 0xffffffffu}) {
        EXPECT_FALSE(platform::color_scheme_from_portal(bad).has_value()) << bad;
    }
    // An explicit dark or light preference decides on its own. With no_preference, the toolkit
    // flag is returned as it is.
    for (bool toolkit : {false, true}) {
        EXPECT_TRUE(platform::prefer_dark(ColorScheme::prefer_dark, toolkit));
        EXPECT_FALSE(platform::prefer_dark(ColorScheme::prefer_light, toolkit));
        EXPECT_EQ(platform::prefer_dark(ColorScheme::no_preference, toolkit), toolkit);
    }
}

}  // namespace
}  // namespace larkspan
