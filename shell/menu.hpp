#pragma once

#include "platform/menu.hpp"

// The menu model is the port's vocabulary (platform/menu.hpp): the backend
// draws it. The shell, which builds menus and decides what their items do,
// uses its names as its own.
namespace larkspan::shell {

using platform::about_panel_action;
using platform::AboutMetadata;
using platform::describe_shortcut;
using platform::gtk_accelerator;
using platform::label_with_app_name;
using platform::make_standard_item;
using platform::Menu;
using platform::MenuItem;
using platform::new_menu_id;
using platform::Shortcut;
using platform::standard_item_info;
using platform::standard_item_table;
using platform::StandardItemInfo;
using platform::StandardItemKind;
using platform::strip_mnemonics;
using platform::Submenu;

}  // namespace larkspan::shell
