#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace larkspan::assets {

// Decompresses one complete brotli stream (RFC 7932). Fails on corrupt or
// truncated input and on trailing bytes after the end of the stream.
Result<std::string> brotli_decompress(std::string_view compressed);

}  // namespace larkspan::assets
