/*
 * Decodes a request made through the custom ipc scheme into an InvokeRequest in two steps.
 * decode_scheme_head takes the command from the URI path and checks the Content-Type, invoke key,
 * Origin and the two callback-id headers. decode_scheme_body then turns the body into raw bytes or
 * parsed JSON, according to the body kind the head chose. The SchemeHead carries the partly filled
 * request and its BodyKind from the first step to the second. decode_scheme_request runs both
 * steps for a request whose body is already read.
 */
#include "bridge/decode_scheme.hpp"

#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <boost/json/parse.hpp>
#include <boost/url/parse.hpp>

#include "base/text.hpp"
#include "bridge/media_type.hpp"
#include "bridge/text_rules.hpp"

namespace larkspan::bridge {

namespace {

constexpr std::string_view octet_stream = "application/octet-stream";
constexpr std::string_view json_type = "application/json";

// The path of an absolute URI ("ipc://localhost/<path>?…"), without its
// leading "/". Read by hand so that no URI is too odd to yield a command.
std::string_view uri_path(std::string_view uri) {
    if (const auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
        uri.remove_prefix(scheme_end + 3);
        const auto path_start = uri.find_first_of("/?#");
        // With no "/", "?" or "#" after the authority, everything is removed and the command is
        // empty.
        uri.remove_prefix(path_start == std::string_view::npos ? uri.size() : path_start);
    }
    uri = uri.substr(0, uri.find_first_of("?#"));
    if (uri.starts_with('/')) uri.remove_prefix(1);
    return uri;
}

// A required header whose value must be visible ASCII.
Result<std::string_view> text_header(const Headers& headers, std::string_view name,
                                     std::string_view missing, std::string_view not_text) {
    const std::string* value = find_header(headers, name);
    if (value == nullptr) return fail(std::string(missing));
    if (!is_visible_ascii(*value)) return fail(std::string(not_text));
    return std::string_view(*value);
}

// "Kavra-Callback" or "Kavra-Error"; the messages name `label` and are
// only written when the check fails.
Result<std::uint32_t> callback_header(const Headers& headers, std::string_view name,
                                      std::string_view label) {
    const std::string* value = find_header(headers, name);
    if (value == nullptr) return fail(fmt::format("missing {} header", name));
    if (!is_visible_ascii(*value)) {
        return fail(fmt::format("Kavra {} header value must be a string", label));
    }
    const auto id = parse_decimal_u32(*value);
    if (!id) return fail(fmt::format("Kavra {} header value must be a numeric string", label));
    return *id;
}

}  // namespace

Result<SchemeHead> decode_scheme_head(HttpRequest request) {
    SchemeHead head;
    InvokeRequest& decoded = head.request;
    // Percent-decoding may yield bytes that are not valid UTF-8, so to_valid_utf8 is applied to
    // the result. An empty command is not refused here.
    decoded.command = to_valid_utf8(percent_decode(uri_path(request.uri)));

    // The media type as the request states it, or octet-stream when absent
    // or unreadable.
    std::string_view content_type = octet_stream;
    std::string essence(octet_stream);
    // A Content-Type that is missing or not visible ASCII is ignored, and octet-stream is assumed.
    // One that is ASCII but cannot be parsed fails at once, before any other header is checked.
    if (const std::string* value = find_header(request.headers, "Content-Type");
        value != nullptr && is_visible_ascii(*value)) {
        const auto media_type = parse_media_type(*value);
        if (!media_type) return fail("unknown content type");
        content_type = *value;
        // Only the essence is compared later, so parameters such as "; charset=utf-8" do not
        // change the body kind.
        essence = media_type->essence;
    }

    auto key = text_header(request.headers, "Kavra-Invoke-Key", "missing Kavra-Invoke-Key header",
                           "Kavra invoke key header value must be a string");
    if (!key) return std::unexpected(key.error());
    decoded.invoke_key = *key;

    const auto origin = text_header(request.headers, "Origin", "missing Origin header",
                                    "Origin header value must be a string");
    if (!origin) return std::unexpected(origin.error());
    // The Origin must parse as a URI; it becomes the request's page URL.
    const auto page_url = boost::urls::parse_uri(*origin);
    if (!page_url) return fail("Origin header is not a valid URL");
    decoded.page_url = *page_url;

    const auto callback = callback_header(request.headers, "Kavra-Callback", "callback");
    if (!callback) return std::unexpected(callback.error());
    decoded.callback = *callback;
    const auto error = callback_header(request.headers, "Kavra-Error", "error");
    if (!error) return std::unexpected(error.error());
    decoded.error = *error;

    // The media type is judged only after every header check, so a bad callback header is reported
    // before an unsupported type.
    if (essence == octet_stream) {
        head.body_kind = SchemeHead::BodyKind::raw;
    } else if (essence == json_type) {
        head.body_kind = SchemeHead::BodyKind::json;
    } else {
        return fail(fmt::format("content type {} is not implemented", content_type));
    }
    // Moved only after every lookup into the headers above is done.
    decoded.headers = std::move(request.headers);
    return head;
}

Result<InvokeRequest> decode_scheme_body(SchemeHead head, std::string body) {
    InvokeRequest decoded = std::move(head.request);
    if (head.body_kind == SchemeHead::BodyKind::raw) {
        decoded.body = RawBytes{std::move(body)};
    } else if (body.empty()) {
        decoded.body = boost::json::object();
    } else {
        boost::system::error_code ec;
        boost::json::value value = boost::json::parse(body, ec);
        if (ec) return fail(ec.message());
        decoded.body = std::move(value);
    }
    return decoded;
}

Result<InvokeRequest> decode_scheme_request(HttpRequest request) {
    // The body is taken out first because decode_scheme_head consumes the request.
    std::string body = std::move(request.body);
    auto head = decode_scheme_head(std::move(request));
    if (!head) return std::unexpected(head.error());
    return decode_scheme_body(std::move(*head), std::move(body));
}

}  // namespace larkspan::bridge
