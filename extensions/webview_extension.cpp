/*
 * Registers the web view commands. Each one resolves its target through target_window and fails
 * with "webview not found" when no window matches. A web view shares its window's label, so the
 * listing reports each open window's label twice, and position and size come from that window's
 * geometry. Every command asserts that it runs on the UI thread.
 */
#include "extensions/webview_extension.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "base/ui_thread.hpp"
#include "bridge/page_scripts.hpp"
#include "extensions/window_target.hpp"
#include "shell/shell.hpp"

namespace larkspan::extensions {

namespace {

using bridge::Answer;
using shell::Invocation;
using shell::Shell;

constexpr std::string_view webview_not_found = "webview not found";

// Each window holds one web view of the same label.
Result<platform::Window*> target_webview(Shell& shell, const Invocation& call,
                                         const std::optional<std::string>& label) {
    // An explicit label takes precedence; otherwise the calling web view's own label names the
    // target.
    if (label) return target_window(shell, call, label, webview_not_found);
    return target_window(shell, call, call.webview_label, webview_not_found);
}

}  // namespace

std::optional<std::string> WebviewExtension::page_script() const {
    return std::string(bridge::webview_extension_script());
}

WebviewExtension::WebviewExtension() {
    commands_.add("get_all_webviews", [](Shell& shell, const Invocation&) -> Result<Answer> {
        LARKSPAN_ASSERT_UI_THREAD();
        boost::json::array list;
        for (const auto& label : open_window_labels(shell)) {
            // Each open window yields one entry whose label and windowLabel are the same text.
            list.push_back(boost::json::object{{"label", label}, {"windowLabel", label}});
        }
        return Answer::ok_json(boost::json::serialize(list));
    });
    commands_.add("webview_position",
                  [](Shell& shell, const Invocation& call, TargetArgs args) -> Result<Answer> {
                      LARKSPAN_ASSERT_UI_THREAD();
                      auto window = target_webview(shell, call, args.label);
                      if (!window) return std::unexpected(window.error());
                      return Answer::ok_json(boost::json::serialize(
                          position_json((*window)->geometry().webview_position)));
                  });
    commands_.add("webview_size",
                  [](Shell& shell, const Invocation& call, TargetArgs args) -> Result<Answer> {
                      LARKSPAN_ASSERT_UI_THREAD();
                      auto window = target_webview(shell, call, args.label);
                      if (!window) return std::unexpected(window.error());
                      // The web view's size is the window's inner size.
                      return Answer::ok_json(
                          boost::json::serialize(size_json((*window)->geometry().inner_size)));
                  });
    // The developer tools stay off: nothing opens.
    commands_.add("internal_toggle_devtools",
                  [](Shell& shell, const Invocation& call, TargetArgs args) -> Result<Answer> {
                      LARKSPAN_ASSERT_UI_THREAD();
                      // The target is still looked up, so an unknown label fails with "webview not
                      // found". A found web view gets null and nothing changes.
                      auto window = target_webview(shell, call, args.label);
                      if (!window) return std::unexpected(window.error());
                      return Answer::ok_null();
                  });
}

}  // namespace larkspan::extensions
