/*
 * Resolves a request path to one embedded asset. The path is normalised first, then a fixed list
 * of candidate keys is tried in order against the table. The first entry that both exists and
 * decompresses is returned, with a MIME type judged from its bytes and the normalised path.
 */
#include "assets/asset_lookup.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "assets/brotli_decompress.hpp"
#include "assets/mime_type.hpp"
#include "base/text.hpp"

namespace larkspan::assets {

namespace {

// The decoded path with one leading "/" removed: "index.html" when empty.
std::string normalise_path(std::string_view path) {
    // Only one trailing slash is dropped, and before decoding, so "/docs/" becomes "docs" and then
    // tries "/docs", "/docs.html", "/docs/index.html" and "/index.html".
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = to_valid_utf8(percent_decode(path));
    if (decoded.empty()) return "index.html";
    if (decoded.starts_with('/')) decoded.erase(0, 1);
    return decoded;
}

std::optional<std::string> decompressed_entry(std::span<const EmbeddedAsset> table,
                                              std::string_view key) {
    const auto entry =
        std::ranges::find_if(table, [key](const EmbeddedAsset& asset) { return asset.key == key; });
    if (entry == table.end()) return std::nullopt;
    auto bytes = brotli_decompress(entry->compressed);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

Result<Asset> lookup_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
    const std::string relative = normalise_path(path);
    const std::string key = relative.starts_with('/') ? relative : "/" + relative;
    const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html",
                                                   "/index.html"};
    for (const auto& candidate : candidates) {
        auto bytes = decompressed_entry(table, candidate);
        if (!bytes) continue;
        // Every candidate but the plain key ends in ".html", so a fallback page always goes
        // through UTF-8 repair, as does a key that itself names an HTML file.
        if (candidate.ends_with(".html")) *bytes = to_valid_utf8(*bytes);
        // The type is judged from the requested path, not from the key that matched: "/about"
        // served from "/about.html" has no extension, so its type rests on the sniffed bytes.
        std::string mime_type(mime_type_for(*bytes, relative));
        return Asset{std::move(*bytes), std::move(mime_type), std::nullopt};
    }
    return fail(fmt::format("asset not found: {}", relative));
}

}  // namespace larkspan::assets
