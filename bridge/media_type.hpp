#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace larkspan::bridge {

// The essence of a media type: "type/subtype" in lower case, parameters
// checked for form and dropped.
struct MediaType {
    std::string essence;
};

// Parses a Content-Type value: a token, "/", a token, then any number of
// "; name=value" parameters (token or quoted-string values), with optional
// whitespace around the separators. nullopt when it is not a media type.
std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace larkspan::bridge
