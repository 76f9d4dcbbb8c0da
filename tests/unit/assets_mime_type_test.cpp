/*
 * Tests the asset MIME detection in three layers. sniff_mime_type reads only the leading bytes.
 * mime_type_for_extension maps a path's final extension without regard to case. mime_type_for
 * combines the two and lets the content decide first. Each test is a table checked in a loop that
 * reports the failing input. An empty expected type marks content the sniffer declines to
 * classify; the combined function then falls back to the extension or to application/octet-stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/mime_type.hpp"

namespace larkspan::assets {
namespace {

struct Case {
    std::string_view content;
    std::string_view type;
};

TEST(AssetsMimeType, SniffsCommonSignatures) {
    // Leading whitespace is skipped and tag names match in any case, but a tag must be followed by
    // '>' or a blank. A byte-order mark before the doctype defeats the HTML match and gives
    // text/plain, as the empty input does. The last two rows contain control bytes and get an
    // empty type.
    const Case cases[] = {
        {"<!doctype html><p>x", "text/html"},
        {"<!DOCTYPE HTML>", "text/html"},
        {" \t\r\n\f<HtMl lang=ru>", "text/html"},
        {"<head>", "text/html"},
        {"<p>text", "text/html"},
        {"<b>bold</b>", "text/html"},
        {"<!-- note -->", "text/html"},
        {"<pre>", "text/plain"},  // no tag match: "<p" must end at ">" or a blank
        {"<bold>", "text/plain"},
        {"<html", "text/plain"},  // cut before the tag ends
        {"x<html>", "text/plain"},
        {"<?xml version=\"1.0\"?><svg/>", "text/xml"},
        {std::string_view("\x89PNG\r\n\x1A\n\0\0", 10), "image/png"},
        {"GIF89a\x01", "image/gif"},
        {"GIF87a", "image/gif"},
        {"\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"%PDF-1.7", "application/pdf"},
        {"\xEF\xBB\xBF<!doctype html>", "text/plain"},
        {"plain words\n", "text/plain"},
        {"", "text/plain"},
        {std::string_view("\0asm\x01\0\0\0", 8), ""},
        {"text\x01with control", ""},
    };
    for (const auto& [content, type] : cases) {
        // PrintToString renders the content row in the failure message, so rows with embedded NUL
        // or high bytes are still identifiable.
        EXPECT_EQ(sniff_mime_type(content), type) << ::testing::PrintToString(content);
    }
}

TEST(AssetsMimeType, ExtensionTableIgnoresCase) {
    const struct {
        std::string_view path;
        std::string_view type;
    } cases[] = {
        {"index.html", "text/html"},
        {"a/b/app.JS", "text/javascript"},
        {"mod.mjs", "text/javascript"},
        {"site.css", "text/css"},
        {"data.json", "application/json"},
        {"logo.svg", "image/svg+xml"},
        {"i.png", "image/png"},
        {"p.JPG", "image/jpeg"},
        {"g.gif", "image/gif"},
        {"w.webp", "image/webp"},
        {"favicon.ico", "image/vnd.microsoft.icon"},
        {"m.wasm", "application/wasm"},
        {"f.woff2", "font/woff2"},
        {"notes.txt", "text/plain"},
        {"noextension", ""},
        {"dir.d/file", ""},
        {"trailing.", ""},
        {"archive.unknown", ""},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(mime_type_for_extension(path), type) << path;
    }
}

// HTML content in page.txt stays text/html, and PNG content named image.jpg stays image/png. Where
// the sniffer gives plain text, the extension decides, as app.js and site.css show. XML content
// under .svg becomes image/svg+xml, but under .json it stays text/xml.
TEST(AssetsMimeType, ContentDecidesBeforeTheExtension) {
    const struct {
        std::string_view content;
        std::string_view path;
        std::string_view type;
    } cases[] = {
        {"<!doctype html>", "index.html", "text/html"},
        {"<!doctype html>", "page.txt", "text/html"},
        {"<!doctype html>", "index", "text/html"},
        {"\x89PNG\r\n\x1A\n", "image.jpg", "image/png"},
        {"console.log(1)", "app.js", "text/javascript"},
        {"body{}", "site.css", "text/css"},
        {"{\"a\":1}", "data.json", "application/json"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "logo.svg", "image/svg+xml"},
        {"<?xml version=\"1.0\"?><svg/>", "logo.svg", "image/svg+xml"},
        {"<?xml version=\"1.0\"?><feed/>", "feed.json", "text/xml"},
        {"words", "README", "text/plain"},
        {std::string_view("\0asm", 4), "m.wasm", "application/wasm"},
        {std::string_view("\0\x01", 2), "blob", "application/octet-stream"},
    };
    for (const auto& [content, path, type] : cases) {
        EXPECT_EQ(mime_type_for(content, path), type) << path;
    }
}

}  // namespace
}  // namespace larkspan::assets
