#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "icons/icon_image.hpp"

namespace larkspan::platform {

// A keyboard shortcut in portable form. `primary` is Command on macOS and Ctrl
// elsewhere, `alt` is Option, `super` is the macOS Control key.
struct Shortcut {
    bool super = false;
    bool alt = false;
    bool shift = false;
    bool primary = false;
    // When set, the key instead of `key`: its GTK name from a fixed table
    // ("F5", "Delete").
    std::string_view named_key = {};
    char key = 0;  // a lower-case letter or a digit

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The shortcut as a GTK accelerator ("<Shift><Primary>z"), modifiers in the
// macOS display order: Control (Super), Option (Alt), Shift, Command (Primary).
std::string gtk_accelerator(const Shortcut& shortcut);

// The macOS spelling ("Shift-Command-Z"), for messages and test output.
std::string describe_shortcut(const Shortcut& shortcut);

// Reads a page's accelerator text: modifiers and one key joined by "+",
// case-insensitive ("CmdOrCtrl+Shift+K", "Alt+F4", "Ctrl+="). Ctrl, Control,
// CmdOrCtrl and CommandOrControl give `primary` (the Ctrl key here); Cmd,
// Command, Super and Meta give `super`; Alt and Option give `alt`. The key is a
// letter, a digit, F1 to F24, a named key (Space, Tab, Enter, Escape, Delete,
// Backspace, Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right, Plus)
// or one of the characters - = , . / ; ' [ ] \ `. Fails with the reason.
Result<Shortcut> parse_accelerator(std::string_view text);

enum class StandardItemKind {
    separator,
    copy,
    cut,
    paste,
    select_all,
    undo,
    redo,
    minimize,
    maximize,
    full_screen,
    hide,
    hide_others,
    show_all,
    close_window,
    quit,
    about,
    services,
    bring_all_to_front,
};

// The action of the about kind: the menu layer shows the About panel itself.
inline constexpr std::string_view about_panel_action = "orderFrontStandardAboutPanel:";

// One row of the standard item table.
struct StandardItemInfo {
    StandardItemKind kind;
    // May hold "&" mnemonic markers. For kinds that name the application it is
    // the prefix the name follows ("Hide ").
    std::string_view default_label;
    bool label_names_app;
    std::optional<Shortcut> default_shortcut;
    // A system action message ("copy:") sent to whoever has focus, the about
    // panel action, or empty for separators and Services.
    std::string_view action;
};

// The table, one row per kind, in the enumeration's order.
std::span<const StandardItemInfo> standard_item_table();
const StandardItemInfo& standard_item_info(StandardItemKind kind);

// Removes mnemonic markers: "&&" becomes "&", any other "&" is dropped.
std::string strip_mnemonics(std::string_view label);

// prefix + application name with white space trimmed from both ends, so an
// empty name leaves "Hide" rather than "Hide ".
std::string label_with_app_name(std::string_view prefix, std::string_view app_name);

// What the about item shows. On macOS the panel uses name, version, short
// version, copyright, credits and icon; the rest is carried along.
struct AboutMetadata {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> short_version;
    std::optional<std::vector<std::string>> authors;
    std::optional<std::string> comments;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> website;
    std::optional<std::string> website_label;
    std::optional<std::string> credits;
    std::optional<icons::IconImage> icon;
};

struct MenuItem {
    std::string id;
    StandardItemKind kind = StandardItemKind::separator;
    // As shown: no mnemonic markers, the application name filled in.
    std::string label;
    std::optional<Shortcut> shortcut;
    bool enabled = true;
    std::string action;
    // Only for the about kind; without it the panel opens with no options.
    std::optional<AboutMetadata> about;

    // Made by a page rather than a standard item: `kind` and `action` are not
    // used, and an activation is reported with the item's id.
    bool custom = false;
    // A custom item with a check mark.
    bool checkable = false;
    bool checked = false;
    // A custom item drawn with an image before its label.
    std::optional<icons::IconImage> icon;
    // A custom item that opens the nested `children` (its label is the title).
    bool is_submenu = false;
    std::vector<MenuItem> children;

    bool is_separator() const { return !custom && kind == StandardItemKind::separator; }
};

struct Submenu {
    std::string id;
    std::string title;
    bool enabled = true;
    std::vector<MenuItem> items;
};

// A menu bar: submenus in order.
struct Menu {
    std::string id;
    std::vector<Submenu> submenus;

    const Submenu* find_submenu(std::string_view submenu_id) const;
};

// A fresh id for a menu, submenu or item, unique in the process. Any thread.
std::string new_menu_id();

// A standard item of `kind` with the kind's label (or `label` when given),
// shortcut and action. `app_name` fills the labels of About, Hide and Quit.
MenuItem make_standard_item(StandardItemKind kind, std::string_view app_name,
                            std::optional<std::string_view> label = std::nullopt);

}  // namespace larkspan::platform
