#include <gtk/gtk.h>

#include <deque>
#include <mutex>

#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/menu_bar.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/port.hpp"

namespace larkspan::platform {

namespace gtk {
namespace {

// The GTK main loop. Posted closures are queued and drained by one idle
// source, so a burst of posts costs one wake-up.
class GtkBackend final : public Backend {
public:
    void post(std::function<void()> task) override {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            wake = queue_.empty();
            queue_.push_back(std::move(task));
        }
        if (wake) g_idle_add_full(G_PRIORITY_DEFAULT, &GtkBackend::drain, this, nullptr);
    }

    int run(std::function<void()> on_start) override {
        on_start_ = std::move(on_start);
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer self) -> gboolean {
                auto start = std::move(static_cast<GtkBackend*>(self)->on_start_);
                if (start) start();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        gtk_main();
        return status_;
    }

    void quit(int status) override {
        status_ = status;
        gtk_main_quit();
    }

    Result<void> set_menu(const shell::Menu& menu, MenuActivation on_activate) override {
        menu_ = &menu;
        on_menu_ = std::move(on_activate);
        return {};
    }

    Result<std::unique_ptr<Window>> create_window(WindowSpec spec,
                                                  WindowCallbacks callbacks) override {
        if (!context_) context_ = std::make_unique<WebContext>(spec.data_store_name);
        GtkAccelGroup* accelerators = nullptr;
        GtkWidget* menu_bar = nullptr;
        if (menu_) {
            accelerators = gtk_accel_group_new();
            menu_bar = build_menu_bar(*menu_, accelerators, on_menu_);
        }
        auto window = std::make_unique<GtkShellWindow>(*context_, std::move(spec),
                                                       std::move(callbacks), menu_bar, accelerators);
        if (accelerators) g_object_unref(accelerators);
        return window;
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

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    std::function<void()> on_start_;
    int status_ = 0;
    const shell::Menu* menu_ = nullptr;
    MenuActivation on_menu_;
    std::unique_ptr<WebContext> context_;
};

}  // namespace
}  // namespace gtk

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
