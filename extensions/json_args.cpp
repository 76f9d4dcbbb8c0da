/*
 * Reads single keys from a command's JSON body for handlers that do not use the argument structs,
 * with errors in the bridge's invalid-args wording.
 */
#include "extensions/json_args.hpp"

#include <fmt/format.h>

namespace larkspan::extensions {

std::unexpected<Error> JsonArgs::invalid(std::string_view key, std::string_view reason) const {
    return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

Result<boost::json::value> JsonArgs::optional(std::string_view key) const {
    const auto* json = std::get_if<boost::json::value>(&body_);
    // A bytes body has no keys, so every key lookup fails on it.
    if (!json) {
        return invalid(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                        "used a bytes payload",
                                        command_, key));
    }
    const auto* object = json->if_object();
    // A body that is not an object, or lacks the key, yields JSON null, the same as an explicit
    // null.
    const auto* value = object ? object->if_contains(key) : nullptr;
    return value ? *value : boost::json::value(nullptr);
}

Result<boost::json::value> JsonArgs::required(std::string_view key) const {
    auto value = optional(key);
    // So a key set to null counts as missing.
    if (value && value->is_null()) {
        return invalid(key, fmt::format("command {} missing required key {}", command_, key));
    }
    return value;
}

Result<std::string> JsonArgs::required_string(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!value->is_string()) return invalid(key, "invalid type, expected a string");
    return std::string(value->get_string());
}

Result<std::uint32_t> JsonArgs::required_u32(std::string_view key) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    // Either integer kind is accepted within 0 to 4294967295; -1, 4294967296 and 3.0 are refused.
    if (value->is_uint64() && value->get_uint64() <= UINT32_MAX) {
        return static_cast<std::uint32_t>(value->get_uint64());
    }
    if (value->is_int64() && value->get_int64() >= 0 && value->get_int64() <= UINT32_MAX) {
        return static_cast<std::uint32_t>(value->get_int64());
    }
    return invalid(key, "invalid type, expected u32");
}

}  // namespace larkspan::extensions
