#pragma once

#include <string_view>

namespace larkspan::shell {

class AppShell;

// Carries out a standard menu item's action ("copy:", "performClose:",
// "terminate:" …) on the focused window, its page or the application. Actions
// that have no meaning on this platform do nothing.
void perform_menu_action(AppShell& shell, std::string_view action);

}  // namespace larkspan::shell
