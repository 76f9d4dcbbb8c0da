/*
 * Runs the application's windows and lifecycle on the main thread. start() builds each configured
 * window that has its create flag set, then runs the setup step, then the start run event. Window
 * events pass each window's filter and go to the pages through the event bus's listener groups. A
 * close request destroys the native window unless a page listens for it, and once the last window
 * is erased the loop quits. Worker tasks run on a thread pool made on first use, which
 * exit_sequence() joins before the exit event and window teardown; once quit() sets quitting_,
 * window events, reopen and crash reloads are ignored.
 */
#include "shell/app_shell.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include <fmt/format.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "base/origin.hpp"
#include "base/ui_thread.hpp"
#include "bridge/document_guard.hpp"
#include "bridge/event_calls.hpp"
#include "bridge/page_url.hpp"
#include "config/labels.hpp"
#include "config/start_url.hpp"
#include "shell/menu_actions.hpp"

namespace larkspan::shell {

AppShell::AppShell(Context context, ExtensionList& extensions, platform::Backend& backend,
                   SetupStep setup)
    : context_(std::move(context)),
      extensions_(extensions),
      backend_(backend),
      setup_(std::move(setup)) {}

AppShell::~AppShell() {
    // Joining here lets any running task that refers to this shell end before the members it uses
    // are destroyed.
    join_workers();
}

void AppShell::join_workers() {
    // Tasks still running finish here; what they post to the loop is never run.
    if (pool_) pool_->join();
}

void AppShell::post(std::function<void()> task) {
    backend_.post(std::move(task));
}

void AppShell::spawn(std::function<void()> task) {
    // std::call_once lets spawn() be called from any thread and still build only one pool.
    // hardware_concurrency() may answer 0, so std::max keeps at least one worker thread.
    std::call_once(pool_once_, [this] {
        pool_ = std::make_unique<boost::asio::thread_pool>(
            std::max(1u, std::thread::hardware_concurrency()));
    });
    boost::asio::post(*pool_, std::move(task));
}

bridge::ScopeLists AppShell::global_scope(std::string_view extension) const {
    // An extension with no entry in global_scopes gets empty ScopeLists; otherwise the entry is
    // copied out.
    return read_capabilities([&](const bridge::CapabilitySet& capabilities) -> bridge::ScopeLists {
        auto found = capabilities.global_scopes.find(std::string(extension));
        if (found == capabilities.global_scopes.end()) return {};
        return found->second;
    });
}

Result<void> AppShell::start() {
    LARKSPAN_ASSERT_UI_THREAD();
    // Windows are built in configuration order. The first failure returns at once, so setup never
    // runs, and the windows built before it stay open.
    for (const auto& definition : context_.config.windows) {
        if (!definition.create) continue;
        if (auto built = build_window(definition); !built) return built;
    }
    if (auto done = setup_(); !done) {
        return fail("error encountered during setup hook: " + done.error().message);
    }
    extensions_.for_each([&](Extension& e) { e.on_run_event(*this, RunEventKind::start); });
    return {};
}

Result<void> AppShell::build_window(const config::WindowDefinition& definition) {
    // The label is checked before the duplicate test, so windows_ holds at most one window per
    // label.
    if (auto valid = config::check_label(definition.label); !valid) return valid;
    if (windows_.contains(definition.label)) {
        return fail(fmt::format("a window with label `{}` already exists", definition.label));
    }
    auto url = config::resolve_start_url(definition.url,
                                         config::app_base_url(context_.config.build.frontend_dist));
    if (!url) return std::unexpected(url.error());

    platform::WindowSpec spec;
    spec.definition = &definition;
    spec.start_url = *url;
    spec.icon = context_.default_window_icon;
    // The shell is the delegate unless a page server is set; in that case every web view report
    // goes to the page server.
    platform::WebViewDelegate* delegate = this;
    if (pages_) {
        spec.scripts = pages_->page_scripts(definition.label);
        spec.schemes = pages_->schemes();
        spec.message_handler = pages_->message_handler();
        delegate = pages_;
    }
    spec.data_store_name = context_.config.identifier;
    // Capture devices are granted to this origin.
    spec.service_origin = Origin::of(*url).serialise();

    // Nothing is recorded if the backend fails, so a failed window leaves no entry and does not
    // become the focused window.
    auto window = backend_.create_window(std::move(spec), *delegate);
    if (!window) return fail("runtime error: failed to create webview: " + window.error().message);
    auto& open = windows_[definition.label];
    open.native = std::move(*window);
    open.filter.set_scale(open.native->scale_factor());
    // The first window built counts as focused until a Focused event names another one.
    if (focused_label_.empty()) focused_label_ = definition.label;
    return {};
}

void AppShell::on_scheme_request(const std::string&, const std::string& scheme, HttpRequest,
                                 platform::SchemeBody, platform::SchemeResponder respond) {
    // This is the fallback used when no page server is set: each request gets a plain-text 404
    // that names the scheme.
    respond(HttpResponse{
        404, {{"Content-Type", "text/plain"}}, fmt::format("no handler for scheme {}", scheme)});
}

void AppShell::on_script_message(const std::string&, std::string, std::string) {}

void AppShell::on_page_committed(const std::string& label) {
    // A label with no commit reads 0 in document_generation, and its first commit makes it 1. The
    // listeners of the old document are dropped along with it.
    ++generations_[label];
    events_.forget_webview(label);
}

void AppShell::on_window_event(const std::string& label, const WindowEvent& event) {
    LARKSPAN_ASSERT_UI_THREAD();
    // After quit(), no event reaches a page or closes a window.
    if (quitting_) return;
    auto found = windows_.find(label);
    if (found == windows_.end()) return;
    // An event the filter rejects does not change focus, close the window or reach the page.
    if (!found->second.filter.admit(event)) return;
    if (std::holds_alternative<window_event::Focused>(event)) focused_label_ = label;

    // Decided once, right after the listeners are known: a page that listens for
    // the close request keeps the window open and closes it itself.
    const bool close_refused = std::holds_alternative<window_event::CloseRequested>(event) &&
                               events_.window_listens(label, "kavra://close-requested");
    // The page hears the event before the window is destroyed, while it can still run scripts.
    if (auto page_event = to_page_event(event)) emit_to_window(label, *page_event);

    if (std::holds_alternative<window_event::CloseRequested>(event) && !close_refused) {
        found->second.native->destroy();
    } else if (std::holds_alternative<window_event::Destroyed>(event)) {
        window_destroyed(label);
    }
}

void AppShell::window_destroyed(const std::string& label) {
    events_.forget_webview(label);
    // If the window was already erased, there is nothing to wait for.
    auto* native = window(label);
    if (!native) return;
    // Let the page run its "destroyed" listeners before the web view goes.
    native->after_pending_scripts([this, label] {
        // Posting defers the erase to a later turn, so the Window object is not deleted inside its
        // own callback.
        post([this, label] {
            // erase returns 0 for a label that is already gone, so a repeated Destroyed cannot
            // quit twice. Erasing the last window quits with status 0.
            if (windows_.erase(label) && windows_.empty()) backend_.quit(0);
        });
    });
}

void AppShell::request_close(const std::string& label) {
    LARKSPAN_ASSERT_UI_THREAD();
    // This takes the same path as the close button, including the filter and a page's refusal.
    on_window_event(label, window_event::CloseRequested{});
}

void AppShell::quit() {
    LARKSPAN_ASSERT_UI_THREAD();
    quitting_ = true;
    backend_.quit(0);
}

void AppShell::reopen() {
    LARKSPAN_ASSERT_UI_THREAD();
    if (quitting_) return;
    extensions_.for_each([&](Extension& e) { e.on_run_event(*this, RunEventKind::reopen); });
    // The extensions see the reopen event before the focused window, or else the first by label,
    // is brought forward.
    if (auto* target = active_window()) target->present();
}

void AppShell::on_web_process_terminated(const std::string& label) {
    LARKSPAN_ASSERT_UI_THREAD();
    if (quitting_) return;
    auto found = windows_.find(label);
    // A crash while a delayed reload is already scheduled is ignored, so each window has at most
    // one pending timer.
    if (found == windows_.end() || found->second.reload_pending) return;
    OpenWindow& open = found->second;
    const auto delay = open.crashes.on_crash(CrashBackoff::Clock::now());
    // A zero delay from the backoff reloads the page at once, without any message.
    if (delay.count() == 0) {
        open.native->reload();
        return;
    }
    std::fprintf(stderr,
                 "larkspan: the page of window `%s` lost its web content process %d times in a "
                 "row; reloading it in %lld ms\n",
                 label.c_str(), open.crashes.streak(), static_cast<long long>(delay.count()));
    std::fflush(stderr);
    open.reload_pending = true;
    // The label is captured by value and looked up again when the timer fires, because the window
    // may have been erased or the shell may be quitting by then.
    backend_.post_after(delay, [this, label] {
        auto again = windows_.find(label);
        if (again == windows_.end() || quitting_) return;
        again->second.reload_pending = false;
        again->second.native->reload();
    });
}

void AppShell::exit_sequence() {
    LARKSPAN_ASSERT_UI_THREAD();
    // A second call does nothing.
    if (exited_) return;
    exited_ = true;
    // The workers go first: their tasks hold answers for pages and channels
    // that refer to the bridge and to this shell.
    join_workers();
    extensions_.for_each([&](Extension& e) { e.on_run_event(*this, RunEventKind::exit); });
    // Each table is emptied, but its label key stays in resources_.
    for (auto& [label, table] : resources_) table.clear();
    windows_.clear();
}

void AppShell::abandon_windows() {
    LARKSPAN_ASSERT_UI_THREAD();
    // release() gives up ownership without destroying, so clear() runs no Window destructor
    // against the lost display.
    for (auto& [label, open] : windows_) (void)open.native.release();
    windows_.clear();
}

platform::Window* AppShell::window(const std::string& label) {
    LARKSPAN_ASSERT_UI_THREAD();
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.native.get();
}

std::vector<platform::Monitor> AppShell::monitors() const {
    LARKSPAN_ASSERT_UI_THREAD();
    return backend_.monitors();
}

std::optional<platform::PhysicalPosition> AppShell::cursor_position() const {
    LARKSPAN_ASSERT_UI_THREAD();
    return backend_.cursor_position();
}

platform::Window* AppShell::active_window() {
    LARKSPAN_ASSERT_UI_THREAD();
    if (auto* focused = window(focused_label_)) return focused;
    // Falls back to the window whose label sorts first. For example, if the focused label "main"
    // is closed and "b" and "a" remain, the answer is "a".
    return windows_.empty() ? nullptr : windows_.begin()->second.native.get();
}

void AppShell::run_in_page(const std::string& label, const boost::urls::url_view_base& page_url,
                           std::string script) {
    if (auto* target = window(label)) {
        // The script is wrapped so it runs only while the page is still of page_url's origin. An
        // unknown label is ignored.
        target->evaluate_script(bridge::only_in_origin_of(page_url, std::move(script)));
    }
}

void AppShell::emit_to_window(const std::string& label, const PageEvent& event) {
    LARKSPAN_ASSERT_UI_THREAD();
    auto* target = window(label);
    if (!target) return;
    // Like answers, events run only in a page of the origin that listens: the
    // engine may show its successor before the shell hears of the commit
    // that drops the listeners.
    for (const auto& group : events_.listener_groups(label, event.name)) {
        // A listener group whose page URL does not parse gets nothing.
        const auto page_url = bridge::parse_page_url(group.page_url);
        if (!page_url) continue;
        target->evaluate_script(bridge::only_in_origin_of(
            *page_url, bridge::event_delivery_call(event.name, event.payload_json, group.ids)));
    }
}

void AppShell::emit_to_all(const PageEvent& event) {
    LARKSPAN_ASSERT_UI_THREAD();
    for (const auto& [label, open] : windows_) emit_to_window(label, event);
}

platform::MenuActivation AppShell::menu_activation(CustomItemHandler on_custom) {
    return [this, on_custom = std::move(on_custom)](const platform::MenuItem& item) {
        // Standard actions run at once, inside the toolkit's signal.
        if (!item.custom) {
            perform_menu_action(*this, item.action);
            return;
        }
        // Not while the toolkit is still inside the item's signal: the
        // handler may rebuild the very menu.
        post([this, on_custom, item] {
            // quitting_ is read when the task runs, not when the item was activated.
            if (!quitting_ && on_custom) on_custom(item);
        });
    };
}

Result<void> AppShell::set_app_menu(platform::Menu menu, CustomItemHandler on_custom) {
    LARKSPAN_ASSERT_UI_THREAD();
    auto on_activate = menu_activation(std::move(on_custom));
    // A window that is closing has no bar to replace.
    for (auto& [label, open] : windows_) (void)open.native->set_menu(menu, on_activate);
    // Errors from the individual windows are dropped; only the backend's result is returned.
    return backend_.set_menu(std::move(menu), std::move(on_activate));
}

Result<void> AppShell::set_window_menu(const std::string& label, platform::Menu menu,
                                       CustomItemHandler on_custom) {
    LARKSPAN_ASSERT_UI_THREAD();
    auto* target = window(label);
    // An unknown label is an error here, whereas run_in_page ignores it.
    if (!target) return fail("window not found");
    return target->set_menu(std::move(menu), menu_activation(std::move(on_custom)));
}

Result<void> AppShell::popup_menu(const std::string& label, platform::Submenu menu,
                                  std::optional<platform::ContentPoint> at,
                                  CustomItemHandler on_custom) {
    LARKSPAN_ASSERT_UI_THREAD();
    auto* target = window(label);
    if (!target) return fail("window not found");
    return target->popup_menu(std::move(menu), at, menu_activation(std::move(on_custom)));
}

}  // namespace larkspan::shell
