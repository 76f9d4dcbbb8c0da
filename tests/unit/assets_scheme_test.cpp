/*
 * Tests answer_asset_request, which maps any request onto an embedded asset table and returns a
 * status, body and headers. The real table is checked to fall back to the page read from
 * static/index.html. A two-entry fixture of brotli-stored texts checks path routing, the cutting
 * of query and fragment, and header contents. Errors come back as 500 responses with a plain-text
 * body. Malformed addresses are still expected to produce the page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_scheme.hpp"
#include "tests/unit/assets_test_support.hpp"

namespace larkspan::assets {
namespace {

// Passed in as the window origin; each response echoes it in Access-Control-Allow-Origin.
constexpr std::string_view service_origin = "https://larkspan.orvane.ru";

// Uses GET with empty headers and body; RequestMethodHeadersAndBodyAreIgnored shows these fields
// do not change the answer.
HttpRequest get(std::string uri) {
    return HttpRequest{"GET", std::move(uri), {}, {}};
}

TEST(AssetsScheme, EveryAddressOfTheRealTableAnswersThePage) {
    const std::string page = testing::read_source_file("static/index.html");
    // Every row here gets status 200 and the same index page: encoded, traversal, upper-case,
    // other-host, other-scheme and empty addresses alike. So with the real table none of them
    // reaches a different asset.
    for (const char* url : {
             "kavra://localhost",
             "kavra://localhost/",
             "kavra://localhost/index.html",
             "kavra://localhost/index",
             "kavra://localhost/deep/path/app.js?query=1&b=2#fragment",
             "kavra://localhost/%69ndex.html",
             "kavra://localhost/../../etc/passwd",
             "kavra://localhost/INDEX.HTML",
             "kavra://otherhost/index.html",
             "kavra://LOCALHOST/",
             "https://larkspan.orvane.ru/index.html",
             "",
         }) {
        const auto response = answer_asset_request(embedded_assets(), get(url), service_origin);
        EXPECT_EQ(response.status, 200) << url;
        EXPECT_EQ(response.body, page) << url;
        // Header order counts in this comparison: on success the origin header comes before
        // Content-Type.
        const Headers expected = {{"Access-Control-Allow-Origin", std::string(service_origin)},
                                  {"Content-Type", "text/html"}};
        EXPECT_EQ(response.headers, expected) << url;
    }
}

class AssetsSchemeFixture : public ::testing::Test {
  protected:
    // brotli_stored wraps the text uncompressed, so the expected bodies below are the plain
    // literals given here.
    const std::string index_ = testing::brotli_stored("<!doctype html>index");
    const std::string script_ = testing::brotli_stored("let x = 1;");
    std::vector<EmbeddedAsset> table_ = {{"/index.html", index_}, {"/app.js", script_}};
};

TEST_F(AssetsSchemeFixture, QueryAndFragmentAreCutAndOtherHostsServeTheRoot) {
    // Query and fragment are cut at whichever of '?' or '#' comes first, so app.js#a?b still
    // resolves to app.js. A '?' or '#' right after the host leaves an empty path, which serves
    // index. So do another host, user info, or another scheme.
    const struct {
        std::string_view url;
        std::string_view body;
    } cases[] = {
        {"kavra://localhost/app.js", "let x = 1;"},
        {"kavra://localhost/app.js?v=2", "let x = 1;"},
        {"kavra://localhost/app.js#top", "let x = 1;"},
        {"kavra://localhost/app.js#a?b", "let x = 1;"},
        {"kavra://localhost/app.js?a#b", "let x = 1;"},
        {"kavra://localhost?/app.js", "<!doctype html>index"},
        {"kavra://localhost#/app.js", "<!doctype html>index"},
        {"kavra://otherhost/app.js", "<!doctype html>index"},
        {"kavra://user@localhost/app.js", "<!doctype html>index"},
        {"ipc://localhost/app.js", "<!doctype html>index"},
    };
    for (const auto& [url, body] : cases) {
        const auto response = answer_asset_request(table_, get(std::string(url)), service_origin);
        EXPECT_EQ(response.status, 200) << url;
        EXPECT_EQ(response.body, body) << url;
    }
}

TEST_F(AssetsSchemeFixture, HeadersCarryTheWindowOriginAndTheSniffedType) {
    const auto response =
        answer_asset_request(table_, get("kavra://localhost/app.js"), "http://127.0.0.1:47811");
    const Headers expected = {{"Access-Control-Allow-Origin", "http://127.0.0.1:47811"},
                              {"Content-Type", "text/javascript"}};
    EXPECT_EQ(response.headers, expected);
}

TEST_F(AssetsSchemeFixture, RequestMethodHeadersAndBodyAreIgnored) {
    HttpRequest request{
        "POST", "kavra://localhost/app.js", {{"Origin", "https://evil.example"}}, "payload"};
    const auto response = answer_asset_request(table_, request, service_origin);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "let x = 1;");
    // The header is looked up by a lower-case name. The request's own Origin header does not
    // replace the origin argument.
    EXPECT_EQ(*find_header(response.headers, "access-control-allow-origin"), service_origin);
}

TEST(AssetsScheme, MissingAssetAnswers500WithTheLookupText) {
    const std::string script = testing::brotli_stored("x");
    const std::vector<EmbeddedAsset> table = {{"/app.js", script}};
    const auto response =
        answer_asset_request(table, get("kavra://localhost/missing/page?x=1"), service_origin);
    EXPECT_EQ(response.status, 500);
    // The message names the path without its leading slash or its query. On this error path
    // Content-Type comes before the origin header, the reverse of the success order.
    EXPECT_EQ(response.body, "asset not found: missing/page");
    const Headers expected = {{"Content-Type", "text/plain"},
                              {"Access-Control-Allow-Origin", std::string(service_origin)}};
    EXPECT_EQ(response.headers, expected);
}

TEST(AssetsScheme, OriginThatCannotBeAHeaderFailsWithoutSplittingHeaders) {
    const auto response = answer_asset_request(embedded_assets(), get("kavra://localhost/"),
                                               "https://a\r\nX-Evil: 1");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "invalid value for header Access-Control-Allow-Origin");
    const Headers expected = {{"Content-Type", "text/plain"}};
    EXPECT_EQ(response.headers, expected);
}

TEST(AssetsScheme, HostileAddressesAlwaysGetAnAnswer) {
    // Rows cover a 1 MiB path, a long run of slashes, invalid percent-encoded UTF-8, an encoded CR
    // LF, raw NUL and high bytes, dangling percent signs, a lookalike host, an out-of-range port
    // and text that is not a URL.
    std::vector<std::string> urls = {
        "kavra://localhost/" + std::string(1 << 20, 'a'),
        "kavra://localhost/" + std::string(100000, '/'),
        "kavra://localhost/%FF%FE%C0%AF%ED%A0%80",
        "kavra://localhost/%00%0d%0aSet-Cookie:%20x",
        std::string("kavra://localhost/\0\xFF\x80", 21),
        "kavra://localhost/%",
        "kavra://localhost/%%%%2",
        "kavra://localhost.evil.example/index.html",
        "kavra://[::1]:99999/",
        "\xFF\xFE",
    };
    // Appends one more truncated percent-encoded multibyte sequence per step, six characters each,
    // until the address reaches 300 characters.
    for (std::string chars = "kavra://localhost/"; chars.size() < 300;) {
        chars += "%E2%82";
        urls.push_back(chars);
    }
    for (const auto& url : urls) {
        const auto response = answer_asset_request(embedded_assets(), get(url), service_origin);
        EXPECT_EQ(response.status, 200) << url.substr(0, 80);
        EXPECT_EQ(*find_header(response.headers, "Content-Type"), "text/html");
    }
}

}  // namespace
}  // namespace larkspan::assets
