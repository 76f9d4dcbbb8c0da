#pragma once

#include <string_view>

#include "config/config.hpp"
#include "shell/menu.hpp"

namespace larkspan::shell {

// Submenus the platform fills itself: the window list and the help search.
inline constexpr std::string_view window_menu_id = "__kavra_window_menu__";
inline constexpr std::string_view help_menu_id = "__kavra_help_menu__";

// Name and version from the package information; copyright and the publisher
// (as the one author) from the bundle settings when they are set.
AboutMetadata default_about_metadata(const config::PackageInfo& package,
                                     const config::BundleSettings& bundle);

// The application's standard menu bar: the application submenu (titled with
// the package name), File, Edit, View, Window and Help. `app_name` is the name
// the system reports for the running application; it ends the About, Hide and
// Quit labels and may be empty.
Menu build_default_menu(const config::PackageInfo& package, const config::BundleSettings& bundle,
                        std::string_view app_name);

}  // namespace larkspan::shell
