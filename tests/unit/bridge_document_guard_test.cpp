#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <boost/url/parse.hpp>

#include "bridge/document_guard.hpp"
#include "tests/unit/case_name.hpp"

namespace larkspan::bridge {
namespace {

struct GuardCase {
    std::string_view url;
    std::string_view protocol;  // as a script string
    std::string_view host;
};

void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.url;
}

class BridgeDocumentGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(BridgeDocumentGuard, RunsTheScriptOnlyWhereTheLocationMatches) {
    const auto url = boost::urls::parse_uri(GetParam().url);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(only_in_origin_of(*url, "f(1)"),
              "if (window.location.protocol === " + std::string(GetParam().protocol) +
                  " && window.location.host === " + std::string(GetParam().host) + ") { f(1)\n}");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BridgeDocumentGuard,
    ::testing::Values(
        // Path, query and fragment do not matter: the page may change them itself.
        GuardCase{"kavra://localhost/soak.html?run=nav#top", R"("kavra:")", R"("localhost")"},
        // A page's Origin header, as the bridge scheme route knows the page.
        GuardCase{"http://127.0.0.1:47851", R"("http:")", R"("127.0.0.1:47851")"},
        GuardCase{"https://user:secret@larkspan.orvane.ru/app", R"("https:")",
                  R"("larkspan.orvane.ru")"},
        GuardCase{"http://[::1]:8080/", R"("http:")", R"("[::1]:8080")"},
        GuardCase{"HTTPS://example.org/", R"("https:")", R"("example.org")"},
        // No host: only a page without one matches.
        GuardCase{"file:///tmp/page.html", R"("file:")", R"("")"},
        GuardCase{"about:blank", R"("about:")", R"("")"}),
    [](const auto& info) { return testing_support::case_name(info.param.url, info.index); });

TEST(BridgeDocumentGuardScript, TrailingLineCommentKeepsTheBlockClosed) {
    const auto url = boost::urls::parse_uri("kavra://localhost/");
    ASSERT_TRUE(url.has_value());
    const std::string guarded = only_in_origin_of(*url, "f() // done");
    EXPECT_TRUE(guarded.ends_with("f() // done\n}")) << guarded;
}

}  // namespace
}  // namespace larkspan::bridge
