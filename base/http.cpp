/*
 * Looks up headers by name regardless of ASCII case and formats the failure text for an oversized
 * request body.
 */
#include "base/http.hpp"

#include "base/text.hpp"

namespace larkspan {

const std::string* find_header(const Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equal_ignoring_ascii_case(key, name)) return &value;
    }
    return nullptr;
}

std::string body_too_large(std::size_t limit) {
    return "request body is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace larkspan
