/*
 * Checks window_origin, which reduces a URL to its serialized origin. Scheme and host of the
 * special schemes are lower-cased, and a port appears only when it differs from the scheme default
 * or the scheme has none. The result is the string null for hostless schemes such as data, about,
 * file and mailto, for an out-of-range port, and for unparsable or empty text.
 */
#include <gtest/gtest.h>

#include "assets/window_origin.hpp"

namespace larkspan::assets {
namespace {

TEST(AssetsWindowOrigin, IsSchemeHostAndExplicitPortOrNull) {
    // The custom-scheme row keeps its host's case, while https hosts are lower-cased; an empty
    // port after the colon is dropped.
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
        {"kavra://localhost", "kavra://localhost"},
        {"custom://Mixed.Case:99/x", "custom://Mixed.Case:99"},
        {"data:text/html,<p>hi</p>", "null"},
        {"DATA:text/plain,x", "null"},
        {"about:blank", "null"},
        {"file:///etc/hosts", "null"},
        {"mailto:someone@example.com", "null"},
        {"http://host.example:99999/", "null"},
        {"not a url", "null"},
        {"", "null"},
    };
    for (const auto& [url, origin] : cases) {
        EXPECT_EQ(window_origin(url), origin) << url;
    }
}

}  // namespace
}  // namespace larkspan::assets
