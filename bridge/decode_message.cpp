/*
 * Decodes a message a page posts into an InvokeRequest. The text is parsed as JSON, and the
 * object's fields are read through small helpers, each failing with a message that names the
 * field. Fields are checked in a fixed order (cmd, callback, error, presence of payload, options,
 * invoke key), so the first failing field is the error reported. The payload is moved into the
 * request only after every check passes.
 */
#include "bridge/decode_message.hpp"

#include <limits>

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include "bridge/text_rules.hpp"

namespace larkspan::bridge {

namespace {

namespace json = boost::json;

const json::value* member(const json::object& object, std::string_view key) {
    return object.if_contains(key);
}

// Presence is all that is checked here; a null value counts as present and is left to the caller's
// type check.
Result<const json::value*> required(const json::object& object, std::string_view key) {
    const json::value* value = member(object, key);
    if (value == nullptr) return fail(fmt::format("missing field `{}`", key));
    return value;
}

Result<std::string> string_field(const json::object& object, std::string_view key) {
    const auto value = required(object, key);
    if (!value) return std::unexpected(value.error());
    const json::string* text = (*value)->if_string();
    if (text == nullptr) return fail(fmt::format("invalid type for `{}`: expected a string", key));
    return std::string(*text);
}

Result<std::uint32_t> u32_field(const json::object& object, std::string_view key) {
    const auto value = required(object, key);
    if (!value) return std::unexpected(value.error());
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    // Accepts either integer representation. Doubles such as 1.0, negatives and values above
    // 4294967295 are refused.
    if (const auto* n = (*value)->if_int64(); n != nullptr && *n >= 0 && *n <= max) {
        return static_cast<std::uint32_t>(*n);
    }
    if (const auto* n = (*value)->if_uint64(); n != nullptr && *n <= max) {
        return static_cast<std::uint32_t>(*n);
    }
    return fail(fmt::format("invalid value for `{}`: expected an unsigned 32-bit integer", key));
}

// Null or absent options give no headers. customProtocolIpcBlocked is only type-checked; its value
// is not used here. Each header must have a string value, a valid name and visible-ASCII text,
// otherwise the whole message fails.
Result<Headers> option_headers(const json::value* options) {
    Headers headers;
    if (options == nullptr || options->is_null()) return headers;
    const json::object* object = options->if_object();
    if (object == nullptr) return fail("invalid type for `options`: expected an object or null");
    if (const json::value* blocked = member(*object, "customProtocolIpcBlocked");
        blocked != nullptr && !blocked->is_bool()) {
        return fail("invalid type for `customProtocolIpcBlocked`: expected a boolean");
    }
    const json::value* entries = member(*object, "headers");
    if (entries == nullptr) return headers;
    const json::object* map = entries->if_object();
    if (map == nullptr) return fail("invalid type for `headers`: expected an object");
    headers.reserve(map->size());
    for (const auto& [name, value] : *map) {
        const json::string* text = value.if_string();
        if (text == nullptr) {
            return fail(fmt::format("invalid type for header `{}`: expected a string",
                                    std::string_view(name)));
        }
        // Values may not hold bytes outside visible ASCII and tab.
        if (!is_header_name(name) || !is_visible_ascii(*text)) {
            // The error quotes both the header name and the value as received.
            return fail(fmt::format("invalid header `{}` `{}`", std::string_view(name),
                                    std::string_view(*text)));
        }
        headers.emplace_back(name, *text);
    }
    return headers;
}

}  // namespace

Result<InvokeRequest> decode_post_message(std::string_view text, boost::urls::url_view frame_url) {
    boost::system::error_code ec;
    json::value parsed = json::parse(text, ec);
    if (ec) return fail(ec.message());
    json::object* object = parsed.if_object();
    if (object == nullptr) return fail("invalid type: expected an object");

    InvokeRequest request;
    auto command = string_field(*object, "cmd");
    if (!command) return std::unexpected(command.error());
    request.command = std::move(*command);

    const auto callback = u32_field(*object, "callback");
    if (!callback) return std::unexpected(callback.error());
    request.callback = *callback;
    const auto error = u32_field(*object, "error");
    if (!error) return std::unexpected(error.error());
    request.error = *error;

    // Only presence is required; a value of any kind, null included, becomes the body.
    json::value* payload = object->if_contains("payload");
    if (payload == nullptr) return fail("missing field `payload`");

    auto headers = option_headers(member(*object, "options"));
    if (!headers) return std::unexpected(headers.error());
    request.headers = std::move(*headers);

    auto key = string_field(*object, "__KAVRA_INVOKE_KEY__");
    if (!key) return std::unexpected(key.error());
    request.invoke_key = std::move(*key);

    // The payload is moved out of the parsed object rather than copied; nothing reads the parsed
    // object afterwards.
    request.body = std::move(*payload);
    request.page_url = frame_url;
    return request;
}

}  // namespace larkspan::bridge
