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

// How requests of a window's pages reach the bridge and the asset scheme, and
// which scripts its pages receive; supplied by the start-up sequence.
struct PageRoutes {
    std::function<void(const std::string& label, HttpRequest, platform::SchemeBody,
                       platform::SchemeResponder)>
        ipc_scheme;
    // The asset scheme's answer depends on the URL alone: it never reads a body.
    std::function<void(const std::string& label, HttpRequest, platform::SchemeResponder)>
        asset_scheme;
    std::function<void(const std::string& label, std::string message, std::string page_url)>
        ipc_message;
    std::function<std::vector<platform::UserScript>(const std::string& label)> page_scripts;
    // After the window's document count has moved on to a new document.
    std::function<void(const std::string& label)> page_committed;
};

// The running shell: windows, their events and the application's lifecycle.
// Main thread only, except for the Shell methods that say otherwise.
class AppShell final : public Shell {
  public:
    using SetupStep = std::function<Result<void>()>;

    AppShell(Context context, ExtensionList& extensions, platform::Backend& backend,
             SetupStep setup);
    ~AppShell() override;

    // Shell
    const Context& context() const override { return context_; }
    void post(std::function<void()> task) override;
    void spawn(std::function<void()> task) override;
    bridge::ScopeLists global_scope(std::string_view extension) const override;
    Extension* find_extension(std::string_view name) override { return extensions_.find(name); }

    void set_routes(PageRoutes routes) {
        LARKSPAN_ASSERT_UI_THREAD();
        routes_ = std::move(routes);
    }
    EventBus& events() {
        LARKSPAN_ASSERT_UI_THREAD();
        return events_;
    }
    ExtensionList& extensions() { return extensions_; }
    platform::Backend& backend() { return backend_; }
    // Counts the documents a window has shown; answers meant for an older
    // document are dropped rather than delivered to its successor.
    std::uint64_t document_generation(const std::string& label) const {
        LARKSPAN_ASSERT_UI_THREAD();
        auto found = generations_.find(label);
        return found == generations_.end() ? 0 : found->second;
    }
    // Resources that the pages of a window created.
    ResourceTable& resources(const std::string& label) {
        LARKSPAN_ASSERT_UI_THREAD();
        return resources_[label];
    }

    // The start run event: builds the configured windows, then runs the setup step.
    Result<void> start();
    // A native window event of the window `label`.
    void on_window_event(const std::string& label, const WindowEvent& event);
    // Asks the window to close, exactly as its close button does.
    void request_close(const std::string& label);
    // Quits at once: no close or exit request that a page could refuse, and
    // from here on no window event reaches a page.
    void quit();
    // Another launch asked this instance to show itself: the reopen run event,
    // then the window comes to the front.
    void reopen();
    // The web content process of the window `label` died: reload its page,
    // after a growing wait when it keeps dying.
    void web_process_terminated(const std::string& label);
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

    platform::Window* window(const std::string& label);
    // The window that had the focus last (or any window).
    platform::Window* active_window();
    // Sends a page event to the listening pages of a window.
    void emit_to_window(const std::string& label, const PageEvent& event);
    // Sends a page event to every listening page.
    void emit_to_all(const PageEvent& event);

  private:
    Result<void> build_window(const config::WindowDefinition& definition);
    platform::WindowCallbacks callbacks_for(const std::string& label);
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
    PageRoutes routes_;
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
