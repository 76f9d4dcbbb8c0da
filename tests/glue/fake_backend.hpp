#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/port.hpp"
#include "shell/menu.hpp"
#include "shell/window_events.hpp"

// A backend without a display for tests of the shell's glue: it records what
// the shell asks of it, and the test plays the part of the toolkit and the web
// engine (scheme requests, script messages, commits, window events). The loop
// is a queue of posted tasks that the test drains on its own thread, which is
// the UI thread.
namespace larkspan::fake {

class FakeBackend;

// One scheme request as the engine keeps it: what the handler did with it.
struct SchemeExchange {
    std::optional<HttpResponse> response;
    int responses = 0;
    bool left_unanswered = false;
    bool body_read = false;

    // Answered once, or deliberately left without an answer; never both.
    bool settled() const { return (responses == 1) != left_unanswered && responses <= 1; }
};

class FakeWindow final : public platform::Window {
  public:
    FakeWindow(FakeBackend& backend, platform::WindowSpec spec,
               platform::WebViewDelegate& delegate);
    ~FakeWindow() override;

    // What the shell did to the window.
    std::vector<std::string> scripts;  // evaluated, in order
    int reloads = 0;
    int presents = 0;
    bool destroyed = false;
    const platform::WindowSpec& spec() const { return spec_; }
    // What the window commands read, as a toolkit would report it.
    std::string title_text;  // the definition's title
    platform::WindowGeometry geometry_value{
        .inner_position = platform::PhysicalPosition{110, 154},
        .inner_size = {1440, 900},
        .outer_position = platform::PhysicalPosition{100, 100},
        .outer_size = {1460, 978},
        .webview_position = {0, 24},
    };
    platform::WindowStates states_value{.focused = true,
                                        .visible = true,
                                        .decorated = true,
                                        .resizable = true,
                                        .maximizable = true,
                                        .minimizable = true,
                                        .closable = true,
                                        .enabled = true};
    bool dark = false;
    std::optional<platform::Monitor> monitor;  // the first of the backend's when unset
    int maximize_toggles = 0;

    // What the engine and the toolkit report. These are the only places that
    // call into the shell's web-view delegate.
    // A request of the "ipc" scheme; its body is read in one piece.
    std::shared_ptr<SchemeExchange> ipc_request(HttpRequest request);
    void message(std::string text);
    // A new document at `url` was committed.
    void commit(std::string url);
    void event(const shell::WindowEvent& event);
    void web_process_terminated();

    // platform::Window
    const std::string& label() const override { return label_; }
    double scale_factor() const override { return 1.0; }
    void evaluate_script(std::string script) override;
    void reload() override { ++reloads; }
    std::string document_url() const override { return document_url_; }
    void execute_editing_command(const std::string&) override {}
    void minimize() override {}
    void toggle_maximize() override {
        ++maximize_toggles;
        states_value.maximized = !states_value.maximized;
    }
    void toggle_fullscreen() override {}
    void present() override { ++presents; }
    void destroy() override;
    void after_pending_scripts(std::function<void()> done) override;
    void show_about(const std::string&, const std::string&) override {}
    std::string title() const override { return title_text; }
    platform::WindowGeometry geometry() const override { return geometry_value; }
    platform::WindowStates states() const override { return states_value; }
    bool dark_theme() const override { return dark; }
    std::optional<platform::Monitor> current_monitor() const override;
    Result<void> set_menu(platform::Menu menu, platform::MenuActivation on_activate) override;
    Result<void> popup_menu(platform::Submenu menu, std::optional<platform::ContentPoint> at,
                            platform::MenuActivation on_activate) override;

    // The window's menu bar and context menu as the shell last set them.
    struct Popup {
        platform::Submenu menu;
        std::optional<platform::ContentPoint> at;
        platform::MenuActivation on_activate;
    };
    std::optional<platform::Menu> menu;
    platform::MenuActivation on_menu;
    std::vector<Popup> popups;

  private:
    FakeBackend& backend_;
    platform::WindowSpec spec_;
    platform::WebViewDelegate& delegate_;
    std::string label_;
    std::string document_url_;
};

class FakeBackend final : public platform::Backend {
  public:
    // Records the calling thread as the UI thread.
    FakeBackend();
    ~FakeBackend() override;

    // Runs the queued tasks, and those they queue, until none is left or the
    // loop was told to quit. Returns how many ran.
    std::size_t drain();
    // Runs the tasks given to post_after, regardless of their delay.
    void fire_timers();
    // Tasks waiting in the queue.
    std::size_t pending() const;

    FakeWindow* window(const std::string& label) const;
    bool quit_called() const { return status_.has_value(); }
    std::optional<int> status() const { return status_; }
    const std::optional<shell::Menu>& menu() const { return menu_; }
    // The desktop the window commands see: two monitors side by side, the
    // second at scale 2, and the pointer on the first.
    std::vector<platform::Monitor> monitor_list{
        {.name = "DP-1",
         .position = {0, 0},
         .size = {1920, 1200},
         .scale_factor = 1.0,
         .work_position = {0, 32},
         .work_size = {1920, 1168},
         .primary = true},
        {.name = "HDMI-1",
         .position = {1920, 0},
         .size = {3840, 2160},
         .scale_factor = 2.0,
         .work_position = {1920, 0},
         .work_size = {3840, 2160},
         .primary = false},
    };
    std::optional<platform::PhysicalPosition> cursor = platform::PhysicalPosition{640, -3};
    void activate_menu(const platform::MenuItem& item) const { on_menu_(item); }

    // platform::Backend
    void post(std::function<void()> task) override;
    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
    bool claim_instance(const std::string&) override { return true; }
    // Calls the start hook, then runs posted tasks (waiting for those that
    // other threads post) until quit() is called.
    int run(platform::LoopHooks hooks) override;
    void quit(int status) override;
    Result<void> set_menu(shell::Menu menu, platform::MenuActivation on_activate) override;
    Result<std::unique_ptr<platform::Window>> create_window(
        platform::WindowSpec spec, platform::WebViewDelegate& delegate) override;
    // Decodes the text "fake-image {width}x{height}" into an image whose
    // pixel n is (n, n, n, 255) (n modulo 256); anything else fails as an
    // unsupported format. Records the largest size it was allowed.
    Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                          std::uint64_t max_pixels) override;
    std::uint64_t decode_limit() const { return decode_limit_.load(); }
    std::vector<platform::Monitor> monitors() const override { return monitor_list; }
    std::optional<platform::PhysicalPosition> cursor_position() const override { return cursor; }

  private:
    friend class FakeWindow;
    std::optional<std::function<void()>> next_task();

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::function<void()>> timers_;
    std::optional<int> status_;
    std::optional<shell::Menu> menu_;
    platform::MenuActivation on_menu_;
    std::map<std::string, FakeWindow*> windows_;
    std::atomic<std::uint64_t> decode_limit_{0};
};

}  // namespace larkspan::fake
