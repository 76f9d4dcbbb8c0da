/*
 * Checks the built-in configuration values, how a configured start URL is classified and resolved
 * against an asset root, and which window labels are accepted. make_config and make_package_info
 * are compared field by field. resolve_start_url runs as a value-parameterised suite over
 * StartUrlCase pairs. classify_start_url, app_base_url and check_label are checked directly, and
 * their error messages are compared word for word.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/labels.hpp"
#include "config/start_url.hpp"
#include "tests/unit/case_name.hpp"

namespace larkspan::config {
namespace {

// The two literal halves are concatenated. The length and space-count checks in the main-window
// test catch a space lost or doubled at the join, which an equality check against this same
// constant could never detect.
constexpr std::string_view expected_user_agent =
    "Mozilla/5.0 (Kavra/2; LarkspanDesktop/0.1.0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Larkspan/0.1.0";

TEST(ConfigValues, MainWindowDefinition) {
    const Config config = make_config();
    // ASSERT rather than EXPECT, because front() on an empty vector would be undefined behaviour.
    ASSERT_EQ(config.windows.size(), 1u);
    const WindowDefinition& main = config.windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_TRUE(main.create);
    EXPECT_EQ(main.title, "Larkspan");
    EXPECT_EQ(main.width, 1440);
    EXPECT_EQ(main.height, 900);
    EXPECT_EQ(main.min_width, 960);
    EXPECT_EQ(main.min_height, 600);
    // These optional limits and the position must be unset, so EXPECT_FALSE tests for emptiness
    // rather than for a zero value.
    EXPECT_FALSE(main.max_width);
    EXPECT_FALSE(main.max_height);
    EXPECT_FALSE(main.x);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.decorations);
    EXPECT_TRUE(main.drag_drop_enabled);
    // ASSERT stops the test here, so the dereferences below never touch an empty optional.
    ASSERT_TRUE(main.user_agent);
    EXPECT_EQ(*main.user_agent, expected_user_agent);
    // 98 characters with 7 single spaces pins the exact spacing of the constant itself.
    EXPECT_EQ(main.user_agent->size(), 98u);
    EXPECT_EQ(std::count(main.user_agent->begin(), main.user_agent->end(), ' '), 7);
    // The unit-test build is configured with the product's start URL.
    ASSERT_TRUE(std::holds_alternative<ExternalUrl>(main.url));
    EXPECT_EQ(std::get<ExternalUrl>(main.url).url, "https://larkspan.orvane.ru/");
}

TEST(ConfigValues, IdentityAndPackage) {
    const Config config = make_config();
    EXPECT_EQ(config.identifier, "ru.orvane.larkspan");
    EXPECT_EQ(config.product_name, "Larkspan");
    EXPECT_EQ(config.version, "0.1.0");
    EXPECT_EQ(config.build.dev_url, "http://localhost:3000/");
    EXPECT_FALSE(config.bundle.copyright);
    EXPECT_FALSE(config.bundle.publisher);
    // The bundle must list exactly five icon files.
    EXPECT_EQ(config.bundle.icons.size(), 5u);
    EXPECT_TRUE(config.plugins.empty());
    EXPECT_FALSE(config.security.freeze_prototype);
    EXPECT_EQ(config.security.pattern, "brownfield");

    // Package metadata comes from a separate factory; its version is a SemanticVersion, so it is
    // compared through to_string.
    const PackageInfo package = make_package_info();
    EXPECT_EQ(package.name, "Larkspan");
    EXPECT_EQ(package.version.to_string(), "0.1.0");
    EXPECT_EQ(package.authors, "Orvane");
    EXPECT_EQ(package.description, "Kavra 2 wrapper для Larkspan");
    EXPECT_EQ(package.package_name, "larkspan-desktop");
}

TEST(ConfigValues, VersionText) {
    // The rendering is major.minor.patch, then "-" and the pre-release, then "+" and the build
    // metadata, so {1, 2, 3, "beta.1", "7"} becomes "1.2.3-beta.1+7".
    EXPECT_EQ((SemanticVersion{1, 2, 3, "beta.1", "7"}).to_string(), "1.2.3-beta.1+7");
}

// One resolution case: the configured start URL and the exact text resolve_start_url must produce
// for it.
struct StartUrlCase {
    StartUrl url;
    std::string expected;
};

// googletest calls PrintTo to show a parameter in failure output. Printing only the expected text
// keeps reports readable instead of dumping the variant's bytes.
void PrintTo(const StartUrlCase& c, std::ostream* os) {
    *os << c.expected;
}

class StartUrlResolution : public testing::TestWithParam<StartUrlCase> {};

TEST_P(StartUrlResolution, ResolvesAgainstTheAssetRoot) {
    // The second argument is the asset root that app paths resolve against. The error message is
    // streamed only when the assertion fails.
    auto resolved = resolve_start_url(GetParam().url, "kavra://localhost");
    ASSERT_TRUE(resolved) << resolved.error().message;
    EXPECT_EQ(*resolved, GetParam().expected);
}

// An external URL without a path gains a trailing slash, while query and fragment pass unchanged.
// The app path index.html resolves to the bare root, and any other app path is appended after a
// slash. A custom-scheme URL is kept as given. Each test name is built from the case's expected
// text and index.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StartUrlResolution,
    testing::Values(
        StartUrlCase{ExternalUrl{"https://larkspan.orvane.ru/"}, "https://larkspan.orvane.ru/"},
        StartUrlCase{ExternalUrl{"https://larkspan.orvane.ru"}, "https://larkspan.orvane.ru/"},
        StartUrlCase{ExternalUrl{"http://127.0.0.1:8080/a?b#c"}, "http://127.0.0.1:8080/a?b#c"},
        StartUrlCase{AppPath{"index.html"}, "kavra://localhost"},
        StartUrlCase{AppPath{"pages/about.html"}, "kavra://localhost/pages/about.html"},
        StartUrlCase{CustomSchemeUrl{"kavra://localhost/x"}, "kavra://localhost/x"}),
    [](const auto& info) { return testing_support::case_name(info.param.expected, info.index); });

TEST(StartUrl, DataUrlsAreRefused) {
    // Both variants that carry a full URL reject the data scheme with the same message, so the
    // refusal does not depend on how the text was classified.
    for (const StartUrl& url : {StartUrl{ExternalUrl{"data:text/html,hi"}},
                                StartUrl{CustomSchemeUrl{"data:text/html,hi"}}}) {
        auto resolved = resolve_start_url(url, "kavra://localhost");
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error().message,
                  "invalid window url: data URLs are not supported without the `webview-data-url` "
                  "feature.");
    }
}

TEST(StartUrl, ClassifiesConfiguredText) {
    // Classification goes by scheme: http and https give ExternalUrl, the custom scheme gives
    // CustomSchemeUrl, and text with no scheme gives AppPath.
    EXPECT_TRUE(std::holds_alternative<ExternalUrl>(classify_start_url("https://x.example/")));
    EXPECT_TRUE(std::holds_alternative<ExternalUrl>(classify_start_url("http://127.0.0.1:1/")));
    EXPECT_TRUE(std::holds_alternative<CustomSchemeUrl>(classify_start_url("kavra://localhost/")));
    EXPECT_TRUE(std::holds_alternative<AppPath>(classify_start_url("index.html")));
}

TEST(StartUrl, BaseUrlFollowsTheFrontendLocation) {
    // A relative frontend directory and an absent one both give the asset root; a URL is used as
    // the base unchanged.
    EXPECT_EQ(app_base_url(std::string("../static")), "kavra://localhost");
    EXPECT_EQ(app_base_url(std::nullopt), "kavra://localhost");
    EXPECT_EQ(app_base_url(std::string("http://localhost:5173/")), "http://localhost:5173/");
}

TEST(Labels, AllowedAndRefused) {
    // Accepted: ASCII letters and digits, letters and digits outside ASCII (Cyrillic, CJK), and
    // `-`, `/`, `:`, `_`.
    for (std::string_view good : {"main", "a-b/c:d_e", "окно2", "日本", "x1"}) {
        EXPECT_TRUE(check_label(good)) << good;
    }
    // Refused: a space, a dot, a double quote, a newline, and a lone 0xFF byte that is not valid
    // UTF-8. All of them get one identical message.
    for (std::string_view bad : {"a b", "a.b", "a\"b", "a\nb", "\xff"}) {
        auto checked = check_label(bad);
        ASSERT_FALSE(checked) << bad;
        EXPECT_EQ(checked.error().message,
                  "runtime error: Window labels must only include alphanumeric characters, `-`, "
                  "`/`, `:` and `_`.");
    }
}

}  // namespace
}  // namespace larkspan::config
