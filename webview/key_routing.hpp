#pragma once

#include <string_view>
#include <vector>

#include "platform/menu.hpp"

namespace larkspan::webview {

// Who sees a menu shortcut first while a web view has the keyboard focus.
enum class KeyRoute {
    // The page gets the key; the menu item acts only when the page neither
    // consumed it (preventDefault) nor handled it by its own default action.
    page_first,
    // The shell acts at once and the page never sees the key: the application
    // and window shortcuts, which no page may block.
    shell_only,
};

// The route of the shortcut of a menu item with the action `action`.
KeyRoute key_route(std::string_view action);

// Whether an item with this action does anything on Linux; an item that does
// nothing is bound to no key, so the key stays free for the page.
bool binds_shortcut(std::string_view action);

// The shortcuts that the focused page sees first: those of the menu's items
// whose route is page_first and that are bound to a key.
std::vector<platform::Shortcut> page_first_shortcuts(const platform::Menu& menu);

}  // namespace larkspan::webview
