#pragma once

#include <string>
#include <string_view>

namespace larkspan::assets {

// Replaces every "%XY" (two hex digits) with the byte it names. A "%" that is
// not followed by two hex digits stays as it is, so any text decodes.
std::string percent_decode(std::string_view text);

// Returns the bytes as valid UTF-8: each maximal ill-formed subsequence becomes
// one U+FFFD, as the Unicode standard recommends. Valid text passes unchanged.
std::string repair_utf8(std::string_view bytes);

}  // namespace larkspan::assets
