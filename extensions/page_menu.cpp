/*
 * Turns the shared menu node trees that pages build into what the platform port draws, and
 * searches and checks those trees. check_insert refuses any append that would put items into a
 * leaf, nest a Menu or close a cycle, and it finds cycles with menu_contains. to_menu_bar and
 * to_context_menu walk the tree with one Drawing each, so the item count covers a whole drawing.
 * node_from_menu goes the other way and wraps a built menu's items as predefined nodes. Every walk
 * stops at max_menu_depth.
 */
#include "extensions/page_menu.hpp"

#include <array>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

namespace larkspan::extensions {

namespace {

using platform::StandardItemKind;

constexpr std::array<std::pair<MenuNodeKind, std::string_view>, 6> kind_names = {{
    {MenuNodeKind::menu, "Menu"},
    {MenuNodeKind::submenu, "Submenu"},
    {MenuNodeKind::item, "MenuItem"},
    {MenuNodeKind::check, "Check"},
    {MenuNodeKind::icon, "Icon"},
    {MenuNodeKind::predefined, "Predefined"},
}};

// standard_kind_from_name matches these names exactly, so "copy" or "Select All" give no kind.
constexpr std::array<std::pair<StandardItemKind, std::string_view>, 18> standard_names = {{
    {StandardItemKind::separator, "Separator"},
    {StandardItemKind::copy, "Copy"},
    {StandardItemKind::cut, "Cut"},
    {StandardItemKind::paste, "Paste"},
    {StandardItemKind::select_all, "SelectAll"},
    {StandardItemKind::undo, "Undo"},
    {StandardItemKind::redo, "Redo"},
    {StandardItemKind::minimize, "Minimize"},
    {StandardItemKind::maximize, "Maximize"},
    {StandardItemKind::full_screen, "Fullscreen"},
    {StandardItemKind::hide, "Hide"},
    {StandardItemKind::hide_others, "HideOthers"},
    {StandardItemKind::show_all, "ShowAll"},
    {StandardItemKind::close_window, "CloseWindow"},
    {StandardItemKind::quit, "Quit"},
    {StandardItemKind::about, "About"},
    {StandardItemKind::services, "Services"},
    {StandardItemKind::bring_all_to_front, "BringAllToFront"},
}};

// Walks a tree depth first with a bound on depth and on the items drawn.
struct Drawing {
    // Counts every item across one whole drawing, submenus included. A subtree shared by two
    // submenus is counted once for each place it shows.
    std::size_t drawn = 0;

    // Depth comes from the caller: context menu items start at 0, a menu bar's submenu items start
    // at 1, and each submenu level adds one. An item at depth 33 therefore fails. The count rises
    // before anything is drawn, so the 10001st item anywhere fails the whole drawing.
    Result<platform::MenuItem> item(const MenuNode& node, std::size_t depth) {
        if (depth > max_menu_depth) {
            return fail(fmt::format("menu is nested deeper than {} levels", max_menu_depth));
        }
        if (++drawn > max_drawn_items) {
            return fail(fmt::format("menu would show more than {} items", max_drawn_items));
        }
        // Draws a copy of the standard item under the node's own native id. This dereferences
        // standard, so a predefined node must carry one. Separators keep the standard item's label
        // and enabled state.
        if (node.kind == MenuNodeKind::predefined) {
            platform::MenuItem drawn_item = *node.standard;
            drawn_item.id = node.native_id;
            if (!drawn_item.is_separator()) {
                drawn_item.label = platform::strip_mnemonics(node.text);
                drawn_item.enabled = node.enabled;
            }
            return drawn_item;
        }
        platform::MenuItem drawn_item;
        drawn_item.id = node.native_id;
        // Every other kind is drawn as a custom item, and mnemonic marks are stripped from its
        // label.
        drawn_item.custom = true;
        drawn_item.label = platform::strip_mnemonics(node.text);
        drawn_item.enabled = node.enabled;
        drawn_item.shortcut = node.accelerator;
        drawn_item.checkable = node.kind == MenuNodeKind::check;
        drawn_item.checked = node.checked;
        if (node.kind == MenuNodeKind::icon) drawn_item.icon = node.icon;
        // Children are drawn one level deeper, and the first child that fails makes this item fail
        // with the same error.
        if (node.kind == MenuNodeKind::submenu) {
            drawn_item.is_submenu = true;
            auto children = items(node, depth + 1);
            if (!children) return std::unexpected(children.error());
            drawn_item.children = std::move(*children);
        }
        return drawn_item;
    }

    Result<std::vector<platform::MenuItem>> items(const MenuNode& node, std::size_t depth) {
        std::vector<platform::MenuItem> drawn_items;
        for (const auto& child : node.children) {
            auto drawn_item = item(*child, depth);
            if (!drawn_item) return std::unexpected(drawn_item.error());
            drawn_items.push_back(std::move(*drawn_item));
        }
        return drawn_items;
    }
};

// The identity test runs before the depth test, so a needle that sits exactly at the bound still
// answers true. Depth counts from the tree passed to menu_contains.
Result<bool> contains(const MenuNode& tree, const MenuNode* needle, std::size_t depth,
                      std::unordered_set<const MenuNode*>& seen) {
    if (&tree == needle) return true;
    if (depth > max_menu_depth) {
        return fail(fmt::format("menu is nested deeper than {} levels", max_menu_depth));
    }
    // A subtree shared by several menus is searched once.
    if (!seen.insert(&tree).second) return false;
    for (const auto& child : tree.children) {
        auto found = contains(*child, needle, depth + 1, seen);
        // An error or a find ends the search at once; only a plain false moves on to the next
        // child.
        if (!found || *found) return found;
    }
    return false;
}

// Tests tree itself first, then its children depth first. Past max_menu_depth it returns null
// quietly instead of failing. It keeps no seen set, so a shared subtree is searched once for each
// place it stands.
MenuNode* find_native_at(MenuNode& tree, std::string_view native_id, std::size_t depth) {
    if (tree.native_id == native_id) return &tree;
    if (depth > max_menu_depth) return nullptr;
    for (const auto& child : tree.children) {
        if (auto* found = find_native_at(*child, native_id, depth + 1)) return found;
    }
    return nullptr;
}

// Tests only children, never tree itself, and checks each child's id before descending into it.
// When two nodes share a page id, the one found first in depth-first order wins.
std::shared_ptr<MenuNode> find_by_id_at(const MenuNode& tree, std::string_view id,
                                        std::size_t depth) {
    if (depth > max_menu_depth) return nullptr;
    for (const auto& child : tree.children) {
        if (child->id == id) return child;
        if (auto found = find_by_id_at(*child, id, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

std::string_view kind_name(MenuNodeKind kind) {
    for (const auto& [k, name] : kind_names) {
        if (k == kind) return name;
    }
    return "MenuItem";
}

std::optional<MenuNodeKind> kind_from_name(std::string_view name) {
    for (const auto& [kind, k] : kind_names) {
        if (k == name) return kind;
    }
    return std::nullopt;
}

std::optional<StandardItemKind> standard_kind_from_name(std::string_view name) {
    for (const auto& [kind, k] : standard_names) {
        if (k == name) return kind;
    }
    return std::nullopt;
}

// A predefined node without a standard item still counts as having text.
bool MenuNode::has_text() const {
    if (kind == MenuNodeKind::menu) return false;
    return kind != MenuNodeKind::predefined || !standard || !standard->is_separator();
}

Result<bool> menu_contains(const MenuNode& tree, const MenuNode* needle) {
    std::unordered_set<const MenuNode*> seen;
    return contains(tree, needle, 0, seen);
}

// Checks run in order: a leaf parent is reported first, then a Menu child, then the cycle search.
// Appending child under parent closes a loop exactly when parent already lies at or below child. A
// child nested too deep fails here with the depth error.
Result<void> check_insert(const MenuNode& parent, const MenuNode& child) {
    if (!parent.has_children()) {
        return fail(fmt::format("a {} holds no items", kind_name(parent.kind)));
    }
    if (child.kind == MenuNodeKind::menu) {
        return fail("a Menu cannot be an item of another menu: use a Submenu");
    }
    auto loop = menu_contains(child, &parent);
    if (!loop) return std::unexpected(loop.error());
    if (*loop) {
        return fail(
            fmt::format("menu `{}` cannot contain itself: it is `{}` or one of its "
                        "submenus",
                        parent.id, child.id));
    }
    return {};
}

MenuNode* find_native(MenuNode& tree, std::string_view native_id) {
    return find_native_at(tree, native_id, 0);
}

std::shared_ptr<MenuNode> find_by_id(const MenuNode& tree, std::string_view id) {
    return find_by_id_at(tree, id, 0);
}

Result<platform::Menu> to_menu_bar(const MenuNode& root) {
    if (!root.has_children()) {
        return fail(fmt::format("a {} is not a menu", kind_name(root.kind)));
    }
    // The bar takes the root's native id. Each submenu becomes one entry whose items are drawn
    // from depth 1, all through one Drawing.
    platform::Menu bar{root.native_id, {}};
    Drawing drawing;
    for (const auto& child : root.children) {
        if (child->kind != MenuNodeKind::submenu) {
            return fail(fmt::format("a menu bar holds only submenus: `{}` is a {}", child->id,
                                    kind_name(child->kind)));
        }
        auto items = drawing.items(*child, 1);
        if (!items) return std::unexpected(items.error());
        bar.submenus.push_back(platform::Submenu{child->native_id,
                                                 platform::strip_mnemonics(child->text),
                                                 child->enabled, std::move(*items)});
    }
    return bar;
}

// Unlike to_menu_bar, this accepts children of any kind but refuses an empty result. It passes the
// root's text as it stands.
Result<platform::Submenu> to_context_menu(const MenuNode& root) {
    if (!root.has_children()) {
        return fail(fmt::format("a {} is not a menu", kind_name(root.kind)));
    }
    Drawing drawing;
    auto items = drawing.items(root, 0);
    if (!items) return std::unexpected(items.error());
    if (items->empty()) return fail("the menu has no items");
    return platform::Submenu{root.native_id, root.text, root.enabled, std::move(*items)};
}

// Each new node takes a fresh native id from its member default, while its page id copies the
// built menu's id and rid stays 0. Every item becomes a predefined node carrying the built item as
// its standard item.
std::shared_ptr<MenuNode> node_from_menu(const platform::Menu& menu) {
    auto root = std::make_shared<MenuNode>();
    root->kind = MenuNodeKind::menu;
    root->id = menu.id;
    for (const auto& submenu : menu.submenus) {
        auto sub = std::make_shared<MenuNode>();
        sub->kind = MenuNodeKind::submenu;
        sub->id = submenu.id;
        sub->text = submenu.title;
        sub->enabled = submenu.enabled;
        for (const auto& item : submenu.items) {
            auto node = std::make_shared<MenuNode>();
            node->kind = MenuNodeKind::predefined;
            node->id = item.id;
            node->text = item.label;
            node->enabled = item.enabled;
            node->standard = item;
            sub->children.push_back(std::move(node));
        }
        root->children.push_back(std::move(sub));
    }
    return root;
}

}  // namespace larkspan::extensions
