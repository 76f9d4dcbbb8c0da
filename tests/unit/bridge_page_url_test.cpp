#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/origin.hpp"
#include "bridge/page_url.hpp"
#include "bridge/request_origin.hpp"

namespace larkspan::bridge {
namespace {

struct PageUrlCase {
    std::string text;
    std::optional<std::string> expected;  // the URL as read, or nullopt when dropped
};

TEST(BridgePageUrl, EscapesWhatTheEngineLeavesRaw) {
    const std::vector<PageUrlCase> cases = {
        {"https://larkspan.example/page?a=1#top", "https://larkspan.example/page?a=1#top"},
        {"http://127.0.0.1:47811/page?a|b^c", "http://127.0.0.1:47811/page?a%7Cb%5Ec"},
        {"kavra://localhost/x?q={1}`", "kavra://localhost/x?q=%7B1%7D%60"},
        {"https://h.example/a|b/c^d", "https://h.example/a%7Cb/c%5Ed"},
        {"https://h.example/?a[0]=1", "https://h.example/?a%5B0%5D=1"},
        // Escapes already there stay; a "%" that starts none is escaped.
        {"https://h.example/%41?x=%zz|", "https://h.example/%41?x=%25zz%7C"},
        // A second "#" inside the fragment.
        {"https://h.example/p#a#b|", "https://h.example/p#a%23b%7C"},
        // Bytes outside ASCII.
        {"https://h.example/caf\xC3\xA9?\xFF", "https://h.example/caf%C3%A9?%FF"},
        // The authority is left alone: an IPv6 host keeps its brackets.
        {"http://[::1]:8080/a|b", "http://[::1]:8080/a%7Cb"},
        {"about:blank", "about:blank"},
        {"", std::nullopt},
        {"no scheme at all", std::nullopt},
        {"https://bad host/", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = parse_page_url(c.text);
        if (!c.expected) {
            EXPECT_FALSE(url.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->buffer(), *c.expected) << c.text;
    }
}

TEST(BridgePageUrl, AnOddPageIsClassifiedLikeAnyOther) {
    const auto base = boost::urls::url("http://127.0.0.1:47811");
    const auto local = parse_page_url("kavra://localhost/page?a|b^c");
    ASSERT_TRUE(local.has_value());
    EXPECT_TRUE(classify_origin(*local, base).is_local());
    const auto remote = parse_page_url("https://other.example/page?a|b^c");
    ASSERT_TRUE(remote.has_value());
    EXPECT_FALSE(classify_origin(*remote, base).is_local());
}

TEST(BridgePageUrl, OriginIsSchemeHostAndPortInLowerCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"kavra://localhost/hostile.html?x=1", "kavra://localhost"},
        {"KAVRA://LocalHost/", "kavra://localhost"},
        {"http://127.0.0.1:47811/page?a|b", "http://127.0.0.1:47811"},
        {"https://larkspan.example", "https://larkspan.example"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
    };
    for (const auto& [text, origin] : cases) {
        const auto url = parse_page_url(text);
        ASSERT_TRUE(url.has_value()) << text;
        EXPECT_EQ(Origin::of(*url).serialise(), origin) << text;
    }
}

TEST(BridgeJudgedOrigin, ALocalClaimHoldsOnlyWhileTheWebViewShowsALocalPage) {
    const auto base = boost::urls::url("http://localhost:3000");
    const std::string local = "kavra://localhost";
    const std::string dev = "http://localhost:3000";
    const std::string remote = "https://larkspan.example";
    struct Case {
        std::string claimed;
        std::optional<std::string> shown;   // the committed document, if any
        std::optional<std::string> judged;  // nullopt: local; else remote with this URL
    };
    const std::vector<Case> cases = {
        // Honest requests keep their class.
        {local, "kavra://localhost/index.html", std::nullopt},
        {local, "kavra://localhost/a|b?c^d", std::nullopt},
        {dev, "http://localhost:3000/app", std::nullopt},
        {remote, "https://larkspan.example/page", remote},
        {remote, "kavra://localhost/index.html", remote},
        // A local claim from a web view that shows a remote document.
        {local, "https://larkspan.example/page", "https://larkspan.example/page"},
        {dev, "https://larkspan.example/", "https://larkspan.example/"},
        {local, "http://localhost:3001/", "http://localhost:3001/"},
        // ...or nothing parsable at all.
        {local, std::nullopt, local},
    };
    for (const auto& c : cases) {
        const auto claimed = parse_page_url(c.claimed);
        ASSERT_TRUE(claimed.has_value()) << c.claimed;
        const auto shown = c.shown ? parse_page_url(*c.shown) : std::nullopt;
        const RequestOrigin origin = judged_origin(*claimed, shown, base);
        const std::string what = c.claimed + " shown " + c.shown.value_or("(none)");
        if (!c.judged) {
            EXPECT_TRUE(origin.is_local()) << what;
        } else {
            EXPECT_FALSE(origin.is_local()) << what;
            EXPECT_EQ(origin.url.buffer(), *c.judged) << what;
        }
    }
}

}  // namespace
}  // namespace larkspan::bridge
