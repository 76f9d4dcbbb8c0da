/*
 * Picks a MIME type for an asset from its bytes and its path. sniff_mime_type checks fixed byte
 * signatures, then an HTML or XML opening after leading whitespace, then whether any binary
 * control byte occurs. mime_type_for_extension looks up the lower-cased extension in a sorted
 * table by binary search. mime_type_for combines the two: a specific sniffed type wins, and the
 * extension is used for plain text, generic XML or unrecognised bytes.
 */
#include "assets/mime_type.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/text.hpp"

namespace larkspan::assets {

namespace {

bool is_html_whitespace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Tags that mark a document as HTML when it opens with one of them, followed
// by a blank or ">" so that "<bold" or "<pre" do not count.
using namespace std::string_view_literals;

constexpr std::array html_openings = {
    "<!doctype html"sv,
    "<html"sv,
    "<head"sv,
    "<script"sv,
    "<iframe"sv,
    "<h1"sv,
    "<div"sv,
    "<font"sv,
    "<table"sv,
    "<a"sv,
    "<style"sv,
    "<title"sv,
    "<b"sv,
    "<body"sv,
    "<br"sv,
    "<p"sv,
    "<!--"sv,
};

bool opens_with_html(std::string_view text) {
    return std::ranges::any_of(html_openings, [text](std::string_view tag) {
        // The tag match ignores case and needs one more byte after the tag, a space or ">". So
        // "<B>" and "<p " count, while "<p" alone and "<pre" do not.
        return starts_with_ignoring_ascii_case(text, tag) && text.size() > tag.size() &&
               (text[tag.size()] == ' ' || text[tag.size()] == '>');
    });
}

// Control bytes that never occur in text (tab, line feed, form feed, carriage
// return and escape are allowed).
bool has_binary_bytes(std::string_view content) {
    return std::ranges::any_of(content, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x08 || byte == 0x0B || (byte >= 0x0E && byte <= 0x1A) ||
               (byte >= 0x1C && byte <= 0x1F);
    });
}

// These are checked on the raw bytes before whitespace is skipped. The last three entries map to
// text/plain, so mime_type_for still consults the extension: a ".css" file starting with one of
// them is served as text/css.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> signatures = {{
    {"\x89PNG\r\n\x1A\n", "image/png"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {"%PDF-", "application/pdf"},
    {"\xEF\xBB\xBF", "text/plain"},
    {"\xFE\xFF", "text/plain"},
    {"\xFF\xFE", "text/plain"},
}};

// Sorted by extension for the binary search.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> extension_types = {{
    {"avif", "image/avif"},       {"bmp", "image/bmp"},
    {"css", "text/css"},          {"csv", "text/csv"},
    {"gif", "image/gif"},         {"htm", "text/html"},
    {"html", "text/html"},        {"ico", "image/vnd.microsoft.icon"},
    {"jpeg", "image/jpeg"},       {"jpg", "image/jpeg"},
    {"js", "text/javascript"},    {"json", "application/json"},
    {"map", "application/json"},  {"mjs", "text/javascript"},
    {"mp3", "audio/mpeg"},        {"mp4", "video/mp4"},
    {"otf", "font/otf"},          {"pdf", "application/pdf"},
    {"png", "image/png"},         {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},          {"txt", "text/plain"},
    {"wasm", "application/wasm"}, {"wav", "audio/wav"},
    {"webm", "video/webm"},       {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},       {"woff", "font/woff"},
    {"woff2", "font/woff2"},      {"xhtml", "application/xhtml+xml"},
    {"xml", "application/xml"},
}};
// Checked at compile time, so an entry added out of order fails the build instead of misleading
// lower_bound.
static_assert(std::ranges::is_sorted(extension_types, {}, [](const auto& e) { return e.first; }));

}  // namespace

std::string_view sniff_mime_type(std::string_view content) {
    for (const auto& [signature, type] : signatures) {
        if (content.starts_with(signature)) return type;
    }
    auto text = content;
    while (!text.empty() && is_html_whitespace(text.front())) text.remove_prefix(1);
    if (opens_with_html(text)) return "text/html";
    if (text.starts_with("<?xml")) return "text/xml";
    // Text with no binary bytes and no recognised opening is "text/plain"; binary content without
    // a signature gives empty.
    if (!has_binary_bytes(content)) return "text/plain";
    return {};
}

std::string_view mime_type_for_extension(std::string_view path) {
    // With no "/", npos + 1 wraps to 0 and the whole path is the name. Only the last segment is
    // searched for a dot, so "a.b/c" has no extension.
    const auto name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    const auto extension = name.substr(dot + 1);
    // An empty extension ("file.") or one longer than 16 bytes returns empty before lowering; the
    // longest listed extension has 11.
    if (extension.empty() || extension.size() > 16) return {};
    const std::string lowered = ascii_lowercase(extension);
    const auto found = std::ranges::lower_bound(extension_types, std::string_view(lowered), {},
                                                [](const auto& e) { return e.first; });
    // lower_bound gives the first entry not below the key, so an exact match is still required:
    // "jsx" lands on "map" and is rejected.
    if (found == extension_types.end() || found->first != lowered) return {};
    return found->second;
}

std::string_view mime_type_for(std::string_view content, std::string_view path) {
    const auto sniffed = sniff_mime_type(content);
    // Generic XML yields to an extension type ending in "+xml": "icon.svg" gives "image/svg+xml".
    // "feed.xml" maps to "application/xml", which lacks the suffix, so "text/xml" stays.
    if (sniffed == "text/xml") {
        const auto by_extension = mime_type_for_extension(path);
        return by_extension.ends_with("+xml") ? by_extension : sniffed;
    }
    // A specific sniffed type beats the extension: PNG bytes under "photo.jpg" are served as
    // "image/png".
    if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
    if (const auto by_extension = mime_type_for_extension(path); !by_extension.empty()) {
        return by_extension;
    }
    // Reached when the extension is missing or unknown: plain text stays "text/plain", and
    // unrecognised binary becomes "application/octet-stream".
    return sniffed.empty() ? std::string_view("application/octet-stream") : sniffed;
}

}  // namespace larkspan::assets
