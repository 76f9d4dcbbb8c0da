#include "webview/key_routing.hpp"

#include <algorithm>
#include <array>

namespace larkspan::webview {

using platform::Menu;
using platform::MenuItem;
using platform::Shortcut;
using platform::Submenu;

namespace {

// Editing keys, which a web editor implements itself, and Hide, which a page
// may use for its own purpose (find and replace) before it minimises the window.
constexpr std::array<std::string_view, 7> page_first_actions = {
    "undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:", "hide:",
};

// Menu actions without a Linux counterpart.
constexpr std::array<std::string_view, 3> inert_actions = {
    "hideOtherApplications:",
    "unhideAllApplications:",
    "arrangeInFront:",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view action) {
    return std::find(list.begin(), list.end(), action) != list.end();
}

}  // namespace

KeyRoute key_route(std::string_view action) {
    return contains(page_first_actions, action) ? KeyRoute::page_first : KeyRoute::shell_only;
}

bool binds_shortcut(std::string_view action) {
    return !action.empty() && !contains(inert_actions, action);
}

namespace {

void collect_page_first(const std::vector<MenuItem>& items, std::vector<Shortcut>& shortcuts) {
    for (const MenuItem& item : items) {
        if (item.is_submenu) {
            if (item.enabled) collect_page_first(item.children, shortcuts);
            continue;
        }
        // Items that pages made act at once: their page asked for the key.
        if (item.custom || !item.shortcut || !item.enabled || !binds_shortcut(item.action)) {
            continue;
        }
        if (key_route(item.action) != KeyRoute::page_first) continue;
        if (std::find(shortcuts.begin(), shortcuts.end(), *item.shortcut) == shortcuts.end()) {
            shortcuts.push_back(*item.shortcut);
        }
    }
}

}  // namespace

std::vector<Shortcut> page_first_shortcuts(const Menu& menu) {
    std::vector<Shortcut> shortcuts;
    for (const Submenu& submenu : menu.submenus) collect_page_first(submenu.items, shortcuts);
    return shortcuts;
}

}  // namespace larkspan::webview
