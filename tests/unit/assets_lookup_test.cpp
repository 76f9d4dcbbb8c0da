/*
 * Checks how lookup_asset maps a request path onto a table of keys and compressed bytes. A fixture
 * table built from stored brotli content covers percent-decoding, slash handling and fallback to
 * index pages. It also covers the MIME type of each result and what happens with corrupt entries,
 * invalid UTF-8 and a missing index. The last two tests load the real embedded table and check
 * that it holds just the index page and what that page contains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_lookup.hpp"
#include "tests/unit/assets_test_support.hpp"

namespace larkspan::assets {
namespace {

using testing::brotli_stored;

// Owns the compressed bytes the table's views point into.
class FixtureTable {
  public:
    // Keys and data go into parallel vectors at the same index, which entries relies on to pair
    // them.
    void add(std::string key, std::string compressed) {
        keys_.push_back(std::move(key));
        data_.push_back(std::move(compressed));
    }
    // The returned views point into this object's strings, so the table must outlive the entries
    // and gain no more entries while they are in use.
    std::vector<EmbeddedAsset> entries() const {
        std::vector<EmbeddedAsset> entries;
        for (std::size_t i = 0; i < keys_.size(); ++i) entries.push_back({keys_[i], data_[i]});
        return entries;
    }

  private:
    std::vector<std::string> keys_, data_;
};

FixtureTable site() {
    FixtureTable table;
    table.add("/index.html", brotli_stored("<!doctype html><p>root</p>"));
    table.add("/about.html", brotli_stored("<!DOCTYPE HTML><p>about</p>"));
    table.add("/docs/index.html", brotli_stored("<html><p>docs</p></html>"));
    table.add("/app.js", brotli_stored("console.log('app');"));
    table.add("/a b.css", brotli_stored("body { color: red; }"));
    // This key holds two raw non-ASCII bytes, which the lookup test reaches through their
    // percent-encoded form.
    table.add("/\xD0\xBF.txt", brotli_stored("cyrillic"));
    // Not brotli data at all, so decompression fails and the entry counts as missing.
    table.add("/broken.html", "definitely not brotli");
    // The 0xFF byte is invalid UTF-8, in both an HTML entry and a binary one.
    table.add("/bad.html", brotli_stored("<p>\xFF</p>"));
    table.add("/bad.bin", brotli_stored("\x01\xFF"));
    return table;
}

struct LookupCase {
    std::string_view path;
    std::string_view body;
    std::string_view mime_type;
};

// The table has an index, so any miss falls back to /index.html. For example, /About misses
// because keys compare byte for byte. One trailing slash is dropped (/app.js/ finds app.js), but
// two are not.
TEST(AssetsLookup, FindsFilesThroughTheFallbackKeys) {
    const auto table = site();
    const auto entries = table.entries();
    const LookupCase cases[] = {
        {"", "<!doctype html><p>root</p>", "text/html"},
        {"/", "<!doctype html><p>root</p>", "text/html"},
        {"/index.html", "<!doctype html><p>root</p>", "text/html"},
        {"/index", "<!doctype html><p>root</p>", "text/html"},
        {"/about", "<!DOCTYPE HTML><p>about</p>", "text/html"},
        {"/about/", "<!DOCTYPE HTML><p>about</p>", "text/html"},
        {"/docs", "<html><p>docs</p></html>", "text/html"},
        {"/docs/", "<html><p>docs</p></html>", "text/html"},
        {"/app.js", "console.log('app');", "text/javascript"},
        {"app.js", "console.log('app');", "text/javascript"},
        {"//app.js", "console.log('app');", "text/javascript"},
        {"/%61pp.js", "console.log('app');", "text/javascript"},
        {"%2Fapp.js", "console.log('app');", "text/javascript"},
        {"/a%20b.css", "body { color: red; }", "text/css"},
        {"/%D0%BF.txt", "cyrillic", "text/plain"},
        // Keys compare byte for byte, and dot segments are not resolved.
        {"/APP.JS", "<!doctype html><p>root</p>", "text/html"},
        {"/About", "<!doctype html><p>root</p>", "text/html"},
        {"/docs/../app.js", "<!doctype html><p>root</p>", "text/html"},
        {"/./app.js", "<!doctype html><p>root</p>", "text/html"},
        {"/deep/missing/path/page", "<!doctype html><p>root</p>", "text/html"},
        {"/app.js/", "console.log('app');", "text/javascript"},
        {"/app.js//", "<!doctype html><p>root</p>", "text/html"},
        // An entry that does not decompress counts as missing.
        {"/broken.html", "<!doctype html><p>root</p>", "text/html"},
        {"/broken", "<!doctype html><p>root</p>", "text/html"},
        // HTML is repaired into valid UTF-8; other files are served as stored.
        {"/bad.html", "<p>\uFFFD</p>", "text/html"},
        {"/bad.bin", "\x01\xFF", "application/octet-stream"},
    };
    for (const auto& [path, body, mime_type] : cases) {
        const auto asset = lookup_asset(entries, path);
        ASSERT_TRUE(asset) << path;
        EXPECT_EQ(asset->bytes, body) << path;
        EXPECT_EQ(asset->mime_type, mime_type) << path;
        EXPECT_FALSE(asset->csp) << path;
    }
}

// The index entry is corrupt, so a miss has nowhere to fall back and fails. The message holds the
// decoded path without its leading slash, an empty path reports index.html, and %FF becomes
// U+FFFD.
TEST(AssetsLookup, FailsWithTheDecodedPathWhenNoIndexExists) {
    FixtureTable table;
    table.add("/app.js", brotli_stored("x"));
    table.add("/index.html", "corrupt");
    const auto entries = table.entries();

    const struct {
        std::string_view path;
        std::string_view message;
    } cases[] = {
        {"/missing", "asset not found: missing"},
        {"/a%20b/", "asset not found: a b"},
        {"", "asset not found: index.html"},
        {"/%FF", "asset not found: \uFFFD"},
    };
    for (const auto& [path, message] : cases) {
        const auto asset = lookup_asset(entries, path);
        ASSERT_FALSE(asset) << path;
        EXPECT_EQ(asset.error().message, message);
    }
    // The same table still serves a present entry, so a failure affects only the path that missed.
    EXPECT_TRUE(lookup_asset(entries, "/app.js"));
}

TEST(AssetsLookup, EmbeddedTableHoldsOnlyTheIndexPage) {
    const auto table = embedded_assets();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].key, "/index.html");

    const auto page = lookup_asset(table, "/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->bytes, testing::read_source_file("static/index.html"));
    EXPECT_EQ(page->mime_type, "text/html");
    // Shows the embedded entry really is compressed: its stored form is shorter than the page.
    EXPECT_LT(table[0].compressed.size(), page->bytes.size());
}

TEST(AssetsLookup, IndexPageHasTheRequiredContent) {
    // value() throws if the lookup fails, which fails the test.
    const auto page = lookup_asset(embedded_assets(), "/").value().bytes;
    for (std::string_view fragment : {
             "<!doctype html>",
             "<html lang=\"ru\">",
             "<meta charset=\"utf-8\">",
             "<title>Larkspan</title>",
             "<meta http-equiv=\"refresh\" content=\"0; url=http://localhost:3000\">",
             "<body style=\"font-family: -apple-system, sans-serif; padding: 32px; "
             "background: #111; color: #f1f1f1\">",
             "<h1>Larkspan</h1>",
             "<p>Загрузка приложения…</p>",
             "<p>Если автоматически не открылось — <a href=\"http://localhost:3000\">"
             "перейти к веб-приложению</a>.</p>",
         }) {
        EXPECT_NE(page.find(fragment), std::string::npos) << fragment;
    }
    // The page must load nothing else and open no link in another target.
    for (std::string_view absent : {"<script", "<link", "<img", "target="}) {
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    }
}

}  // namespace
}  // namespace larkspan::assets
