#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"
#include "base/error.hpp"

namespace larkspan::assets {

// One file ready to serve.
struct Asset {
    std::string bytes;
    std::string mime_type;
    // The Content-Security-Policy to send with it; none is configured.
    std::optional<std::string> csp;
};

// Finds the file for a request path ("/", "/index", "/a%20b/c.js"): strips one
// trailing "/", percent-decodes, tries the key itself, then with ".html", then
// with "/index.html", then "/index.html". Keys compare byte for byte; "." and
// ".." are not resolved. Entries are decompressed on every call and one that
// fails to decompress counts as missing. Fails with "asset not found: {path}".
Result<Asset> lookup_asset(std::span<const EmbeddedAsset> table, std::string_view path);

}  // namespace larkspan::assets
