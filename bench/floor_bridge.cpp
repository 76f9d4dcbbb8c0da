// The floor for the bridge benchmark: the least a WebKitGTK program does to
// carry a page's requests to native code and back. One window, one web view
// and one private scheme "echo" that answers every POST with its own body;
// nothing is decoded, routed or checked. The page (the workload, given as the
// URL argument) fetches echo://localhost/ cross-origin, as the application's
// local pages call its "ipc" scheme, so the scheme is secure and CORS-enabled
// and preflight requests are answered.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

void add_cors_headers(WebKitURISchemeResponse* response) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
}

void finish(WebKitURISchemeRequest* request, GBytes* body, const char* content_type) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type);
    add_cors_headers(response);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// The whole request body, read straight into one buffer: of the announced
// size when the request has a Content-Length, grown by doubling otherwise.
GBytes* read_body(WebKitURISchemeRequest* request) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return g_bytes_new(nullptr, 0);
    gsize capacity = 64 * 1024;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        const goffset announced = soup_message_headers_get_content_length(headers);
        if (announced > 0) capacity = static_cast<gsize>(announced) + 1;
    }
    auto* buffer = static_cast<char*>(g_malloc(capacity));
    gsize size = 0;
    for (;;) {
        if (size == capacity) {
            capacity *= 2;
            buffer = static_cast<char*>(g_realloc(buffer, capacity));
        }
        const gssize n =
            g_input_stream_read(stream, buffer + size, capacity - size, nullptr, nullptr);
        if (n <= 0) break;
        size += static_cast<gsize>(n);
    }
    g_object_unref(stream);
    return g_bytes_new_take(buffer, size);
}

void on_echo(WebKitURISchemeRequest* request, gpointer) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && std::strcmp(method, "OPTIONS") == 0) {
        GBytes* empty = g_bytes_new(nullptr, 0);
        finish(request, empty, "text/plain");
        g_bytes_unref(empty);
        return;
    }
    GBytes* body = read_body(request);
    finish(request, body, "application/octet-stream");
    g_bytes_unref(body);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "echo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "echo");
    webkit_web_context_register_uri_scheme(context, "echo", on_echo, nullptr, nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
