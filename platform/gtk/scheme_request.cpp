#include "platform/gtk/scheme_request.hpp"

#include <libsoup/soup.h>

#include "platform/glib_ptr.hpp"

namespace larkspan::platform::gtk {

namespace {

// An input stream whose reads finish only when cancelled, with the
// cancellation error. Used as the body of a response that is never given.
struct SilentStream {
    GInputStream parent;
    GCancellable* cancellable;  // of the read in progress; owned
};

struct SilentStreamClass {
    GInputStreamClass parent_class;
};

GType silent_stream_get_type();
G_DEFINE_TYPE(SilentStream, silent_stream, G_TYPE_INPUT_STREAM)

gssize silent_stream_read(GInputStream*, void*, gsize, GCancellable* cancellable, GError** error) {
    g_cancellable_set_error_if_cancelled(cancellable, error);
    return -1;
}

void silent_stream_read_async(GInputStream* stream, void*, gsize, int, GCancellable* cancellable,
                              GAsyncReadyCallback callback, gpointer data) {
    GTask* task = g_task_new(stream, cancellable, callback, data);
    auto* self = reinterpret_cast<SilentStream*>(stream);
    g_clear_object(&self->cancellable);
    if (cancellable != nullptr) self->cancellable = G_CANCELLABLE(g_object_ref(cancellable));
    if (cancellable == nullptr) {
        // Nobody can ever end this read: keep the task (the engine always
        // passes a cancellable).
        return;
    }
    GSource* source = g_cancellable_source_new(cancellable);
    g_source_set_callback(source, G_SOURCE_FUNC(+[](GCancellable*, gpointer pending) -> gboolean {
                              g_task_return_new_error(G_TASK(pending), G_IO_ERROR,
                                                      G_IO_ERROR_CANCELLED, "cancelled");
                              return G_SOURCE_REMOVE;
                          }),
                          task, g_object_unref);
    g_source_attach(source, g_main_context_get_thread_default());
    g_source_unref(source);
}

gssize silent_stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
    return g_task_propagate_int(G_TASK(result), error);
}

void silent_stream_finalize(GObject* object) {
    g_clear_object(&reinterpret_cast<SilentStream*>(object)->cancellable);
    G_OBJECT_CLASS(silent_stream_parent_class)->finalize(object);
}

void silent_stream_class_init(SilentStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = silent_stream_finalize;
    GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
    stream->read_fn = silent_stream_read;
    stream->read_async = silent_stream_read_async;
    stream->read_finish = silent_stream_read_finish;
}

void silent_stream_init(SilentStream* self) {
    self->cancellable = nullptr;
}

// One body being read across loop turns.
struct BodyRead {
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> stream;
    std::size_t limit = 0;
    std::string body;
    std::function<void(Result<std::string>)> done;

    void finish(Result<std::string> result) {
        stream = {};
        auto callback = std::move(done);
        callback(std::move(result));
    }
};

constexpr gsize read_chunk = 64 * 1024;
constexpr int chunks_per_turn = 16;

gboolean read_some(gpointer data) {
    auto* read = static_cast<BodyRead*>(data);
    if (!read->stream) {
        read->finish(std::string());
        return G_SOURCE_REMOVE;
    }
    std::string chunk(read_chunk, '\0');
    for (int i = 0; i < chunks_per_turn; ++i) {
        GErrorPtr error;
        const gssize n = g_input_stream_read(read->stream.get(), chunk.data(), chunk.size(),
                                             nullptr, error.out());
        if (n < 0) {
            read->finish(fail(std::string("request body could not be read: ") + error.message()));
            return G_SOURCE_REMOVE;
        }
        if (n == 0) {
            read->finish(std::move(read->body));
            return G_SOURCE_REMOVE;
        }
        if (read->body.size() + static_cast<std::size_t>(n) > read->limit) {
            read->body = std::string();
            read->finish(fail(body_too_large(read->limit)));
            return G_SOURCE_REMOVE;
        }
        read->body.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return G_SOURCE_CONTINUE;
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
    return out;
}

void read_scheme_body(WebKitURISchemeRequest* request, std::size_t limit,
                      std::function<void(Result<std::string>)> done) {
    auto* read = new BodyRead;
    read->request = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    read->stream =
        GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    read->limit = limit;
    read->done = std::move(done);
    // The first turn now: most bodies are small and are done with it.
    if (read_some(read) == G_SOURCE_REMOVE) {
        delete read;
        return;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, read_some, read,
                    [](gpointer data) { delete static_cast<BodyRead*>(data); });
}

void finish_scheme_request(WebKitURISchemeRequest* request, HttpResponse response) {
    auto* body = new std::string(std::move(response.body));
    const GBytesPtr bytes(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    auto stream =
        GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));

    auto reply = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                          nullptr);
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

GObjectPtr<GCancellable> leave_scheme_request_unanswered(WebKitURISchemeRequest* request) {
    auto stream = GObjectPtr<GInputStream>::adopt(
        G_INPUT_STREAM(g_object_new(silent_stream_get_type(), nullptr)));
    auto reply = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), -1));
    // The engine starts reading the body here, with a cancellable of its own.
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
    return GObjectPtr<GCancellable>::retain(
        reinterpret_cast<SilentStream*>(stream.get())->cancellable);
}

}  // namespace larkspan::platform::gtk
