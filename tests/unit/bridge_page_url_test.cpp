#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
        EXPECT_EQ(page_origin(*url), origin) << text;
    }
}

}  // namespace
}  // namespace larkspan::bridge
