/*
 * Reads typed arguments out of a command's body. find looks up a key in a JSON object body, and
 * present turns an absent or null value into a missing-key error. The required_ and optional_
 * readers check the JSON kind and range before converting. Every failure goes through invalid,
 * which names the key and command, or invalid_type, which adds describe_json_value's wording of
 * the offending value. The free read_arg overloads each wrap one reader and move its result into a
 * caller's variable through store; this is how read_args fills an argument struct key by key.
 */
#include "bridge/command_args.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/text.hpp"

namespace larkspan::bridge {

// Names a value the way type errors report it: the kind first, then the value in backticks, e.g.
// an int64 of 5 gives "integer `5`". Arrays and objects are named without their contents.
std::string describe_json_value(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
            return "null";
        case boost::json::kind::bool_:
            return fmt::format("boolean `{}`", value.get_bool());
        case boost::json::kind::int64:
            return fmt::format("integer `{}`", value.get_int64());
        case boost::json::kind::uint64:
            return fmt::format("integer `{}`", value.get_uint64());
        case boost::json::kind::double_: {
            std::string number = fmt::format("{}", value.get_double());
            // fmt prints a whole double such as 3.0 as "3", so ".0" is appended to keep it visibly
            // floating point. Text that already has a point, an exponent or the letters of inf/nan
            // is left alone, e.g. 1e+20 stays as it is.
            if (number.find_first_of(".eEin") == std::string::npos) number += ".0";
            return fmt::format("floating point `{}`", number);
        }
        case boost::json::kind::string:
            return "string " + quote_text(std::string_view(value.get_string()));
        case boost::json::kind::array:
            return "sequence";
        case boost::json::kind::object:
            return "map";
    }
    return "value";
}

// Accepts either integer representation the parser may produce. Doubles, even whole ones like 5.0,
// give none. So do values out of range: int64 -1 fails the >= 0 test and uint64 4294967296 fails
// the upper bound.
std::optional<std::uint32_t> as_u32(const boost::json::value& value) {
    if (value.is_uint64() && value.get_uint64() <= UINT32_MAX) {
        return static_cast<std::uint32_t>(value.get_uint64());
    }
    if (value.is_int64() && value.get_int64() >= 0 && value.get_int64() <= UINT32_MAX) {
        return static_cast<std::uint32_t>(value.get_int64());
    }
    return std::nullopt;
}

std::unexpected<Error> CommandArgs::invalid(std::string_view key, std::string_view reason) const {
    return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

std::unexpected<Error> CommandArgs::invalid_type(std::string_view key,
                                                 const boost::json::value& value,
                                                 std::string_view expected) const {
    return invalid(
        key, fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected));
}

// There are three outcomes: an error when the body is raw bytes, null when the body is not an
// object or lacks the key, and otherwise a pointer into body_. That pointer is valid only while
// the referenced Body lives.
Result<const boost::json::value*> CommandArgs::find(std::string_view key) const {
    const auto* json = std::get_if<boost::json::value>(&body_);
    if (json == nullptr) {
        // A raw-bytes body has no keys at all, so every reader, even the optional ones, fails here
        // rather than reporting absence.
        return invalid(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                        "used a bytes payload",
                                        command_, key));
    }
    const auto* object = json->if_object();
    // A non-object body, such as an array, is treated as having no keys rather than as an error,
    // so required readers then report the key as missing.
    return object != nullptr ? object->if_contains(key) : nullptr;
}

Result<std::string> CommandArgs::required_string(std::string_view key) const {
    auto found = find(key);
    if (!found) return std::unexpected(found.error());
    // Only absence is caught here. An explicit JSON null passes this check and fails below as an
    // invalid type ("null"), not as a missing key.
    if (*found == nullptr) {
        return invalid(key, fmt::format("command {} missing required key {}", command_, key));
    }
    if (!(*found)->is_string()) return invalid_type(key, **found, "a string");
    return std::string((*found)->get_string());
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
    auto found = find(key);
    if (!found) return std::unexpected(found.error());
    // Absent and null both give an empty optional; any other non-string kind is still an error.
    if (*found == nullptr || (*found)->is_null()) return std::optional<std::string>();
    if (!(*found)->is_string()) return invalid_type(key, **found, "a string");
    return std::string((*found)->get_string());
}

Result<const boost::json::array*> CommandArgs::required_array(std::string_view key) const {
    auto found = find(key);
    if (!found) return std::unexpected(found.error());
    // As in required_string, a null value gets past this check and is reported below as an invalid
    // type.
    if (*found == nullptr) {
        return invalid(key, fmt::format("command {} missing required key {}", command_, key));
    }
    const auto* array = (*found)->if_array();
    if (array == nullptr) return invalid_type(key, **found, "a sequence");
    return array;
}

Result<std::vector<std::string>> CommandArgs::required_path_list(std::string_view key) const {
    auto array = required_array(key);
    if (!array) return std::unexpected(array.error());
    std::vector<std::string> paths;
    paths.reserve((*array)->size());
    for (const auto& element : **array) {
        // The first non-string element ends the read; the error names the key and the element, not
        // its index.
        if (!element.is_string()) return invalid_type(key, element, "path string");
        paths.emplace_back(element.get_string());
    }
    return paths;
}

// Goes through present, so here null counts as missing, unlike in required_string.
Result<std::uint32_t> CommandArgs::required_u32(std::string_view key) const {
    auto value = present(key);
    if (!value) return std::unexpected(value.error());
    if (auto number = as_u32(**value)) return *number;
    return invalid_type(key, **value, "u32");
}

Result<double> CommandArgs::required_f64(std::string_view key) const {
    auto found = present(key);
    if (!found) return std::unexpected(found.error());
    const boost::json::value& value = **found;
    // Both integer kinds are converted to double, and large ones may round, e.g. 2^53+1 becomes
    // 2^53. Non-finite doubles fall through to the type error.
    if (value.is_int64()) return static_cast<double>(value.get_int64());
    if (value.is_uint64()) return static_cast<double>(value.get_uint64());
    if (value.is_double() && std::isfinite(value.get_double())) return value.get_double();
    return invalid_type(key, value, "f64");
}

// Same as find, except that absent and explicit null both become the same missing-key error.
Result<const boost::json::value*> CommandArgs::present(std::string_view key) const {
    auto found = find(key);
    if (!found) return std::unexpected(found.error());
    if (*found == nullptr || (*found)->is_null()) {
        return invalid(key, fmt::format("command {} missing required key {}", command_, key));
    }
    return *found;
}

Result<boost::json::value> CommandArgs::required_value(std::string_view key) const {
    auto found = present(key);
    if (!found) return std::unexpected(found.error());
    // Returns a copy of the value, so the result does not depend on the borrowed body.
    return **found;
}

Result<boost::json::value> CommandArgs::optional_value(std::string_view key) const {
    auto found = find(key);
    if (!found) return std::unexpected(found.error());
    // Absent is mapped to JSON null, so callers cannot tell absence from an explicit null.
    return *found ? **found : boost::json::value(nullptr);
}

// Each element must be an integer from 0 to 255 in either representation. Out-of-range integers
// such as 256 or -1 get an "invalid value" error, while other kinds (a string, 1.0) get an
// "invalid type" error.
Result<std::vector<std::uint8_t>> CommandArgs::required_bytes(std::string_view key) const {
    auto array = required_array(key);
    if (!array) return std::unexpected(array.error());
    std::vector<std::uint8_t> bytes;
    bytes.reserve((*array)->size());
    for (const auto& element : **array) {
        if (element.is_uint64() && element.get_uint64() <= 255) {
            bytes.push_back(static_cast<std::uint8_t>(element.get_uint64()));
        } else if (element.is_int64() && element.get_int64() >= 0 && element.get_int64() <= 255) {
            bytes.push_back(static_cast<std::uint8_t>(element.get_int64()));
        } else if (element.is_int64() || element.is_uint64()) {
            return invalid(
                key, fmt::format("invalid value: {}, expected u8", describe_json_value(element)));
        } else {
            return invalid_type(key, element, "u8");
        }
    }
    return bytes;
}

// Null and absent count as missing. There is no truthiness: 0 or "true" is a type error.
Result<bool> CommandArgs::required_bool(std::string_view key) const {
    auto value = present(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_bool()) return invalid_type(key, **value, "a boolean");
    return (*value)->get_bool();
}

// Unlike required_path_list, the list is fetched with present, so a null list is reported as
// missing rather than as an invalid type. Each element must pass as_u32.
Result<std::vector<std::uint32_t>> CommandArgs::required_id_list(std::string_view key) const {
    auto value = present(key);
    if (!value) return std::unexpected(value.error());
    const auto* array = (*value)->if_array();
    if (array == nullptr) return invalid_type(key, **value, "a sequence of resource ids");
    std::vector<std::uint32_t> ids;
    ids.reserve(array->size());
    for (const auto& element : *array) {
        auto id = as_u32(element);
        if (!id) return invalid_type(key, element, "u32");
        ids.push_back(*id);
    }
    return ids;
}

// True only for a present, non-null value. Its kind is not checked here, so the optional<T> reader
// goes on to read and type-check it.
Result<bool> CommandArgs::has(std::string_view key) const {
    auto found = find(key);
    if (!found) return std::unexpected(found.error());
    return *found != nullptr && !(*found)->is_null();
}

namespace {
// On success the read is moved into out; on failure out is left untouched and the error is passed
// on.
template <class T>
Result<void> store(Result<T> read, auto& out) {
    if (!read) return std::unexpected(read.error());
    out = std::move(*read);
    return {};
}
}  // namespace

Result<void> read_arg(const CommandArgs& args, std::string_view key, std::string& out) {
    return store(args.required_string(key), out);
}

Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::optional<std::string>& out) {
    return store(args.optional_string(key), out);
}

Result<void> read_arg(const CommandArgs& args, std::string_view key, std::uint32_t& out) {
    return store(args.required_u32(key), out);
}

Result<void> read_arg(const CommandArgs& args, std::string_view key, double& out) {
    return store(args.required_f64(key), out);
}

Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::vector<std::string>& out) {
    return store(args.required_path_list(key), out);
}

Result<void> read_arg(const CommandArgs& args, std::string_view key, boost::json::value& out) {
    return store(args.required_value(key), out);
}

// Does not use store, because optional_value maps absence to null; this turns that null into an
// empty optional.
Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::optional<boost::json::value>& out) {
    auto read = args.optional_value(key);
    if (!read) return std::unexpected(read.error());
    if (read->is_null()) {
        out.reset();
    } else {
        out = std::move(*read);
    }
    return {};
}

Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::vector<std::uint8_t>& out) {
    return store(args.required_bytes(key), out);
}

Result<void> read_arg(const CommandArgs& args, std::string_view key, bool& out) {
    return store(args.required_bool(key), out);
}

Result<void> read_arg(const CommandArgs& args, std::string_view key,
                      std::vector<std::uint32_t>& out) {
    return store(args.required_id_list(key), out);
}

}  // namespace larkspan::bridge
