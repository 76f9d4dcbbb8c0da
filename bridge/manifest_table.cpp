// The permissions each extension key offers, compiled in.

#include <span>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "bridge/capability_set.hpp"

namespace larkspan::bridge {

namespace {

using Names = std::span<const std::string_view>;

// One extension key: the commands its default set allows (in the order of
// that set) and the commands it offers besides.
struct ExtensionCommands {
    // The table key under which make_manifest_table stores this extension's manifest.
    std::string_view key;
    // Each of these gets allow- and deny- permissions, and its allow- name is appended to
    // default_permissions in this order.
    Names granted;
    // Commands that get allow- and deny- permissions but no default entry. It is empty for keys
    // whose commands are all granted.
    Names others;
};

// "register_listener" here yields "allow-register-listener", which is listed in the "core:app"
// defaults, and "deny-register-listener".
constexpr std::string_view app_granted[] = {"version",         "name",
                                            "kavra_version",   "identifier",
                                            "bundle_type",     "register_listener",
                                            "remove_listener", "supports_multiple_windows"};
// These get only their permission pair. "app_show" gives "allow-app-show" and "deny-app-show",
// with no default entry.
constexpr std::string_view app_others[] = {"app_show",
                                           "app_hide",
                                           "default_window_icon",
                                           "set_app_theme",
                                           "set_dock_visibility",
                                           "fetch_data_store_identifiers",
                                           "remove_data_store"};

// "core:event" has no others list, so its default set covers every command it offers.
constexpr std::string_view event_granted[] = {"listen", "unlisten", "emit", "emit_to"};

// "new" also appears for "core:menu" and "core:tray". Each key builds its own manifest, so their
// "allow-new" permissions stay apart.
constexpr std::string_view image_granted[] = {"new", "from_bytes", "from_path", "rgba", "size"};

// Underscored names such as "set_as_app_menu" become "allow-set-as-app-menu" and
// "deny-set-as-app-menu".
constexpr std::string_view menu_granted[] = {"append",
                                             "create_default",
                                             "get",
                                             "insert",
                                             "is_checked",
                                             "is_enabled",
                                             "items",
                                             "new",
                                             "popup",
                                             "prepend",
                                             "remove",
                                             "remove_at",
                                             "set_accelerator",
                                             "set_as_app_menu",
                                             "set_as_help_menu_for_nsapp",
                                             "set_as_window_menu",
                                             "set_as_windows_menu_for_nsapp",
                                             "set_checked",
                                             "set_enabled",
                                             "set_icon",
                                             "set_text",
                                             "text"};

// With no others, "core:path" has exactly one allow- and one deny- permission per name here, and
// all the allow- ones are defaults.
constexpr std::string_view path_granted[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory"};

// A single command, so the "core:resources" default set holds only "allow-close".
constexpr std::string_view resources_granted[] = {"close"};

// "set_icon" here is unrelated to the "set_icon" of "core:menu" or "core:window", since each key
// has its own permissions.
constexpr std::string_view tray_granted[] = {"get_by_id",
                                             "new",
                                             "remove_by_id",
                                             "set_icon",
                                             "set_icon_as_template",
                                             "set_icon_with_as_template",
                                             "set_menu",
                                             "set_show_menu_on_left_click",
                                             "set_temp_dir_path",
                                             "set_title",
                                             "set_tooltip",
                                             "set_visible"};

// "internal_toggle_devtools" becomes "allow-internal-toggle-devtools", the last default of
// "core:webview".
constexpr std::string_view webview_granted[] = {"get_all_webviews", "webview_position",
                                                "webview_size", "internal_toggle_devtools"};
// Webview commands that get permissions but are left out of the "core:webview" default set.
constexpr std::string_view webview_others[] = {"create_webview",
                                               "create_webview_window",
                                               "webview_close",
                                               "set_webview_size",
                                               "set_webview_position",
                                               "set_webview_focus",
                                               "set_webview_zoom",
                                               "webview_hide",
                                               "webview_show",
                                               "print",
                                               "reparent",
                                               "clear_all_browsing_data",
                                               "set_webview_background_color",
                                               "set_webview_auto_resize"};

// Listed in this order as the "core:window" defaults, from "allow-activity-name" to "allow-title".
constexpr std::string_view window_granted[] = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title"};
// "close" here becomes "allow-close" under "core:window", separate from the "allow-close" of
// "core:resources".
constexpr std::string_view window_others[] = {"center",
                                              "close",
                                              "create",
                                              "destroy",
                                              "hide",
                                              "maximize",
                                              "minimize",
                                              "request_user_attention",
                                              "set_always_on_bottom",
                                              "set_always_on_top",
                                              "set_background_color",
                                              "set_badge_count",
                                              "set_badge_label",
                                              "set_closable",
                                              "set_content_protected",
                                              "set_cursor_grab",
                                              "set_cursor_icon",
                                              "set_cursor_position",
                                              "set_cursor_visible",
                                              "set_decorations",
                                              "set_effects",
                                              "set_enabled",
                                              "set_focus",
                                              "set_focusable",
                                              "set_fullscreen",
                                              "set_icon",
                                              "set_ignore_cursor_events",
                                              "set_max_size",
                                              "set_maximizable",
                                              "set_min_size",
                                              "set_minimizable",
                                              "set_overlay_icon",
                                              "set_position",
                                              "set_progress_bar",
                                              "set_resizable",
                                              "set_shadow",
                                              "set_simple_fullscreen",
                                              "set_size",
                                              "set_size_constraints",
                                              "set_skip_taskbar",
                                              "set_theme",
                                              "set_title",
                                              "set_title_bar_style",
                                              "set_visible_on_all_workspaces",
                                              "show",
                                              "start_dragging",
                                              "start_resize_dragging",
                                              "toggle_maximize",
                                              "unmaximize",
                                              "unminimize"};

// make_manifest_table appends "allow-default-urls" after these. The opener defaults therefore end
// allow-open-url, allow-reveal-item-in-dir, allow-default-urls.
constexpr std::string_view opener_granted[] = {"open_url", "reveal_item_in_dir"};
// open_path gets allow-open-path and deny-open-path but stays out of the defaults.
constexpr std::string_view opener_others[] = {"open_path"};

// Ten keys, each turned into one manifest. "core" is not among them; make_manifest_table adds it
// with a default list only.
constexpr ExtensionCommands extensions[] = {
    {"core:app", app_granted, app_others},
    {"core:event", event_granted, {}},
    {"core:image", image_granted, {}},
    {"core:menu", menu_granted, {}},
    {"core:path", path_granted, {}},
    {"core:resources", resources_granted, {}},
    {"core:tray", tray_granted, {}},
    {"core:webview", webview_granted, webview_others},
    {"core:window", window_granted, window_others},
    {"opener", opener_granted, opener_others},
};

// The "core" default set, in its stated order.
constexpr std::string_view core_default[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// The URL rules the opener may hand to the system by default.
constexpr std::string_view opener_default_urls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// Replaces each underscore with a hyphen and keeps every other character, so "set_always_on_top"
// gives "set-always-on-top".
std::string permission_suffix(std::string_view command) {
    std::string suffix(command);
    for (char& c : suffix) {
        if (c == '_') c = '-';
    }
    return suffix;
}

// Builds one extension's manifest from its two command lists. Commands in both lists get their
// permission pair, but only granted ones enter the default set.
PermissionManifest make_manifest(const ExtensionCommands& extension) {
    PermissionManifest manifest;
    const auto add_command = [&](std::string_view command) {
        const std::string suffix = permission_suffix(command);
        // Both names share one suffix, so a command's allow and deny permissions differ only in
        // their prefix.
        manifest.permissions["allow-" + suffix].allowed_commands.emplace_back(command);
        manifest.permissions["deny-" + suffix].denied_commands.emplace_back(command);
    };
    for (std::string_view command : extension.granted) {
        add_command(command);
        // Defaults follow the array order: "version", first in app_granted, makes "allow-version"
        // the first "core:app" default.
        manifest.default_permissions.push_back("allow-" + permission_suffix(command));
    }
    // Others get the same permission pair but add nothing to default_permissions.
    for (std::string_view command : extension.others) add_command(command);
    return manifest;
}

}  // namespace

// Assembles the table from the extensions array, then adds the "core" entry and the opener's URL
// scope.
ManifestTable make_manifest_table() {
    ManifestTable table;
    for (const ExtensionCommands& extension : extensions) {
        table.emplace(std::string(extension.key), make_manifest(extension));
    }
    // No key in extensions is "core". This entry gets only the names from core_default, each an
    // extension key followed by ":default", and no permissions are added to it.
    table["core"].default_permissions.assign(std::begin(core_default), std::end(core_default));

    // at() expects the "opener" entry that the loop inserted from extensions.
    PermissionManifest& opener = table.at("opener");
    // A permission with no commands, only a scope. Each URL rule becomes an object in scope_allow,
    // e.g. {"url": "mailto:*"}.
    Permission& default_urls = opener.permissions["allow-default-urls"];
    for (std::string_view url : opener_default_urls) {
        default_urls.scope_allow.emplace_back(boost::json::object{{"url", url}});
    }
    // Added after the granted commands, so it is the last of the opener defaults.
    opener.default_permissions.push_back("allow-default-urls");
    return table;
}

}  // namespace larkspan::bridge
