#include "base/http.hpp"

#include <algorithm>
#include <cctype>

namespace larkspan {

namespace {
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}
}  // namespace

const std::string* find_header(const Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equal_ignoring_case(key, name)) return &value;
    }
    return nullptr;
}

std::string body_too_large(std::size_t limit) {
    return "request body is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace larkspan
