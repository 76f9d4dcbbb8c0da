/*
 * Maps a standard menu item's action selector to an operation on the shell or the active window.
 * Quitting needs no window. Every other action is dropped when no window is active, and selectors
 * not handled here have no effect.
 */
#include "shell/menu_actions.hpp"

#include <map>
#include <string>

#include "shell/app_shell.hpp"
#include "shell/menu.hpp"

namespace larkspan::shell {

namespace {

// Editing actions go to the focused page as the engine's editing commands.
const std::map<std::string_view, std::string, std::less<>>& editing_commands() {
    // Keys are the item selectors and values are the command names passed to
    // execute_editing_command; std::less<> lets a string_view action be looked up without building
    // a key.
    static const std::map<std::string_view, std::string, std::less<>> commands{
        {"copy:", "Copy"},           {"cut:", "Cut"},   {"paste:", "Paste"},
        {"selectAll:", "SelectAll"}, {"undo:", "Undo"}, {"redo:", "Redo"},
    };
    return commands;
}

}  // namespace

void perform_menu_action(AppShell& shell, std::string_view action) {
    if (action == "terminate:") {
        shell.quit();
        return;
    }
    platform::Window* window = shell.active_window();
    if (!window) return;
    if (auto editing = editing_commands().find(action); editing != editing_commands().end()) {
        window->execute_editing_command(editing->second);
    } else if (action == "performClose:") {
        // Closing goes through the shell by label rather than acting on the window object.
        shell.request_close(window->label());
    } else if (action == "performMiniaturize:" || action == "hide:") {
        // Linux has no hidden applications: hiding minimises the window.
        window->minimize();
    } else if (action == "performZoom:") {
        window->toggle_maximize();
    } else if (action == "toggleFullScreen:") {
        window->toggle_fullscreen();
    } else if (action == about_panel_action) {
        const auto& package = shell.context().package;
        window->show_about(std::string(package.name), package.version.to_string());
    }
    // hideOtherApplications:, arrangeInFront: … have no Linux counterpart.
}

}  // namespace larkspan::shell
