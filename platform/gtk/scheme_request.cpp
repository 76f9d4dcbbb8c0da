#include "platform/gtk/scheme_request.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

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

// One body being read across loop turns, straight into the string that
// becomes the request's body. The engine tells neither the body's size (no
// Content-Length among the request's headers) nor lets its stream be
// measured, so the string starts small, which every small body fits, and
// then grows by at least a turn's worth: a body of up to 1 MiB is moved once
// (its first 16 KiB), a larger one as little as doubling allows.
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

// The room the body starts with.
constexpr std::size_t first_room = 16 * 1024;
// The most read in one loop turn, and the least the body grows by.
constexpr std::size_t read_per_turn = 1024 * 1024;

// Reads into the room left in `body` (which has some); the count, 0 at the
// end, -1 on failure.
gssize read_into(GInputStream* stream, std::string& body, GError** error) {
    const std::size_t old_size = body.size();
    const std::size_t want = body.capacity() - old_size;
    gssize n = 0;
    // Within the capacity: the string is not moved, only its length set.
    body.resize_and_overwrite(old_size + want, [&](char* data, std::size_t) {
        n = g_input_stream_read(stream, data + old_size, want, nullptr, error);
        return old_size + static_cast<std::size_t>(n > 0 ? n : 0);
    });
    return n;
}

gboolean read_some(gpointer data) {
    auto* read = static_cast<BodyRead*>(data);
    if (!read->stream) {
        read->finish(std::string());
        return G_SOURCE_REMOVE;
    }
    std::string& body = read->body;
    std::size_t this_turn = 0;
    // A read that got less than it asked for has most likely met the end;
    // one more read past the turn's share (once) then finds out, at no cost.
    bool short_read = false;
    bool probed = false;
    while (this_turn < read_per_turn || (short_read && !std::exchange(probed, true))) {
        if (body.size() == body.capacity()) {
            // One byte past the limit shows a body that is too large.
            const std::size_t most = read->limit + 1;
            const std::size_t grown =
                body.empty() ? first_room : body.size() + std::max(body.size(), read_per_turn);
            body.reserve(std::min(grown, most));
        }
        GErrorPtr error;
        const std::size_t room = body.capacity() - body.size();
        const gssize n = read_into(read->stream.get(), body, error.out());
        if (n < 0) {
            read->finish(fail(std::string("request body could not be read: ") + error.message()));
            return G_SOURCE_REMOVE;
        }
        if (n == 0) {
            read->finish(std::move(body));
            return G_SOURCE_REMOVE;
        }
        if (body.size() > read->limit) {
            read->finish(fail(body_too_large(read->limit)));
            return G_SOURCE_REMOVE;
        }
        this_turn += static_cast<std::size_t>(n);
        short_read = static_cast<std::size_t>(n) < room && this_turn >= read_per_turn;
    }
    return G_SOURCE_CONTINUE;
}

// An answer's body as the engine reads it: an input stream over one GBytes.
// The engine reads a response asynchronously, 8 KiB at a time, each read
// finished from a later loop turn. This stream finishes each read at once,
// before read_async returns, and a read that the engine asks for from
// inside that completion is finished in the same loop, not by recursion.
// So a small answer reaches the engine within the handler's own turn, and a
// large one in pieces of answer_per_turn bytes, one loop turn each, so that
// it never stalls the window. A cancelled read ends with the cancellation.
struct AnswerStream {
    GInputStream parent;
    GBytes* bytes;
    gsize offset;
    // The read asked for and not yet finished.
    struct Read {
        void* buffer;
        gsize count;
        GCancellable* cancellable;  // owned
        GAsyncReadyCallback callback;
        gpointer data;
    } read;
    bool read_pending;
    bool finishing;   // inside finish_reads()
    gsize this_turn;  // bytes handed over in the current loop turn
    guint next_turn;  // idle source that goes on in the next turn
    // What the finished read gave: its count, or its error (owned).
    gssize result_count;
    GError* result_error;
    gpointer result_data;
};

struct AnswerStreamClass {
    GInputStreamClass parent_class;
};

constexpr gsize answer_per_turn = 1024 * 1024;

GType answer_stream_get_type();
void answer_result_init(GAsyncResultIface* iface);
G_DEFINE_TYPE_WITH_CODE(AnswerStream, answer_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_ASYNC_RESULT, answer_result_init))

gsize copy_out(AnswerStream* self, void* buffer, gsize count) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(self->bytes, &size));
    const gsize n = std::min(count, size - self->offset);
    if (n > 0) std::memcpy(buffer, data + self->offset, n);
    self->offset += n;
    return n;
}

gssize answer_stream_read(GInputStream* stream, void* buffer, gsize count,
                          GCancellable* cancellable, GError** error) {
    if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
    return static_cast<gssize>(copy_out(reinterpret_cast<AnswerStream*>(stream), buffer, count));
}

void finish_reads(AnswerStream* self);

gboolean answer_stream_next_turn(gpointer data) {
    auto* self = static_cast<AnswerStream*>(data);
    self->next_turn = 0;
    self->this_turn = 0;
    finish_reads(self);
    return G_SOURCE_REMOVE;
}

// Finishes the pending read and any the engine asks for while it is told,
// until none is left or this turn's share is handed over.
void finish_reads(AnswerStream* self) {
    self->finishing = true;
    g_object_ref(self);
    while (self->read_pending) {
        if (self->this_turn >= answer_per_turn) {
            self->next_turn = g_idle_add_full(G_PRIORITY_DEFAULT, answer_stream_next_turn,
                                              g_object_ref(self), g_object_unref);
            break;
        }
        // Taken out whole: the read's reference to its cancellable goes with it.
        AnswerStream::Read read = std::exchange(self->read, {});
        self->read_pending = false;
        g_clear_error(&self->result_error);
        self->result_count = -1;
        if (!g_cancellable_set_error_if_cancelled(read.cancellable, &self->result_error)) {
            const gsize n = copy_out(self, read.buffer, read.count);
            self->result_count = static_cast<gssize>(n);
            // An empty read still counts, so that a stream of nothing but
            // reads of nothing cannot hold the turn.
            self->this_turn += n > 0 ? n : 1;
        }
        self->result_data = read.data;
        read.callback(G_OBJECT(self), G_ASYNC_RESULT(self), read.data);
        g_clear_object(&read.cancellable);
    }
    self->finishing = false;
    g_object_unref(self);
}

void answer_stream_read_async(GInputStream* stream, void* buffer, gsize count, int,
                              GCancellable* cancellable, GAsyncReadyCallback callback,
                              gpointer data) {
    auto* self = reinterpret_cast<AnswerStream*>(stream);
    self->read = {buffer, count, cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr,
                  callback, data};
    self->read_pending = true;
    if (!self->finishing && self->next_turn == 0) finish_reads(self);
}

gssize answer_stream_read_finish(GInputStream* stream, GAsyncResult*, GError** error) {
    auto* self = reinterpret_cast<AnswerStream*>(stream);
    if (self->result_error) {
        g_propagate_error(error, self->result_error);
        self->result_error = nullptr;
        return -1;
    }
    return self->result_count;
}

// The stream is its own async result: it holds the outcome of the read it
// has just finished, and nothing else is ever asked of it.
gpointer answer_result_user_data(GAsyncResult* result) {
    return reinterpret_cast<AnswerStream*>(result)->result_data;
}

GObject* answer_result_source_object(GAsyncResult* result) {
    return G_OBJECT(g_object_ref(result));
}

gboolean answer_result_is_tagged(GAsyncResult*, gpointer) {
    return FALSE;
}

void answer_result_init(GAsyncResultIface* iface) {
    iface->get_user_data = answer_result_user_data;
    iface->get_source_object = answer_result_source_object;
    iface->is_tagged = answer_result_is_tagged;
}

void answer_stream_finalize(GObject* object) {
    auto* self = reinterpret_cast<AnswerStream*>(object);
    g_clear_object(&self->read.cancellable);
    g_clear_error(&self->result_error);
    g_bytes_unref(self->bytes);
    G_OBJECT_CLASS(answer_stream_parent_class)->finalize(object);
}

void answer_stream_class_init(AnswerStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = answer_stream_finalize;
    GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
    stream->read_fn = answer_stream_read;
    stream->read_async = answer_stream_read_async;
    stream->read_finish = answer_stream_read_finish;
}

void answer_stream_init(AnswerStream* self) {
    self->bytes = nullptr;
    self->offset = 0;
    self->read = {};
    self->read_pending = false;
    self->finishing = false;
    self->this_turn = 0;
    self->next_turn = 0;
    self->result_count = 0;
    self->result_error = nullptr;
    self->result_data = nullptr;
}

// Takes over `bytes`.
GInputStream* answer_stream_new(GBytes* bytes) {
    auto* self = static_cast<AnswerStream*>(g_object_new(answer_stream_get_type(), nullptr));
    self->bytes = bytes;
    return G_INPUT_STREAM(self);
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
    // The answer's string is moved to the heap and lent to one GBytes,
    // which the engine reads from directly.
    GBytes* bytes = nullptr;
    if (response.body.empty()) {
        bytes = g_bytes_new_static(nullptr, 0);
    } else {
        auto* body = new std::string(std::move(response.body));
        bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
            body);
    }
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    auto stream = GObjectPtr<GInputStream>::adopt(answer_stream_new(bytes));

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
