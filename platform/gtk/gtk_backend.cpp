#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>

#include "base/ui_thread.hpp"
#include "platform/glib_ptr.hpp"
#include "platform/gtk/desktop_appearance.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/image_decode.hpp"
#include "platform/gtk/menu_bar.hpp"
#include "platform/gtk/monitors.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/port.hpp"
#include "webview/key_routing.hpp"

namespace larkspan::platform {

namespace gtk {
namespace {

// How long a quit waits for the web engine to write what the pages stored.
constexpr guint storage_flush_limit_ms = 3000;

class GtkBackend;

// The loop that session-end signals and a lost display reach. Signals caught
// before it runs wait in the main context and are dispatched on its first turn.
GtkBackend* g_running = nullptr;
bool g_session_ended = false;

void session_ended();

gboolean on_session_signal(gpointer) {
    session_ended();
    return G_SOURCE_CONTINUE;
}

// Xlib calls this when the connection to the X server breaks. Returning lets
// the exit handler below run instead of the toolkit's, which ends the process
// at once without the exit sequence.
int on_display_io_error(Display*) {
    return 0;
}

void display_lost();

// Called by Xlib after the IO error handler, inside the toolkit's call that
// met the broken connection. The toolkit goes on using the dead display if
// this returns (and then frees memory it never allocated), so the process
// ends here, after the exit steps that need no toolkit. Cookies are already
// on disk: the network process writes each change as it happens.
void on_display_lost(Display*, void*) {
    std::fputs("larkspan: lost the connection to the display; quitting\n", stderr);
    display_lost();
    std::fflush(stderr);
    std::_Exit(0);
}

void follow_display_loss() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    XSetIOErrorHandler(&on_display_io_error);
    XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), &on_display_lost, nullptr);
}

// The GTK main loop. Posted closures are queued and drained by one idle
// source, so a burst of posts costs one wake-up.
class GtkBackend final : public Backend {
  public:
    ~GtkBackend() override {
        if (g_running == this) g_running = nullptr;
        // What was posted after the loop stopped is dropped, not run.
        while (g_idle_remove_by_data(this)) {
        }
    }

    void post(std::function<void()> task) override {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            wake = queue_.empty();
            queue_.push_back(std::move(task));
        }
        if (wake) g_idle_add_full(G_PRIORITY_DEFAULT, &GtkBackend::drain, this, nullptr);
    }

    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        LARKSPAN_ASSERT_UI_THREAD();
        auto* held = new std::function<void()>(std::move(task));
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    bool claim_instance(const std::string& identifier) override {
        if (!g_application_id_is_valid(identifier.c_str())) return true;
        application_ = GObjectPtr<GtkApplication>::adopt(
            gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
        activate_ = connect(
            application_.get(), "activate",
            +[](GApplication*, GtkBackend* self) {
                if (self->hooks_.reopen && self->started_ && !self->quitting_) {
                    self->hooks_.reopen();
                }
            },
            this);
        GErrorPtr error;
        // Without a session bus GLib registers nothing and reports this
        // instance as the primary one: the application then runs, not unique.
        if (!g_application_register(application(), nullptr, error.out())) {
            std::fprintf(stderr, "larkspan: cannot register on the session bus: %s\n",
                         error ? error.message() : "unknown error");
            return true;
        }
        if (!g_application_get_dbus_connection(application())) {
            std::fputs(
                "larkspan: no session bus; this instance runs without checking for another\n",
                stderr);
            return true;
        }
        if (!g_application_get_is_remote(application())) return true;
        // Another instance holds the name: ask it to show itself (this carries
        // the startup notification id, so its window may take the focus) and
        // make sure the request has left before this process ends.
        g_application_activate(application());
        if (GDBusConnection* bus = g_application_get_dbus_connection(application())) {
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        }
        return false;
    }

    int run(LoopHooks hooks) override {
        LARKSPAN_ASSERT_UI_THREAD();
        hooks_ = std::move(hooks);
        g_running = this;
        follow_display_loss();
        appearance_.start();
        if (g_session_ended) session_end();
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<GtkBackend*>(data);
                if (self->quitting_) return G_SOURCE_REMOVE;
                self->started_ = true;
                auto start = std::move(self->hooks_.start);
                if (start) start();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        gtk_main();
        g_running = nullptr;
        appearance_.stop();
        return status_;
    }

    void quit(int status) override {
        LARKSPAN_ASSERT_UI_THREAD();
        if (std::exchange(quitting_, true)) return;
        status_ = status;
        if (status != 0 || !context_) {
            stop_loop();
            return;
        }
        context_->flush_storage(storage_flush_limit_ms, [this] { stop_loop(); });
    }

    void display_lost() {
        if (hooks_.display_lost) hooks_.display_lost();
    }

    void session_end() {
        if (quitting_) return;
        if (hooks_.session_end) {
            hooks_.session_end();
        } else {
            quit(0);
        }
    }

    Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                          std::uint64_t max_pixels) override {
        return gtk::decode_image(bytes, max_pixels);
    }

    Result<void> set_menu(platform::Menu menu, MenuActivation on_activate) override {
        LARKSPAN_ASSERT_UI_THREAD();
        page_first_keys_ = page_first_keys(menu);
        menu_ = std::move(menu);
        on_menu_ = std::move(on_activate);
        return {};
    }

    Result<std::unique_ptr<Window>> create_window(WindowSpec spec,
                                                  WebViewDelegate& delegate) override {
        LARKSPAN_ASSERT_UI_THREAD();
        if (!context_) {
            context_ = std::make_unique<WebContext>(spec.data_store_name, spec.schemes);
        } else if (context_->schemes() != spec.schemes) {
            return fail("every window must name the private schemes of the first");
        }
        GtkAccelGroup* accelerators = nullptr;
        GtkWidget* menu_bar = nullptr;
        if (menu_) {
            accelerators = gtk_accel_group_new();
            menu_bar = build_menu_bar(*menu_, accelerators, on_menu_);
        }
        auto window = std::make_unique<GtkShellWindow>(*context_, std::move(spec), delegate,
                                                       menu_bar, accelerators, page_first_keys_);
        if (accelerators) g_object_unref(accelerators);
        return window;
    }

    // Window commands.
    std::vector<Monitor> monitors() const override {
        LARKSPAN_ASSERT_UI_THREAD();
        return display_monitors(gdk_display_get_default());
    }

    std::optional<PhysicalPosition> cursor_position() const override {
        LARKSPAN_ASSERT_UI_THREAD();
        return pointer_position(gdk_display_get_default());
    }

  private:
    static gboolean drain(gpointer data) {
        auto* self = static_cast<GtkBackend*>(data);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(self->mutex_);
            batch.swap(self->queue_);
        }
        for (auto& task : batch) task();
        return G_SOURCE_REMOVE;
    }

    void stop_loop() {
        if (std::exchange(stopped_, true)) return;
        gtk_main_quit();
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    LoopHooks hooks_;
    int status_ = 0;
    bool started_ = false;
    bool quitting_ = false;
    bool stopped_ = false;
    std::optional<platform::Menu> menu_;
    MenuActivation on_menu_;
    std::vector<AcceleratorKey> page_first_keys_;
    std::unique_ptr<WebContext> context_;
    GApplication* application() const { return G_APPLICATION(application_.get()); }

    GObjectPtr<GtkApplication> application_;
    SignalConnection activate_;
    DesktopAppearance appearance_;
};

void session_ended() {
    g_session_ended = true;
    if (g_running) g_running->session_end();
}

void display_lost() {
    if (g_running) g_running->display_lost();
}

}  // namespace
}  // namespace gtk

void catch_session_end_signals() {
    static bool caught = false;
    if (std::exchange(caught, true)) return;
    // GLib's handlers only note the signal; the work happens in the loop.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        g_unix_signal_add(signal, &gtk::on_session_signal, nullptr);
    }
}

Result<std::unique_ptr<Backend>> make_backend() {
    // The application identifier becomes the window's WM_CLASS (both parts) and
    // its Wayland app id, which is what docks match against the installed
    // desktop entry ru.orvane.larkspan.desktop to group the window with it.
    g_set_prgname("ru.orvane.larkspan");
    g_set_application_name("Larkspan");
    if (!gtk_init_check(nullptr, nullptr)) return fail("failed to initialize GTK");
    // Set after initialisation, which derives a capitalised class from the name.
    gdk_set_program_class("ru.orvane.larkspan");
    return std::make_unique<gtk::GtkBackend>();
}

}  // namespace larkspan::platform
