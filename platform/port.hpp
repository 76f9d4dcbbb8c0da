#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/http.hpp"
#include "config/window_definition.hpp"
#include "icons/icon_image.hpp"
#include "platform/menu.hpp"
#include "platform/window_event.hpp"

// The port interface: what the shell needs from a desktop platform. The GTK 3 +
// WebKitGTK implementation lives in platform/gtk/. Every method runs on the
// main thread unless it says otherwise.
namespace larkspan::platform {

using SchemeResponder = std::function<void(HttpResponse)>;

// What a private-scheme request keeps with the engine until its handler asks:
// the body (HttpRequest::body is empty when the handler is called) and the
// request itself. Main thread only.
struct SchemeBody {
    // Reads the body in pieces across loop turns, so a large body does not
    // stall the window; `done` gets all of it (a small body before this
    // returns), or a failure once it grows past `limit` bytes or cannot be
    // read. Reading the body of a request
    // that the page made from a Blob or a File crashes the engine: call this
    // only for requests that the shell's own page script sent. Empty for a
    // scheme that does not read bodies (SchemeSpec::reads_bodies).
    std::function<void(std::size_t limit, std::function<void(Result<std::string>)> done)> read;
    // Leaves the request unanswered for good: the page's request never
    // settles, and the handler keeps nothing of it. Use instead of answering.
    std::function<void()> leave_unanswered;
};

// A user script installed at document start.
struct UserScript {
    std::string source;
    bool main_frame_only = true;
};

// A private URL scheme that the web views answer through their delegate.
struct SchemeSpec {
    std::string name;
    // Treated like https: a page loaded over https may use it.
    bool secure = false;
    // Answers fetches from pages of other origins.
    bool cors_enabled = false;
    // Its requests' bodies are handed to the delegate (SchemeBody::read).
    // Without this the body is never opened.
    bool reads_bodies = false;

    bool operator==(const SchemeSpec&) const = default;
};

// What the shell hands the backend to build one window and its web view.
struct WindowSpec {
    const config::WindowDefinition* definition = nullptr;
    std::string start_url;
    icons::IconImage icon;
    std::vector<UserScript> scripts;
    // The private schemes. The engine registers them once per process, with
    // the first window: every later window must name the same ones.
    std::vector<SchemeSpec> schemes;
    // The script message handler whose messages reach the delegate: pages
    // post to window.webkit.messageHandlers[name]. None when empty.
    std::string message_handler;
    // Where the web engine keeps cookies and storage: named after the identifier.
    std::string data_store_name;
    // The service's origin ("https://host"); capture devices are granted to it and
    // to local pages only.
    std::string service_origin;
};

// ---- What the window commands ask of a window and the desktop ----
// Positions and sizes in physical pixels: logical points times the scale
// factor, rounded.
struct PhysicalPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};
struct PhysicalSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

// One display attached to the desktop.
struct Monitor {
    // The output's name ("HDMI-1"); empty when the platform gives none.
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    double scale_factor = 1.0;
    // The part not taken by panels and docks.
    PhysicalPosition work_position;
    PhysicalSize work_size;
    bool primary = false;
};

// Where a window is and how big. A position is absent where the platform
// does not tell it (Wayland tells no client where its window is).
struct WindowGeometry {
    // The content area: the web view.
    std::optional<PhysicalPosition> inner_position;
    PhysicalSize inner_size;
    // The window with its frame; the position is that of window moves.
    std::optional<PhysicalPosition> outer_position;
    PhysicalSize outer_size;
    // The web view within the window's client area (below the frame,
    // where a menu bar may sit above it).
    PhysicalPosition webview_position;
};

// The window's state as the toolkit and the window manager have it now.
struct WindowStates {
    bool focused = false;
    bool fullscreen = false;
    bool maximized = false;
    bool minimized = false;
    bool visible = false;
    bool decorated = false;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool always_on_top = false;
    bool enabled = false;
};
// ---- end of the window commands' vocabulary ----

// Everything a window and its web view report to the shell, each with the
// label of the window. Main thread.
class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;

    // A request to one of the window's private schemes. Answer it through
    // `respond`, at any time on the main thread, or give it up through
    // `body.leave_unanswered`.
    virtual void on_scheme_request(const std::string& label, const std::string& scheme,
                                   HttpRequest request, SchemeBody body,
                                   SchemeResponder respond) = 0;
    // A string posted to the window's script message handler, with the URL of
    // the document that posted it.
    virtual void on_script_message(const std::string& label, std::string message,
                                   std::string page_url) = 0;
    // A new document was committed in the web view.
    virtual void on_page_committed(const std::string& label) = 0;
    // The web content process that rendered the page has died; the page shows
    // nothing until the web view is reloaded.
    virtual void on_web_process_terminated(const std::string& label) = 0;
    virtual void on_window_event(const std::string& label, const WindowEvent& event) = 0;
};

// An activated menu item: for a standard item the shell acts on its action
// ("copy:"), for a custom one on its id. A check item arrives with `checked`
// already in its new state. The item carries no children.
using MenuActivation = std::function<void(const MenuItem& item)>;

// A point in a window's content area (the web view), in physical pixels.
struct ContentPoint {
    int x = 0;
    int y = 0;
};

class Window {
  public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;
    virtual double scale_factor() const = 0;

    // Web view.
    virtual void evaluate_script(std::string script) = 0;
    // Loads the page again; when no document had committed yet, starts the
    // load of the address it was showing again.
    virtual void reload() = 0;
    // The URL of the document the web view shows: set when a document is
    // committed (and on same-origin changes such as history.pushState), not
    // when a navigation merely starts.
    virtual std::string document_url() const = 0;
    // "Copy", "Paste", "Cut", "SelectAll", "Undo", "Redo" on the focused page.
    virtual void execute_editing_command(const std::string& command) = 0;

    // Window.
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    virtual void toggle_fullscreen() = 0;
    // Shows the window, un-minimised, raised and focused.
    virtual void present() = 0;
    // Closes the native window: it disappears and the destroyed event follows.
    // The web view stays alive until the object is deleted.
    virtual void destroy() = 0;
    // Runs `done` once the scripts handed to evaluate_script so far have run, or
    // after a short grace period if the page does not answer.
    virtual void after_pending_scripts(std::function<void()> done) = 0;
    virtual void show_about(const std::string& name, const std::string& version) = 0;

    // ---- Queries of the window commands ----
    // The native window's title.
    virtual std::string title() const = 0;
    virtual WindowGeometry geometry() const = 0;
    virtual WindowStates states() const = 0;
    // The style in use is dark.
    virtual bool dark_theme() const = 0;
    // The monitor that holds the window (most of it), or none.
    virtual std::optional<Monitor> current_monitor() const = 0;
    // ---- end of the window commands' queries ----

    // Menus.
    // Replaces this window's menu bar and its shortcuts; activations go to
    // `on_activate`. The window keeps its own copy.
    virtual Result<void> set_menu(Menu menu, MenuActivation on_activate) = 0;
    // Opens `menu`'s items as a context menu at `at`, or at the pointer when
    // absent; activations go to `on_activate`.
    virtual Result<void> popup_menu(Submenu menu, std::optional<ContentPoint> at,
                                    MenuActivation on_activate) = 0;
};

// What the loop calls on the main thread.
struct LoopHooks {
    // Once, on the first loop turn, unless the loop was told to quit before.
    std::function<void()> start;
    // The desktop session ends: SIGTERM, SIGHUP or SIGINT arrived, or the
    // connection to the display was lost.
    std::function<void()> session_end;
    // Another launch of the application asked this instance to show itself.
    std::function<void()> reopen;
    // The connection to the display broke. Nothing of the toolkit may run
    // any more, not even the loop: this runs the exit steps that need no
    // toolkit, then the process ends with status 0.
    std::function<void()> display_lost;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Any thread: runs `task` on the main thread in a later loop turn.
    virtual void post(std::function<void()> task) = 0;

    // Main thread: runs `task` in a later loop turn, `delay` from now.
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    // Claims the application identifier on the desktop session, before any
    // window exists. False when another instance already holds it: that one
    // has been asked to show itself, and this process should end.
    virtual bool claim_instance(const std::string& identifier) = 0;

    // Runs the loop until quit(). Returns the status given to quit().
    virtual int run(LoopHooks hooks) = 0;
    // Stops the loop; the first call decides the status. With status 0 the web
    // engine first writes what the pages stored (cookies) to disk, for a
    // bounded time, while the loop still runs.
    virtual void quit(int status) = 0;

    // Installs the application menu; it is drawn in every window built later
    // (Window::set_menu replaces the bar of one that exists). The backend keeps
    // its own copy.
    virtual Result<void> set_menu(Menu menu, MenuActivation on_activate) = 0;

    // Builds a window; it reports to `delegate`, which must outlive it.
    virtual Result<std::unique_ptr<Window>> create_window(WindowSpec spec,
                                                          WebViewDelegate& delegate) = 0;

    // Images. Any thread: decodes an image file's bytes (PNG and ICO at
    // least) into owned RGBA pixels. An image of more than `max_pixels`
    // pixels fails before its pixels are allocated; so does anything that is
    // not a whole image of a known format, with a message saying why.
    virtual Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t max_pixels) = 0;

    // ---- Queries of the window commands ----
    // The monitors of the desktop, the primary one marked; empty when the
    // display has none.
    virtual std::vector<Monitor> monitors() const = 0;
    // The pointer on the desktop, or none where the platform does not tell it.
    virtual std::optional<PhysicalPosition> cursor_position() const = 0;
    // ---- end of the window commands' queries ----
};

// What the desktop offers for handing things to other programs: starting a
// program and asking the file manager to show files. Any thread: the opener
// calls it from worker tasks. The opener decides what to start; this starts it.
class DesktopServices {
  public:
    virtual ~DesktopServices() = default;

    // Starts `argv` (its first word looked up on PATH unless it holds "/")
    // with its standard streams on the null device, in a session of its own,
    // and does not wait for it. The words reach the program unchanged: no
    // shell is involved. A program that cannot be started fails with the
    // system's message (see os_error.hpp).
    virtual Result<void> start_detached(const std::vector<std::string>& argv) = 0;

    // Runs `argv` the same way but in the application's session, and waits
    // for it. Answers the raw wait status.
    virtual Result<int> run_to_exit(const std::vector<std::string>& argv) = 0;

    // Asks the desktop's file manager to show existing, canonical paths
    // selected. False when no file manager answered.
    virtual Result<bool> show_in_file_manager(const std::vector<std::string>& canonical_paths) = 0;
};

// The desktop services of this platform.
std::shared_ptr<DesktopServices> make_desktop_services();

// The backend of this platform. Must be called on the process's main thread.
Result<std::unique_ptr<Backend>> make_backend();

// Catches the signals that end a desktop session (SIGTERM, SIGHUP, SIGINT) from
// now on: they reach LoopHooks::session_end once the loop runs, and are
// ignored once it has stopped. Call first thing on the main thread.
void catch_session_end_signals();

}  // namespace larkspan::platform
