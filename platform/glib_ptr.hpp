#pragma once

// Ownership of what GLib hands out: object references, errors, memory from
// g_malloc, variants and byte buffers, and signal handlers. Every GLib value
// the platform code holds is held through one of these.

#include <glib-object.h>

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace larkspan::platform {

// Owns one GObject reference.
template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a reference of its own.
    static GObjectPtr retain(T* object) {
        if (object) g_object_ref(object);
        return GObjectPtr(object);
    }
    // Takes a new object whose reference may be floating (a widget): sinks it.
    static GObjectPtr sink(T* object) {
        if (object) g_object_ref_sink(object);
        return GObjectPtr(object);
    }
    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() {
        if (object_) g_object_unref(object_);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

// A GError freed on scope exit; pass `out()` to a GLib call.
class GErrorPtr {
  public:
    GErrorPtr() = default;
    GErrorPtr(const GErrorPtr&) = delete;
    GErrorPtr& operator=(const GErrorPtr&) = delete;
    ~GErrorPtr() {
        if (error_) g_error_free(error_);
    }
    GError** out() { return &error_; }
    GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }
    const char* message() const { return error_ ? error_->message : ""; }

  private:
    GError* error_ = nullptr;
};

namespace glib_detail {
struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
struct GVariantDeleter {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
}  // namespace glib_detail

// Memory that GLib allocated and the caller frees with g_free: strings that
// a call returns "transfer full", arrays.
template <class T = gchar>
using GMemoryPtr = std::unique_ptr<T, glib_detail::GFreeDeleter>;

// An owned (not floating) variant reference.
using GVariantPtr = std::unique_ptr<GVariant, glib_detail::GVariantDeleter>;

// An owned byte buffer reference.
using GBytesPtr = std::unique_ptr<GBytes, glib_detail::GBytesDeleter>;

// Gives `object` the ownership of `data`: it is deleted with the object, or
// when `key` is set again. Answers the data, which lives as long as that.
template <class T>
T* attach_owned(gpointer object, const char* key, std::unique_ptr<T> data) {
    T* held = data.release();
    g_object_set_data_full(G_OBJECT(object), key, held,
                           [](gpointer memory) { delete static_cast<T*>(memory); });
    return held;
}

// One signal handler, disconnected when this is destroyed (or earlier with
// disconnect()). When the object goes first, its handlers go with it and
// this does nothing. Main thread only, like the objects it connects to.
class [[nodiscard]] SignalConnection {
  public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) { watch(); }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { take(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            take(other);
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    void disconnect() {
        if (instance_) {
            unwatch();
            if (g_signal_handler_is_connected(instance_, id_))
                g_signal_handler_disconnect(instance_, id_);
        }
        instance_ = nullptr;
        id_ = 0;
    }
    bool connected() const { return instance_ && g_signal_handler_is_connected(instance_, id_); }

  private:
    void take(SignalConnection& other) {
        other.unwatch();
        instance_ = std::exchange(other.instance_, nullptr);
        id_ = std::exchange(other.id_, 0);
        watch();
    }
    // GLib clears `instance_` when the object is finalized.
    void watch() {
        if (instance_) g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    void unwatch() {
        if (instance_) g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
    }

    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

namespace glib_detail {

// Stops with a message when a handler's shape does not fit the signal: its
// parameter count (without the emitter and the data) or its kind of return
// value. Runs once per connection, so a mistake shows at the first run of
// the code that connects, not as memory read wrongly when the signal fires.
inline void check_handler(gpointer instance, const char* signal, std::size_t value_count,
                          GType return_kind) {
    guint id = 0;
    GQuark detail = 0;
    if (!g_signal_parse_name(signal, G_OBJECT_TYPE(instance), &id, &detail, TRUE)) {
        g_error("no signal \"%s\" on %s", signal, G_OBJECT_TYPE_NAME(instance));
    }
    GSignalQuery query{};
    g_signal_query(id, &query);
    const GType returns = G_TYPE_FUNDAMENTAL(query.return_type & ~G_SIGNAL_TYPE_STATIC_SCOPE);
    const bool return_fits = return_kind == G_TYPE_POINTER
                                 ? returns != G_TYPE_NONE && returns != G_TYPE_BOOLEAN
                                 : returns == return_kind;
    if (query.n_params != value_count || !return_fits) {
        g_error(
            "handler of \"%s\" on %s takes %zu values and returns %s; the signal has %u "
            "and returns %s",
            signal, G_OBJECT_TYPE_NAME(instance), value_count, g_type_name(return_kind),
            query.n_params, g_type_name(returns));
    }
}

template <class Callback>
struct HandlerShape;

template <class R, class... Params>
struct HandlerShape<R (*)(Params...)> {
    static_assert(sizeof...(Params) >= 2,
                  "a signal handler takes the emitter first and the data last");
    using Emitter = std::tuple_element_t<0, std::tuple<Params...>>;
    using Data = std::tuple_element_t<sizeof...(Params) - 1, std::tuple<Params...>>;
    static_assert(std::is_pointer_v<Emitter>, "the first parameter is the emitting object");
    static_assert(std::is_void_v<R> || std::is_same_v<R, gboolean> || std::is_pointer_v<R>,
                  "a handler returns nothing, a gboolean or a pointer");
    static constexpr std::size_t value_count = sizeof...(Params) - 2;
    static GType return_kind() {
        if constexpr (std::is_void_v<R>) {
            return G_TYPE_NONE;
        } else if constexpr (std::is_same_v<R, gboolean>) {
            return G_TYPE_BOOLEAN;
        } else {
            return G_TYPE_POINTER;
        }
    }
};

template <class Callback, class Data>
gulong connect_checked(gpointer instance, const char* signal, Callback callback, Data* data,
                       GClosureNotify destroy) {
    using Shape = HandlerShape<Callback>;
    static_assert(std::is_same_v<typename Shape::Data, Data*>,
                  "the handler's last parameter is the data passed to connect");
    check_handler(instance, signal, Shape::value_count, Shape::return_kind());
    return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(callback), data,
                                 destroy, GConnectFlags{});
}

}  // namespace glib_detail

// Connects `callback` (a function pointer, e.g. a captureless lambda with a
// leading +) to `signal` of `instance`, with `data` as its last argument;
// the handler goes when the returned connection does. The callback's shape
// is checked: the data type at compile time, the number of values and the
// kind of return value against the signal when connecting.
template <class Callback, class Data>
SignalConnection connect(gpointer instance, const char* signal, Callback callback, Data* data) {
    return SignalConnection(
        instance, glib_detail::connect_checked(instance, signal, +callback, data, nullptr));
}

// The same, for a handler that stays as long as `instance` does.
template <class Callback, class Data>
void connect_for_lifetime(gpointer instance, const char* signal, Callback callback, Data* data) {
    glib_detail::connect_checked(instance, signal, +callback, data, nullptr);
}

// The same, with data that the handler owns: deleted when it goes.
template <class Callback, class Data>
void connect_for_lifetime(gpointer instance, const char* signal, Callback callback,
                          std::unique_ptr<Data> data) {
    glib_detail::connect_checked(instance, signal, +callback, data.release(),
                                 [](gpointer held, GClosure*) { delete static_cast<Data*>(held); });
}

}  // namespace larkspan::platform
