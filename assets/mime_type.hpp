#pragma once

#include <string_view>

namespace larkspan::assets {

// The type the content itself shows ("text/html", "image/png", "text/xml",
// "text/plain" for text without binary bytes, ...), or empty when it shows none.
std::string_view sniff_mime_type(std::string_view content);

// The type the path's extension names (compared without case), or empty when
// the extension is missing or unknown.
std::string_view mime_type_for_extension(std::string_view path);

// The type to serve: the content's type first; the extension's only when the
// content shows none or only plain text. Generic XML content takes a more
// specific XML type from the extension, so an SVG with a prolog stays an image.
std::string_view mime_type_for(std::string_view content, std::string_view path);

}  // namespace larkspan::assets
