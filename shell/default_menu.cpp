/*
 * Builds the default menu bar and its About metadata from package and bundle settings. submenu
 * turns a list of standard item kinds into items that carry app_name. build_default_menu then adds
 * the application, File, Edit, View, Window and Help submenus in that order.
 */
#include "shell/default_menu.hpp"

#include <initializer_list>
#include <string>
#include <utility>

namespace larkspan::shell {

namespace {

using Kind = StandardItemKind;

// Items keep the order of `kinds`; an empty list, as for Help, yields an empty submenu.
Submenu submenu(std::string id, std::string title, std::string_view app_name,
                std::initializer_list<Kind> kinds) {
    Submenu built{std::move(id), std::move(title), true, {}};
    for (const Kind kind : kinds) built.items.push_back(make_standard_item(kind, app_name));
    return built;
}

}  // namespace

AboutMetadata default_about_metadata(const config::PackageInfo& package,
                                     const config::BundleSettings& bundle) {
    AboutMetadata about;
    about.name = std::string(package.name);
    about.version = package.version.to_string();
    about.copyright = bundle.copyright;
    // The publisher becomes the only author; without one, authors stays unset.
    if (bundle.publisher) about.authors = std::vector<std::string>{*bundle.publisher};
    return about;
}

Menu build_default_menu(const config::PackageInfo& package, const config::BundleSettings& bundle,
                        std::string_view app_name) {
    // Apart from Window and Help, each submenu gets a fresh id from new_menu_id.
    Submenu application = submenu(new_menu_id(), std::string(package.name), app_name,
                                  {Kind::about, Kind::separator, Kind::services, Kind::separator,
                                   Kind::hide, Kind::hide_others, Kind::separator, Kind::quit});
    // The About item is first in the list, so front() is it.
    application.items.front().about = default_about_metadata(package, bundle);

    Menu menu{new_menu_id(), {}};
    menu.submenus.push_back(std::move(application));
    menu.submenus.push_back(submenu(new_menu_id(), "File", app_name, {Kind::close_window}));
    menu.submenus.push_back(submenu(new_menu_id(), "Edit", app_name,
                                    {Kind::undo, Kind::redo, Kind::separator, Kind::cut, Kind::copy,
                                     Kind::paste, Kind::select_all}));
    menu.submenus.push_back(submenu(new_menu_id(), "View", app_name, {Kind::full_screen}));
    // Window and Help take the fixed ids that the platform looks for when it fills them.
    menu.submenus.push_back(
        submenu(std::string(window_menu_id), "Window", app_name,
                {Kind::minimize, Kind::maximize, Kind::separator, Kind::close_window}));
    menu.submenus.push_back(submenu(std::string(help_menu_id), "Help", app_name, {}));
    return menu;
}

}  // namespace larkspan::shell
