#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/ui_thread.hpp"
#include "platform/port.hpp"
#include "shell/crash_backoff.hpp"
#include "shell/event_bus.hpp"
#include "shell/extension_list.hpp"
#include "shell/resource_table.hpp"
#include "shell/shell.hpp"
#include "shell/window_events.hpp"

namespace boost::asio {
class thread_pool;
}

namespace larkspan::shell {

// Serves the pages of the shell's windows: names the private schemes, the
// script message handler and the scripts each page starts with, and is the
// delegate of every web view. What it does not serve itself (window events,
// commits, crashes) it passes on to the shell's own delegate methods. The
// product's is PageAssembly.
class PageServer : public platform::WebViewDelegate {
  public:
    virtual std::vector<platform::SchemeSpec> schemes() const = 0;
    virtual std::string message_handler() const = 0;
    virtual std::vector<platform::UserScript> page_scripts(const std::string& label) = 0;
};

// The running shell: windows, their events and the application's lifecycle.
// Main thread only, except for the Shell methods that say otherwise.
class AppShell final : public Shell, public platform::WebViewDelegate {
  public:
    using SetupStep = std::function<Result<void>()>;

    AppShell(Context context, ExtensionList& extensions, platform::Backend& backend,
             SetupStep setup);
    ~AppShell() override;

    // Shell
    const Context& context() const override { return context_; }
    void post(std::function<void()> task) override;
    void spawn(std::function<void()> task) override;
    Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                          std::uint64_t max_pixels) override {
        return backend_.decode_image(bytes, max_pixels);
    }
    bridge::ScopeLists global_scope(std::string_view extension) const override;
    Extension* find_extension(std::string_view name) override { return extensions_.find(name); }
    // Without a page server, windows get no private scheme, no script
    // message handler and no page script.
    void set_page_server(PageServer* pages) {
        LARKSPAN_ASSERT_UI_THREAD();
        pages_ = pages;
    }
    ExtensionList& extensions() { return extensions_; }
    platform::Backend& backend() { return backend_; }
    // Counts the documents a window has shown; answers meant for an older
    // document are dropped rather than delivered to its successor.
    std::uint64_t document_generation(const std::string& label) const override {
        LARKSPAN_ASSERT_UI_THREAD();
        auto found = generations_.find(label);
        return found == generations_.end() ? 0 : found->second;
    }
    ResourceTable& resources(const std::string& label) override {
        LARKSPAN_ASSERT_UI_THREAD();
        return resources_[label];
    }
    EventBus& events() override {
        LARKSPAN_ASSERT_UI_THREAD();
        return events_;
    }
    void run_in_page(const std::string& label, const boost::urls::url_view_base& page_url,
                     std::string script) override;
    void emit_to_window(const std::string& label, const PageEvent& event) override;
    void emit_to_all(const PageEvent& event) override;
    // Menus that pages build.
    Result<void> set_app_menu(platform::Menu menu, CustomItemHandler on_custom) override;
    Result<void> set_window_menu(const std::string& label, platform::Menu menu,
                                 CustomItemHandler on_custom) override;
    Result<void> popup_menu(const std::string& label, platform::Submenu menu,
                            std::optional<platform::ContentPoint> at,
                            CustomItemHandler on_custom) override;

    // The start run event: builds the configured windows, then runs the setup step.
    Result<void> start();
    // WebViewDelegate: the window-level reports. The shell has no private
    // scheme or script message handler of its own; those go to the page server.
    void on_scheme_request(const std::string& label, const std::string& scheme, HttpRequest request,
                           platform::SchemeBody body, platform::SchemeResponder respond) override;
    void on_script_message(const std::string& label, std::string message,
                           std::string page_url) override;
    // The window's document count moves on to the new document.
    void on_page_committed(const std::string& label) override;
    // Reloads the page, after a growing wait when it keeps dying.
    void on_web_process_terminated(const std::string& label) override;
    void on_window_event(const std::string& label, const WindowEvent& event) override;

    // Asks the window to close, exactly as its close button does.
    void request_close(const std::string& label);
    // Quits at once: no close or exit request that a page could refuse, and
    // from here on no window event reaches a page.
    void quit();
    // Another launch asked this instance to show itself: the reopen run event,
    // then the window comes to the front.
    void reopen();
    // Runs after the loop has stopped: the worker pool is joined, then the exit
    // run event, resource tables cleared, windows destroyed. Whatever the
    // workers' tasks refer to (the bridge, extensions, this shell) must live
    // until this has run.
    void exit_sequence();
    // Waits for the tasks handed to spawn() to end; a task handed over later
    // never runs. Called by exit_sequence(); call it directly on a path that
    // does not reach it.
    void join_workers();
    // The display is gone and the process is about to end: the windows can
    // no longer be taken down, so they are let go without being destroyed.
    void abandon_windows();

    platform::Window* window(const std::string& label) override;
    std::vector<platform::Monitor> monitors() const override;
    std::optional<platform::PhysicalPosition> cursor_position() const override;
    // The window that had the focus last (or any window).
    platform::Window* active_window();

  private:
    Result<void> build_window(const config::WindowDefinition& definition);
    // Standard items act at once; custom ones go to `on_custom` in a later turn.
    platform::MenuActivation menu_activation(CustomItemHandler on_custom);
    void window_destroyed(const std::string& label);

    struct OpenWindow {
        std::unique_ptr<platform::Window> native;
        WindowEventFilter filter;
        CrashBackoff crashes;
        bool reload_pending = false;
    };

    Context context_;
    ExtensionList& extensions_;
    platform::Backend& backend_;
    SetupStep setup_;
    PageServer* pages_ = nullptr;
    EventBus events_;
    std::map<std::string, ResourceTable> resources_;
    std::map<std::string, std::uint64_t> generations_;
    std::map<std::string, OpenWindow> windows_;
    std::string focused_label_;
    bool quitting_ = false;
    bool exited_ = false;

    std::once_flag pool_once_;
    std::unique_ptr<boost::asio::thread_pool> pool_;
};

}  // namespace larkspan::shell
