#pragma once

#include <gio/gio.h>

#include <optional>

#include "platform/color_scheme.hpp"
#include "platform/glib_ptr.hpp"

namespace larkspan::platform::gtk {

// Follows the desktop's light or dark preference. GTK 3 does not read it by
// itself: the settings portal (org.freedesktop.portal.Settings on the session
// bus) publishes it as org.freedesktop.appearance color-scheme, and this
// applies it as the toolkit's prefer-dark flag, which the menu bar, the theme
// window event and the pages' prefers-color-scheme follow. Without a portal,
// or with an answer of the wrong type, the toolkit's own settings stay.
class DesktopAppearance {
  public:
    DesktopAppearance() = default;
    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;
    ~DesktopAppearance() { stop(); }

    // Reads the preference from a running portal at once, or asks the bus to
    // start one and applies its answer later; then follows the changes. Main
    // thread, after GTK is initialised.
    void start();
    void stop();

  private:
    static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* parameters, gpointer self);
    static void on_read_one_reply(GObject* source, GAsyncResult* result, gpointer self);
    static void on_read_reply(GObject* source, GAsyncResult* result, gpointer self);
    static void on_reply(GObject* source, GAsyncResult* result, gpointer self, bool read_one);
    void read_started(const char* method);
    void apply(GVariant* value);

    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    GObjectPtr<GCancellable> cancellable_;
    std::optional<bool> toolkit_default_;
};

}  // namespace larkspan::platform::gtk
