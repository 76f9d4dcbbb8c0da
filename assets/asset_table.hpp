#pragma once

#include <span>
#include <string_view>

namespace larkspan::assets {

// One file of the frontend directory as compiled in: its absolute path key
// ("/index.html") and its brotli-compressed bytes.
struct EmbeddedAsset {
    std::string_view key;
    std::string_view compressed;
};

// Defined in the source generated for each application variant.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace larkspan::assets
