#include "platform/gtk/gtk_window.hpp"

#include <cstring>

#include <gdk/gdkwayland.h>

#include "base/origin.hpp"
#include "base/ui_thread.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/image_decode.hpp"
#include "platform/gtk/monitors.hpp"
#include "platform/gtk/web_view_drag.hpp"
#include "platform/gtk/web_view_setup.hpp"

namespace larkspan::platform::gtk {

namespace we = platform::window_event;

namespace {

bool theme_is_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    char* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    const GMemoryPtr<char> theme_name(name);
    const bool dark_theme = theme_name && (g_str_has_suffix(theme_name.get(), "-dark") ||
                                           g_str_has_suffix(theme_name.get(), ":dark"));
    return prefer_dark || dark_theme;
}

}  // namespace

GtkShellWindow::GtkShellWindow(WebContext& context, WindowSpec spec, WebViewDelegate& delegate,
                               GtkWidget* menu_bar, GtkAccelGroup* accelerators,
                               std::vector<AcceleratorKey> page_first_keys)
    : context_(context),
      label_(spec.definition->label),
      delegate_(delegate),
      page_first_keys_(std::move(page_first_keys)) {
    const config::WindowDefinition& def = *spec.definition;
    window_ = GObjectPtr<GtkWidget>::sink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window(), def.title.c_str());
    gtk_window_set_resizable(window(), def.resizable);
    gtk_window_set_decorated(window(), def.decorations);
    gtk_window_set_deletable(window(), def.closable);
    gtk_window_set_keep_above(window(), def.always_on_top);
    gtk_window_set_keep_below(window(), def.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window(), def.skip_taskbar);
    gtk_window_set_accept_focus(window(), def.focusable);
    if (auto icon = pixbuf_from_icon(spec.icon)) gtk_window_set_icon(window(), icon.get());
    if (accelerators) {
        accelerators_ = GObjectPtr<GtkAccelGroup>::retain(accelerators);
        gtk_window_add_accel_group(window(), accelerators);
    }

    build_web_view(spec);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    box_ = box;
    menu_bar_ = menu_bar;
    if (menu_bar) gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window()), box);

    // The limits apply to the web view, which is the content area; the menu bar
    // adds its own height on top.
    const int min_width = static_cast<int>(def.min_width.value_or(1));
    const int min_height = static_cast<int>(def.min_height.value_or(1));
    gtk_widget_set_size_request(GTK_WIDGET(web_view_), min_width, min_height);
    int menu_height = 0;
    if (menu_bar) {
        gtk_widget_show_all(menu_bar);
        gtk_widget_get_preferred_height(menu_bar, nullptr, &menu_height);
    }
    gtk_window_set_default_size(window(), static_cast<int>(def.width),
                                static_cast<int>(def.height) + menu_height);
    if (def.max_width || def.max_height) {
        GdkGeometry geometry{};
        geometry.max_width = static_cast<int>(def.max_width.value_or(G_MAXSHORT));
        geometry.max_height = static_cast<int>(def.max_height.value_or(G_MAXSHORT)) + menu_height;
        gtk_window_set_geometry_hints(window(), nullptr, &geometry, GDK_HINT_MAX_SIZE);
    }
    if (def.x && def.y) {
        gtk_window_move(window(), static_cast<int>(*def.x), static_cast<int>(*def.y));
    } else {
        gtk_window_set_position(window(), GTK_WIN_POS_CENTER);
    }

    connect_window_signals();
    if (def.maximized) gtk_window_maximize(window());
    if (def.fullscreen) toggle_fullscreen();
    if (def.visible) gtk_widget_show_all(window_.get());
    if (def.focus) gtk_widget_grab_focus(GTK_WIDGET(web_view_));
    webkit_web_view_load_uri(web_view_, spec.start_url.c_str());
}

GtkShellWindow::~GtkShellWindow() {
    // No handler may call into this object while its widgets are taken down.
    signals_.clear();
    drag_.reset();
    context_.detach(web_view_);
    gtk_widget_destroy(window_.get());
}

void GtkShellWindow::build_web_view(const WindowSpec& spec) {
    web_view_ = create_web_view(context_.get(), spec);
    context_.attach(web_view_, label_, delegate_);
    if (spec.definition->drag_drop_enabled) {
        drag_ = std::make_unique<WebViewDrag>(
            web_view_, [this](const platform::WindowEvent& event) { emit(event); });
    }

    if (!spec.message_handler.empty()) {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(web_view_);
        std::string signal = "script-message-received::";
        signal.append(spec.message_handler);
        signals_.push_back(connect(
            content, signal.c_str(),
            +[](WebKitUserContentManager*, WebKitJavascriptResult* result, GtkShellWindow* self) {
                auto message = script_message_string(result);
                if (!message) return;
                self->delegate_.on_script_message(self->label_, std::move(*message),
                                                  self->document_url_);
            },
            this));
        webkit_user_content_manager_register_script_message_handler(content,
                                                                    spec.message_handler.c_str());
    }

    // A dead web content process: the shell decides when to start the page again.
    signals_.push_back(connect(
        web_view_, "web-process-terminated",
        +[](WebKitWebView*, WebKitWebProcessTerminationReason, GtkShellWindow* self) {
            self->delegate_.on_web_process_terminated(self->label_);
        },
        this));
    signals_.push_back(connect(
        web_view_, "load-changed",
        +[](WebKitWebView*, WebKitLoadEvent event, GtkShellWindow* self) {
            if (event != WEBKIT_LOAD_COMMITTED) return;
            self->document_url_ = self->current_url();
            self->delegate_.on_page_committed(self->label_);
        },
        this));
    // The web view's URI turns to the target of a navigation as soon as it
    // starts, while the old document still runs and can post messages. Only a
    // same-origin change (history.pushState, a fragment) moves the document URL
    // before the next commit.
    signals_.push_back(connect(
        web_view_, "notify::uri",
        +[](GObject*, GParamSpec*, GtkShellWindow* self) {
            std::string uri = self->current_url();
            const std::string origin = Origin::of(uri).serialise();
            if (origin == Origin::of(self->document_url_).serialise()) {
                self->document_url_ = std::move(uri);
            }
        },
        this));
    signals_.push_back(connect(
        GTK_WIDGET(web_view_), "size-allocate",
        +[](GtkWidget*, GdkRectangle* area, GtkShellWindow* self) {
            auto size = std::make_pair(area->width, area->height);
            if (self->last_size_ == size) return;
            self->last_size_ = size;
            self->emit(we::Resized{double(area->width), double(area->height), self->scale()});
        },
        this));
}

bool GtkShellWindow::is_page_first(const GdkEventKey* event) const {
    const auto modifiers =
        static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    const guint keyval = gdk_keyval_to_lower(event->keyval);
    GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(window_.get()));
    for (const auto& [key, key_modifiers] : page_first_keys_) {
        if (modifiers != key_modifiers) continue;
        if (keyval == key) return true;
        // The same physical key under another layout (Ctrl+Я is Ctrl+Z), as
        // the toolkit's own accelerator matching allows.
        GdkKeymapKey* found = nullptr;
        gint count = 0;
        bool same_key = false;
        if (gdk_keymap_get_entries_for_keyval(keymap, key, &found, &count)) {
            const GMemoryPtr<GdkKeymapKey> entries(found);
            for (gint i = 0; i < count && !same_key; ++i) {
                same_key = entries.get()[i].keycode == event->hardware_keycode;
            }
        }
        if (same_key) return true;
    }
    return false;
}

void GtkShellWindow::connect_window_signals() {
    // GTK runs a window's accelerators before the focused widget sees a key.
    // For the editing shortcuts the web view goes first: it hands the key to
    // the page and claims it; when the page leaves it (no preventDefault, no
    // default action of its own), the engine sends the same event through
    // the toolkit again, the web view passes it on, and the menu acts.
    signals_.push_back(connect(
        window_.get(), "key-press-event",
        +[](GtkWidget* widget, GdkEventKey* event, GtkShellWindow* self) -> gboolean {
            if (gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(self->web_view_) ||
                !self->is_page_first(event)) {
                return FALSE;
            }
            if (gtk_window_propagate_key_event(GTK_WINDOW(widget), event)) return TRUE;
            return gtk_window_activate_key(GTK_WINDOW(widget), event);
        },
        this));
    signals_.push_back(connect(
        window_.get(), "delete-event",
        +[](GtkWidget*, GdkEvent*, GtkShellWindow* self) -> gboolean {
            // The window never closes by itself; the shell decides.
            self->emit(we::CloseRequested{});
            return TRUE;
        },
        this));
    // Normally destroy() hides the window and reports it; this catches a
    // window that the toolkit destroyed on its own.
    signals_.push_back(connect(
        window_.get(), "destroy",
        +[](GtkWidget*, GtkShellWindow* self) {
            if (std::exchange(self->destroyed_, true)) return;
            self->emit(we::Destroyed{});
        },
        this));
    signals_.push_back(connect(
        window_.get(), "configure-event",
        +[](GtkWidget* widget, GdkEventConfigure*, GtkShellWindow* self) -> gboolean {
            // Wayland tells no client where its window is: the
            // toolkit would answer 0,0 for every window, so no
            // move is reported there rather than a made-up one.
            if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget))) return FALSE;
            int x = 0;
            int y = 0;
            gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
            self->emit(we::Moved{double(x), double(y), self->scale()});
            return FALSE;
        },
        this));
    signals_.push_back(connect(
        window_.get(), "focus-in-event",
        +[](GtkWidget*, GdkEvent*, GtkShellWindow* self) -> gboolean {
            self->emit(we::Focused{});
            return FALSE;
        },
        this));
    signals_.push_back(connect(
        window_.get(), "focus-out-event",
        +[](GtkWidget*, GdkEvent*, GtkShellWindow* self) -> gboolean {
            self->emit(we::Blurred{});
            return FALSE;
        },
        this));
    signals_.push_back(connect(
        window_.get(), "notify::scale-factor",
        +[](GObject*, GParamSpec*, GtkShellWindow* self) {
            GtkAllocation area;
            gtk_widget_get_allocation(GTK_WIDGET(self->web_view_), &area);
            self->emit(we::ScaleChanged{self->scale(), double(area.width), double(area.height)});
        },
        this));
    auto on_theme = +[](GObject*, GParamSpec*, GtkShellWindow* self) {
        self->emit(we::ThemeChanged{theme_is_dark()});
    };
    signals_.push_back(connect(gtk_settings_get_default(),
                               "notify::gtk-application-prefer-dark-theme", on_theme, this));
    signals_.push_back(
        connect(gtk_settings_get_default(), "notify::gtk-theme-name", on_theme, this));
}

void GtkShellWindow::emit(const platform::WindowEvent& event) {
    delegate_.on_window_event(label_, event);
}

double GtkShellWindow::scale() const {
    return gtk_widget_get_scale_factor(window_.get());
}

void GtkShellWindow::evaluate_script(std::string script) {
    webkit_web_view_evaluate_javascript(web_view_, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void GtkShellWindow::reload() {
    // A web process that died before the shell heard its first document
    // commit leaves nothing to reload (the engine would do nothing): start
    // the load of the address it was showing again instead.
    WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(web_view_);
    const gchar* uri = webkit_web_view_get_uri(web_view_);
    if (webkit_back_forward_list_get_current_item(history) == nullptr && uri != nullptr) {
        webkit_web_view_load_uri(web_view_, uri);
        return;
    }
    webkit_web_view_reload(web_view_);
}

std::string GtkShellWindow::current_url() const {
    const char* uri = webkit_web_view_get_uri(web_view_);
    return uri ? uri : "";
}

void GtkShellWindow::execute_editing_command(const std::string& command) {
    webkit_web_view_execute_editing_command(web_view_, command.c_str());
}

void GtkShellWindow::minimize() {
    gtk_window_iconify(window());
}

void GtkShellWindow::toggle_maximize() {
    if (gtk_window_is_maximized(window())) {
        gtk_window_unmaximize(window());
    } else {
        gtk_window_maximize(window());
    }
}

void GtkShellWindow::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    if (fullscreen_) {
        gtk_window_fullscreen(window());
    } else {
        gtk_window_unfullscreen(window());
    }
}

void GtkShellWindow::present() {
    if (destroyed_) return;
    gtk_window_deiconify(window());
    gtk_window_present(window());
}

void GtkShellWindow::destroy() {
    if (std::exchange(destroyed_, true)) return;
    gtk_widget_hide(window_.get());
    emit(we::Destroyed{});
}

namespace {
// Fires `done` once, from whichever comes first: the script's completion or the timer.
struct PendingScripts {
    std::function<void()> done;
    guint timer = 0;
    static void finish(PendingScripts* self) {
        if (self->timer) g_source_remove(self->timer);
        self->timer = 0;
        if (auto done = std::exchange(self->done, nullptr)) done();
    }
};
}  // namespace

void GtkShellWindow::after_pending_scripts(std::function<void()> done) {
    auto* pending = new PendingScripts{std::move(done)};
    pending->timer = g_timeout_add(
        1000,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<PendingScripts*>(data);
            self->timer = 0;
            PendingScripts::finish(self);
            return G_SOURCE_REMOVE;
        },
        pending);
    // Scripts run in the order they were handed over, so this one's completion
    // means every earlier one has run.
    webkit_web_view_evaluate_javascript(
        web_view_, "0", -1, nullptr, nullptr, nullptr,
        [](GObject*, GAsyncResult*, gpointer data) {
            auto* self = static_cast<PendingScripts*>(data);
            PendingScripts::finish(self);
            delete self;
        },
        pending);
}

void GtkShellWindow::show_about(const std::string& name, const std::string& version) {
    GtkWidget* dialog = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialog), name.c_str());
    gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(dialog), version.c_str());
    // The panel shows the application's icon; without one GTK draws a
    // missing-image placeholder.
    if (GdkPixbuf* icon = gtk_window_get_icon(window())) {
        gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(dialog), icon);
    }
    gtk_window_set_transient_for(GTK_WINDOW(dialog), window());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

// ---- Window commands ----

std::string GtkShellWindow::title() const {
    LARKSPAN_ASSERT_UI_THREAD();
    const char* title = gtk_window_get_title(window());
    return title ? title : "";
}

WindowGeometry GtkShellWindow::geometry() const {
    LARKSPAN_ASSERT_UI_THREAD();
    const double s = scale();
    WindowGeometry out;
    GtkAllocation area{};
    gtk_widget_get_allocation(GTK_WIDGET(web_view_), &area);
    out.inner_size = physical_size(area.width, area.height, s);
    int view_x = 0;
    int view_y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(web_view_), window_.get(), 0, 0, &view_x, &view_y);
    out.webview_position = physical_position(view_x, view_y, s);

    GdkWindow* native = gtk_widget_get_window(window_.get());
    if (native == nullptr) {
        // Not realised yet: the size it will get, and no frame.
        int width = 0;
        int height = 0;
        gtk_window_get_size(window(), &width, &height);
        out.outer_size = physical_size(width, height, s);
        return out;
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    out.outer_size = physical_size(frame.width, frame.height, s);
    if (!is_wayland(gtk_widget_get_display(window_.get()))) {
        // The value of the move event.
        int x = 0;
        int y = 0;
        gtk_window_get_position(window(), &x, &y);
        out.outer_position = physical_position(x, y, s);
        int origin_x = 0;
        int origin_y = 0;
        gdk_window_get_origin(native, &origin_x, &origin_y);
        out.inner_position = physical_position(origin_x + view_x, origin_y + view_y, s);
    }
    return out;
}

WindowStates GtkShellWindow::states() const {
    LARKSPAN_ASSERT_UI_THREAD();
    GdkWindow* native = gtk_widget_get_window(window_.get());
    const GdkWindowState state = native ? gdk_window_get_state(native) : GdkWindowState{};
    WindowStates out;
    out.focused = gtk_window_is_active(window());
    out.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    out.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    out.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    out.visible = !destroyed_ && gtk_widget_get_visible(window_.get());
    out.decorated = gtk_window_get_decorated(window());
    out.resizable = gtk_window_get_resizable(window());
    // GTK 3 has no switch of its own for these: the window manager offers
    // maximising to a resizable window and minimising to a normal one.
    out.maximizable = out.resizable;
    out.minimizable = gtk_window_get_type_hint(window()) == GDK_WINDOW_TYPE_HINT_NORMAL;
    out.closable = gtk_window_get_deletable(window());
    out.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    out.enabled = gtk_widget_is_sensitive(window_.get());
    return out;
}

bool GtkShellWindow::dark_theme() const {
    LARKSPAN_ASSERT_UI_THREAD();
    return theme_is_dark();
}

std::optional<Monitor> GtkShellWindow::current_monitor() const {
    LARKSPAN_ASSERT_UI_THREAD();
    GdkWindow* native = gtk_widget_get_window(window_.get());
    if (native == nullptr) return std::nullopt;
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(gtk_widget_get_display(window_.get()), native);
    if (monitor == nullptr) return std::nullopt;
    Monitor out = describe_monitor(monitor);
    out.primary =
        out.primary || monitor == gdk_display_get_primary_monitor(gdk_window_get_display(native));
    return out;
}

Result<void> GtkShellWindow::set_menu(Menu menu, MenuActivation on_activate) {
    if (destroyed_) return fail("the window is closed");
    auto accelerators = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    GtkWidget* bar = build_menu_bar(menu, accelerators.get(), on_activate);
    if (menu_bar_) gtk_widget_destroy(menu_bar_);
    if (accelerators_) gtk_window_remove_accel_group(window(), accelerators_.get());
    gtk_window_add_accel_group(window(), accelerators.get());
    accelerators_ = std::move(accelerators);
    menu_bar_ = bar;
    gtk_box_pack_start(GTK_BOX(box_), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box_), bar, 0);
    gtk_widget_show_all(bar);
    page_first_keys_ = page_first_keys(menu);
    return {};
}

Result<void> GtkShellWindow::popup_menu(Submenu menu, std::optional<ContentPoint> at,
                                        MenuActivation on_activate) {
    if (destroyed_) return fail("the window is closed");
    if (!gtk_widget_get_mapped(GTK_WIDGET(web_view_))) return fail("the window is not shown");
    GtkWidget* popup = gtk_menu_new();
    // The shortcuts of a context menu only label its items; the window's
    // menu bar owns the keys.
    auto labels_only = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_menu_set_accel_group(GTK_MENU(popup), labels_only.get());
    fill_menu(popup, menu.items, labels_only.get(), on_activate);
    gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(web_view_), nullptr);
    // An item's "activate" follows the menu's "deactivate": the menu goes
    // in a later loop turn. The turn holds a reference, so a menu already
    // destroyed by then is only released.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkWidget* closed, gpointer) {
                         g_idle_add_full(
                             G_PRIORITY_DEFAULT_IDLE,
                             +[](gpointer widget) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(widget));
                                 return G_SOURCE_REMOVE;
                             },
                             g_object_ref(closed), g_object_unref);
                     }),
                     nullptr);
    gtk_widget_show_all(popup);
    if (at) {
        const double scale = this->scale();
        GdkRectangle rect{static_cast<int>(at->x / scale), static_cast<int>(at->y / scale), 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), gtk_widget_get_window(GTK_WIDGET(web_view_)), &rect,
                               GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(popup), nullptr);
    }
    // The toolkit gives up without a word when it cannot take the pointer
    // and keyboard (another menu or a drag holds them); its menu would stay
    // attached to the web view for good.
    if (!gtk_widget_get_visible(gtk_widget_get_toplevel(popup))) {
        gtk_widget_destroy(popup);
        return fail("the menu could not be shown: another menu or a drag holds the pointer");
    }
    return {};
}

}  // namespace larkspan::platform::gtk
