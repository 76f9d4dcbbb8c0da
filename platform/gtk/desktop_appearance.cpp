#include "platform/gtk/desktop_appearance.hpp"

#include <gtk/gtk.h>

#include <cstring>

namespace larkspan::platform::gtk {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
// A portal that is running answers in a few milliseconds; start-up does not
// wait longer than this for one that is not.
constexpr int read_timeout_ms = 500;

enum class ReadFailure { none, unknown_method, not_running, other };

ReadFailure failure_of(const GError* error) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
        return ReadFailure::unknown_method;
    }
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return ReadFailure::not_running;
    }
    return ReadFailure::other;
}

// The value inside a (v) reply; the older Read holds one more variant, which
// apply() unwraps.
GVariantPtr reply_value(GVariantPtr reply) {
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    return GVariantPtr(value);
}

// A portal that is already running: answered at once, before any page loads.
// One that the bus would have to start is not waited for here.
GVariantPtr read_running(GDBusConnection* bus, const char* method, ReadFailure* failure) {
    GErrorPtr error;
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus, portal_name, portal_path, settings_interface, method,
        g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, read_timeout_ms, nullptr, error.out()));
    if (!reply) {
        *failure = failure_of(error.get());
        return nullptr;
    }
    *failure = ReadFailure::none;
    return reply_value(std::move(reply));
}

}  // namespace

void DesktopAppearance::start() {
    bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    if (!bus_) return;
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), portal_name, settings_interface, "SettingChanged", portal_path,
        appearance_namespace, G_DBUS_SIGNAL_FLAGS_NONE, &DesktopAppearance::on_setting_changed,
        this, nullptr);

    ReadFailure failure = ReadFailure::none;
    GVariantPtr value = read_running(bus_.get(), "ReadOne", &failure);
    if (!value && failure == ReadFailure::unknown_method) {
        value = read_running(bus_.get(), "Read", &failure);
    }
    if (value) {
        apply(value.get());
    } else if (failure == ReadFailure::not_running) {
        // The bus may start the portal on demand: ask without waiting, and
        // apply the answer when it comes, as a change.
        read_started("ReadOne");
    }
}

void DesktopAppearance::read_started(const char* method) {
    const bool read_one = std::strcmp(method, "ReadOne") == 0;
    g_dbus_connection_call(
        bus_.get(), portal_name, portal_path, settings_interface, method,
        g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
        read_one ? &DesktopAppearance::on_read_one_reply : &DesktopAppearance::on_read_reply, this);
}

void DesktopAppearance::on_read_one_reply(GObject* source, GAsyncResult* result, gpointer self) {
    on_reply(source, result, self, true);
}

void DesktopAppearance::on_read_reply(GObject* source, GAsyncResult* result, gpointer self) {
    on_reply(source, result, self, false);
}

void DesktopAppearance::on_reply(GObject* source, GAsyncResult* result, gpointer data,
                                 bool read_one) {
    GErrorPtr error;
    GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    if (!reply) {
        // Cancelled means stopped: `data` may be gone.
        const bool cancelled = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
        const ReadFailure failure = failure_of(error.get());
        if (!cancelled && read_one && failure == ReadFailure::unknown_method) {
            static_cast<DesktopAppearance*>(data)->read_started("Read");
        }
        return;
    }
    const GVariantPtr value = reply_value(std::move(reply));
    static_cast<DesktopAppearance*>(data)->apply(value.get());
}

void DesktopAppearance::stop() {
    if (!bus_) return;
    g_cancellable_cancel(cancellable_.get());
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    subscription_ = 0;
    bus_ = {};
}

void DesktopAppearance::on_setting_changed(GDBusConnection*, const char*, const char*, const char*,
                                           const char*, GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* name_space = nullptr;
    const char* key = nullptr;
    GVariant* held = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &held);
    const GVariantPtr value(held);
    if (std::strcmp(name_space, appearance_namespace) == 0 &&
        std::strcmp(key, color_scheme_key) == 0) {
        static_cast<DesktopAppearance*>(self)->apply(value.get());
    }
}

void DesktopAppearance::apply(GVariant* value) {
    // The older Read wraps the value in one more variant; some portals do so
    // for ReadOne too. Anything that is not a number in the end is ignored.
    GVariantPtr inner(g_variant_ref(value));
    for (int depth = 0; depth < 4 && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT);
         ++depth) {
        inner.reset(g_variant_get_variant(inner.get()));
    }
    std::optional<platform::ColorScheme> scheme;
    if (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) {
        scheme = platform::color_scheme_from_portal(g_variant_get_uint32(inner.get()));
    }
    if (!scheme) return;

    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if (!toolkit_default_) toolkit_default_ = current != FALSE;
    const bool dark = platform::prefer_dark(*scheme, *toolkit_default_);
    // Only a real change: every set notifies, and the page hears of each one.
    if (dark != (current != FALSE)) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    }
}

}  // namespace larkspan::platform::gtk
