#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "icons/icon_image.hpp"
#include "platform/menu.hpp"

// Menus that pages build, item by item, as resources of their page. The tree
// is shared: an item may stand in several menus. It never holds a cycle (an
// append that would make one is refused), so shared ownership frees it.
namespace larkspan::extensions {

enum class MenuNodeKind { menu, submenu, item, check, icon, predefined };

// "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined".
std::string_view kind_name(MenuNodeKind kind);
std::optional<MenuNodeKind> kind_from_name(std::string_view name);

// The standard item kinds by their page names ("Copy", "SelectAll", "Separator" …).
std::optional<platform::StandardItemKind> standard_kind_from_name(std::string_view name);

// Nesting deeper than this, or menus that would draw more items than
// `max_drawn_items`, are refused.
inline constexpr std::size_t max_menu_depth = 32;
inline constexpr std::size_t max_drawn_items = 10000;

struct MenuNode {
    MenuNodeKind kind = MenuNodeKind::item;
    // The id the page knows, reported when the item is activated.
    std::string id;
    // Unique in the process: the id of the drawn item.
    std::string native_id = platform::new_menu_id();
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<platform::Shortcut> accelerator;
    std::optional<icons::IconImage> icon;
    // The standard item a Predefined node draws.
    std::optional<platform::MenuItem> standard;
    // Menus and submenus only.
    std::vector<std::shared_ptr<MenuNode>> children;
    // Its handle in the resource table of the page that owns it, when it has one.
    std::uint32_t rid = 0;

    bool has_children() const {
        return kind == MenuNodeKind::menu || kind == MenuNodeKind::submenu;
    }
    // Predefined separators have no text and no enabled state.
    bool has_text() const;
};

// Whether `needle` is `tree` or lies anywhere below it. Fails when `tree` is
// nested deeper than max_menu_depth.
Result<bool> menu_contains(const MenuNode& tree, const MenuNode* needle);

// Checks that `child` may go into `parent`: parent holds children, child is
// not a Menu, and parent is not child itself or inside it.
Result<void> check_insert(const MenuNode& parent, const MenuNode& child);

// The node below (or at) `tree` with this native id, or null.
MenuNode* find_native(MenuNode& tree, std::string_view native_id);
// The first node below `tree` (not `tree` itself) with this page id, depth first.
std::shared_ptr<MenuNode> find_by_id(const MenuNode& tree, std::string_view id);

// As the port draws them: a menu bar (every child must be a submenu) and a
// context menu (the children as its items).
Result<platform::Menu> to_menu_bar(const MenuNode& root);
Result<platform::Submenu> to_context_menu(const MenuNode& root);

// A node tree from a built menu (the default menu): submenus of predefined items.
std::shared_ptr<MenuNode> node_from_menu(const platform::Menu& menu);

}  // namespace larkspan::extensions
