/*
 * Serves the backend's pages: it declares the two private URL schemes and the script message
 * handler, assembles each page's start-up scripts, and routes every incoming request or
 * notification by window label. Bridge-scheme requests and script messages go to the BridgeHost.
 * Asset-scheme requests are answered at once from the context's asset table. Requests on any other
 * scheme, and the window-level reports, go to the AppShell. The base URL that start URLs resolve
 * against is computed once, at construction, from the configured frontend distribution.
 */
#include "shell/page_assembly.hpp"

#include <utility>

#include "assets/asset_scheme.hpp"
#include "base/origin.hpp"
#include "bridge/page_scripts.hpp"
#include "config/start_url.hpp"
#include "shell/bridge_host.hpp"

namespace larkspan::shell {

namespace {
// The bridge: requests of the page's request sender, and its posted messages.
constexpr const char* bridge_scheme = "ipc";
// This has the same name as the bridge scheme but is a separate channel: posted messages arrive
// through on_script_message, not on_scheme_request.
constexpr const char* message_handler_name = "ipc";
}  // namespace

PageAssembly::PageAssembly(AppShell& shell, BridgeHost& bridge, std::string request_sender)
    : shell_(shell),
      bridge_(bridge),
      request_sender_(std::move(request_sender)),
      base_url_(config::app_base_url(shell.context().config.build.frontend_dist)) {}

std::vector<platform::SchemeSpec> PageAssembly::schemes() const {
    // Both secure, so that a page of the https service may use them; the
    // bridge answers cross-origin fetches and is the one that reads bodies.
    return {
        {.name = bridge_scheme, .secure = true, .cors_enabled = true, .reads_bodies = true},
        // The embedded frontend, at kavra://localhost/.
        {.name = std::string(local_scheme),
         .secure = true,
         .cors_enabled = false,
         .reads_bodies = false},
    };
}

std::string PageAssembly::message_handler() const {
    return message_handler_name;
}

// The label serves as both the window and the webview label. Extension scripts are gathered in
// registration order through for_each, which calls back without the extension list's lock held.
std::vector<platform::UserScript> PageAssembly::page_scripts(const std::string& label) {
    bridge::PageScriptInputs inputs;
    inputs.request_sender = request_sender_;
    inputs.window_label = label;
    inputs.webview_label = label;
    inputs.pattern = shell_.context().pattern;
    inputs.freeze_prototype = shell_.context().config.security.freeze_prototype;
    shell_.extensions().for_each([&](Extension& extension) {
        if (auto script = extension.page_script()) inputs.extension_scripts.push_back(*script);
    });
    std::vector<platform::UserScript> scripts;
    for (auto& script : bridge::build_page_scripts(inputs)) {
        scripts.push_back({std::move(script.source), script.main_frame_only});
    }
    return scripts;
}

std::string PageAssembly::asset_origin(const std::string& label) const {
    std::string origin = "null";
    // Every window definition with this label is checked, and the last one whose start URL
    // resolves sets the origin. A label with no definition, or no resolvable URL, keeps "null".
    for (const auto& definition : shell_.context().config.windows) {
        if (definition.label != label) continue;
        if (auto url = config::resolve_start_url(definition.url, base_url_)) {
            origin = Origin::of(*url).serialise();
        }
    }
    return origin;
}

void PageAssembly::on_scheme_request(const std::string& label, const std::string& scheme,
                                     HttpRequest request, platform::SchemeBody body,
                                     platform::SchemeResponder respond) {
    if (scheme == bridge_scheme) {
        bridge_.on_scheme_request(label, std::move(request), std::move(body), std::move(respond));
    } else if (scheme == local_scheme) {
        // The answer depends on the URL alone: the body is never read.
        respond(
            assets::answer_asset_request(shell_.context().assets, request, asset_origin(label)));
    } else {
        shell_.on_scheme_request(label, scheme, std::move(request), std::move(body),
                                 std::move(respond));
    }
}

void PageAssembly::on_script_message(const std::string& label, std::string message,
                                     std::string page_url) {
    bridge_.on_message(label, std::move(message), std::move(page_url));
}

void PageAssembly::on_page_committed(const std::string& label) {
    // The shell learns of the new document before the bridge does.
    shell_.on_page_committed(label);
    bridge_.on_page_committed(label);
}

void PageAssembly::on_web_process_terminated(const std::string& label) {
    shell_.on_web_process_terminated(label);
}

void PageAssembly::on_window_event(const std::string& label, const WindowEvent& event) {
    shell_.on_window_event(label, event);
}

}  // namespace larkspan::shell
