/*
 * Builds failure answers and turns a request body into raw bytes.
 */
#include "bridge/invoke.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

namespace larkspan::bridge {

Answer Answer::error(std::string_view message) {
    // serialize quotes and escapes the message, so data is always valid JSON text.
    return {Kind::failure, boost::json::serialize(boost::json::string(message))};
}

std::optional<std::string> body_bytes(const Body& body) {
    if (const auto* raw = std::get_if<RawBytes>(&body)) return raw->bytes;
    const auto* list = std::get<boost::json::value>(body).if_array();
    if (list == nullptr) return std::nullopt;
    std::string bytes;
    bytes.reserve(list->size());
    for (const auto& entry : *list) {
        std::int64_t value = -1;
        if (const auto* n = entry.if_int64()) value = *n;
        // [72, 105] gives "Hi", and an empty list gives an empty string. One negative, fractional,
        // non-numeric or over-255 entry rejects the whole body.
        if (const auto* n = entry.if_uint64(); n != nullptr && *n <= 255) value = std::int64_t(*n);
        if (value < 0 || value > 255) return std::nullopt;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

}  // namespace larkspan::bridge
