/*
 * Tests Origin::of, built either from text or from a boost URL that has already been parsed, and
 * the two must serialize alike. Also tests its equality and same_scheme_and_host comparisons, and
 * the default-port table behind default_port, is_special_scheme and is_default_port. Opaque
 * origins serialize as null and never compare equal, not even to themselves.
 */
#include <optional>
#include <string_view>

#include <gtest/gtest.h>
#include <boost/url/parse.hpp>

#include "base/origin.hpp"

namespace larkspan {
namespace {

TEST(BaseOrigin, IsSchemeHostAndExplicitPortOrNull) {
    const struct {
        std::string_view url;
        std::string_view origin;
    } cases[] = {
        {"https://larkspan.orvane.ru/", "https://larkspan.orvane.ru"},
        {"https://larkspan.orvane.ru", "https://larkspan.orvane.ru"},
        {"http://127.0.0.1:47811/", "http://127.0.0.1:47811"},
        {"https://user:pw@host.example:8443/a/b?q=1#f", "https://host.example:8443"},
        {"HTTPS://Larkspan.Orvane.RU/", "https://larkspan.orvane.ru"},
        {"https://host.example:443/", "https://host.example"},
        {"http://host.example:80/", "http://host.example"},
        {"http://host.example:443/", "http://host.example:443"},
        {"https://host.example:/", "https://host.example"},
        {"http://[::1]:3000/", "http://[::1]:3000"},
        {"ws://host.example:80/", "ws://host.example"},
        {"wss://host.example:443/", "wss://host.example"},
        {"ftp://host.example:21/", "ftp://host.example"},
        {"kavra://localhost", "kavra://localhost"},
        {"kavra://localhost/hostile.html?x=1", "kavra://localhost"},
        {"KAVRA://LocalHost/", "kavra://localhost"},
        {"kavra://localhost:443/", "kavra://localhost:443"},
        {"custom://Mixed.Case:99/x", "custom://Mixed.Case:99"},
        {"data:text/html,<p>hi</p>", "null"},
        {"DATA:text/plain,x", "null"},
        {"about:blank", "null"},
        {"blob:https://larkspan.orvane.ru/5b1e", "null"},
        {"file:///etc/hosts", "null"},
        {"mailto:someone@example.com", "null"},
        {"http://host.example:99999/", "null"},
        {"larkspan.orvane.ru", "null"},
        {"not a url", "null"},
        {"", "null"},
    };
    for (const auto& [url, origin] : cases) {
        EXPECT_EQ(Origin::of(url).serialise(), origin) << url;
        // The parsed-URL overload is checked only for rows that parse_uri accepts; rows like 'not
        // a url' exercise just the text overload.
        const auto parsed = boost::urls::parse_uri(url);
        if (parsed) {
            EXPECT_EQ(Origin::of(*parsed).serialise(), origin) << url;
        }
    }
}

TEST(BaseOrigin, EqualsOnlyTheSameTupleAndNeverAnOpaqueOrigin) {
    const struct {
        std::string_view a, b;
        bool equal, same_host;
    } cases[] = {
        {"https://larkspan.orvane.ru/", "https://LARKSPAN.orvane.ru:443/x", true, true},
        {"kavra://localhost/", "kavra://LOCALHOST/deep/page.html", true, true},
        {"kavra://localhost/", "kavra://localhost:8080/", false, true},
        {"http://larkspan.orvane.ru/", "https://larkspan.orvane.ru/", false, false},
        {"https://larkspan.orvane.ru/", "https://evil.larkspan.orvane.ru/", false, false},
        {"custom://Host/", "custom://host/", false, false},
        {"about:blank", "about:blank", false, false},
        {"data:,x", "data:,x", false, false},
        {"", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " ~ " << c.b);
        const Origin a = Origin::of(c.a);
        const Origin b = Origin::of(c.b);
        // Both argument orders are checked, so equality must be symmetric.
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a.same_scheme_and_host(b), c.same_host);
    }
}

TEST(BaseOrigin, DefaultPortsComeFromOneTable) {
    // Only lower-case names are in the table: HTTP has no default port and is not special, and
    // file is special but has no port.
    const struct {
        std::string_view scheme;
        std::optional<std::uint16_t> port;
        bool special;
    } cases[] = {
        {"http", 80, true},
        {"https", 443, true},
        {"ws", 80, true},
        {"wss", 443, true},
        {"ftp", 21, true},
        {"file", std::nullopt, true},
        {"kavra", std::nullopt, false},
        {"ipc", std::nullopt, false},
        {"HTTP", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(default_port(c.scheme), c.port) << c.scheme;
        EXPECT_EQ(is_special_scheme(c.scheme), c.special) << c.scheme;
    }
    EXPECT_TRUE(is_default_port("https", "443"));
    // The port is compared as text, so a leading zero is not the default. An empty port for a
    // scheme without a default is not default either.
    EXPECT_FALSE(is_default_port("https", "0443"));
    EXPECT_FALSE(is_default_port("https", "80"));
    EXPECT_FALSE(is_default_port("kavra", ""));
    // local_base_url is already a serialized origin, so serializing its origin returns it
    // unchanged.
    EXPECT_EQ(Origin::of(local_base_url).serialise(), local_base_url);
}

}  // namespace
}  // namespace larkspan
