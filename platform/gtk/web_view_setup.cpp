/*
 * Builds a web view ready for a window. The settings come first: the definition's user agent, when
 * it has one, then the engine settings table. Next comes a user content manager holding the
 * window's scripts. The view is created in the given context with both of these, and the request
 * policies are attached to it before it is returned.
 */
#include "platform/gtk/web_view_setup.hpp"

#include "config/build_settings.hpp"
#include "platform/glib_ptr.hpp"
#include "platform/gtk/web_view_policies.hpp"

namespace larkspan::platform::gtk {

namespace {

WebKitSettings* make_settings(const config::WindowDefinition& def) {
    // When the definition has no user agent, the engine's default string stays in place.
    WebKitSettings* settings = webkit_settings_new();
    if (def.user_agent) webkit_settings_set_user_agent(settings, def.user_agent->c_str());
    apply_engine_settings(settings,
                          webview::engine_settings(def, config::mock_capture_devices_setting()));
    return settings;
}

// Every script is injected at document start. It goes into the top frame only, or into all frames,
// as its flag says.
void install_scripts(WebKitUserContentManager* content, const std::vector<UserScript>& scripts) {
    for (const UserScript& script : scripts) {
        WebKitUserScript* user_script =
            webkit_user_script_new(script.source.c_str(),
                                   script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                          : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, user_script);
        // The content manager keeps its own reference to the script once it is added, so the one
        // from webkit_user_script_new can be dropped here.
        webkit_user_script_unref(user_script);
    }
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, const WindowSpec& spec) {
    auto settings = GObjectPtr<WebKitSettings>::adopt(make_settings(*spec.definition));
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    install_scripts(content.get(), spec.scripts);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "settings", settings.get(), "user-content-manager",
                                              content.get(), nullptr));
    // The policies are attached before the caller receives the view, so any load the caller starts
    // is already answered by them.
    install_request_policies(view, spec.service_origin);
    return view;
}

}  // namespace larkspan::platform::gtk
