#include "platform/gtk/scheme_request.hpp"

#include <libsoup/soup.h>

#include "platform/gtk/gobject_ptr.hpp"

namespace larkspan::platform::gtk {

namespace {

std::string read_body(WebKitURISchemeRequest* request) {
    auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    std::string body;
    if (!stream) return body;
    char chunk[64 * 1024];
    for (;;) {
        gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
        if (n <= 0) break;
        body.append(chunk, static_cast<std::size_t>(n));
    }
    return body;
}

const std::string* content_type_of(const HttpResponse& response) {
    return find_header(response.headers, "Content-Type");
}

}  // namespace

HttpRequest read_scheme_request(WebKitURISchemeRequest* request) {
    HttpRequest out;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    out.method = method ? method : "GET";
    out.uri = webkit_uri_scheme_request_get_uri(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer list) {
                static_cast<Headers*>(list)->emplace_back(name, value);
            },
            &out.headers);
    }
    out.body = read_body(request);
    return out;
}

void finish_scheme_request(WebKitURISchemeRequest* request, HttpResponse response) {
    auto* body = new std::string(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); },
                                               body);
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    auto reply = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    if (const std::string* type = content_type_of(response)) {
        webkit_uri_scheme_response_set_content_type(reply.get(), type->c_str());
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace larkspan::platform::gtk
