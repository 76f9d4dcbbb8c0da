#include "platform/menu.hpp"

#include <array>
#include <atomic>
#include <cstddef>

#include <glib.h>

namespace larkspan::platform {

namespace {

using Kind = StandardItemKind;

constexpr Shortcut command(char key) {
    return {.primary = true, .key = key};
}
constexpr Shortcut shift_command(char key) {
    return {.shift = true, .primary = true, .key = key};
}
constexpr Shortcut option_command(char key) {
    return {.alt = true, .primary = true, .key = key};
}
constexpr Shortcut control_command(char key) {
    return {.super = true, .primary = true, .key = key};
}

constexpr std::array<StandardItemInfo, 18> standard_items = {{
    {Kind::separator, "", false, std::nullopt, ""},
    {Kind::copy, "&Copy", false, command('c'), "copy:"},
    {Kind::cut, "Cu&t", false, command('x'), "cut:"},
    {Kind::paste, "&Paste", false, command('v'), "paste:"},
    {Kind::select_all, "Select &All", false, command('a'), "selectAll:"},
    {Kind::undo, "Undo", false, command('z'), "undo:"},
    {Kind::redo, "Redo", false, shift_command('z'), "redo:"},
    {Kind::minimize, "&Minimize", false, command('m'), "performMiniaturize:"},
    {Kind::maximize, "Zoom", false, std::nullopt, "performZoom:"},
    {Kind::full_screen, "Toggle Full Screen", false, control_command('f'), "toggleFullScreen:"},
    {Kind::hide, "Hide ", true, command('h'), "hide:"},
    {Kind::hide_others, "Hide Others", false, option_command('h'), "hideOtherApplications:"},
    {Kind::show_all, "Show All", false, std::nullopt, "unhideAllApplications:"},
    {Kind::close_window, "C&lose Window", false, command('w'), "performClose:"},
    {Kind::quit, "Quit ", true, command('q'), "terminate:"},
    {Kind::about, "About ", true, std::nullopt, about_panel_action},
    {Kind::services, "Services", false, std::nullopt, ""},
    {Kind::bring_all_to_front, "Bring All to Front", false, std::nullopt, "arrangeInFront:"},
}};

constexpr bool table_follows_enumeration() {
    for (std::size_t i = 0; i < standard_items.size(); ++i) {
        if (static_cast<std::size_t>(standard_items[i].kind) != i) return false;
    }
    return true;
}
static_assert(table_follows_enumeration());

// The length of the UTF-8 character at the start of `text` when it is white
// space, otherwise 0 (also for invalid bytes, which are never trimmed).
std::size_t leading_space_length(std::string_view text) {
    if (text.empty()) return 0;
    const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) {
        return 0;
    }
    return static_cast<std::size_t>(g_utf8_next_char(text.data()) - text.data());
}

std::size_t trailing_space_length(std::string_view text) {
    // The last character starts at the last byte that is not a continuation byte.
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return 0;
    const auto last = text.substr(start - 1);
    return leading_space_length(last) == last.size() ? last.size() : 0;
}

std::string_view trim_white_space(std::string_view text) {
    while (const auto n = leading_space_length(text)) text.remove_prefix(n);
    while (const auto n = trailing_space_length(text)) text.remove_suffix(n);
    return text;
}

}  // namespace

std::string gtk_accelerator(const Shortcut& shortcut) {
    std::string accelerator;
    if (shortcut.super) accelerator += "<Super>";
    if (shortcut.alt) accelerator += "<Alt>";
    if (shortcut.shift) accelerator += "<Shift>";
    if (shortcut.primary) accelerator += "<Primary>";
    accelerator += shortcut.key;
    return accelerator;
}

std::string describe_shortcut(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.super) text += "Control-";
    if (shortcut.alt) text += "Option-";
    if (shortcut.shift) text += "Shift-";
    if (shortcut.primary) text += "Command-";
    text += g_ascii_toupper(shortcut.key);
    return text;
}

std::span<const StandardItemInfo> standard_item_table() {
    return standard_items;
}

const StandardItemInfo& standard_item_info(StandardItemKind kind) {
    return standard_items[static_cast<std::size_t>(kind)];
}

std::string strip_mnemonics(std::string_view label) {
    std::string shown;
    shown.reserve(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '&') {
            shown.push_back(label[i]);
        } else if (i + 1 < label.size() && label[i + 1] == '&') {
            shown.push_back('&');
            ++i;
        }
    }
    return shown;
}

std::string label_with_app_name(std::string_view prefix, std::string_view app_name) {
    const std::string joined = std::string(prefix) + std::string(app_name);
    return std::string(trim_white_space(joined));
}

const Submenu* Menu::find_submenu(std::string_view submenu_id) const {
    for (const auto& submenu : submenus) {
        if (submenu.id == submenu_id) return &submenu;
    }
    return nullptr;
}

std::string new_menu_id() {
    static std::atomic<unsigned long long> next{1};
    return "menu-" + std::to_string(next.fetch_add(1, std::memory_order_relaxed));
}

MenuItem make_standard_item(StandardItemKind kind, std::string_view app_name,
                            std::optional<std::string_view> label) {
    const StandardItemInfo& info = standard_item_info(kind);
    MenuItem item;
    item.id = new_menu_id();
    item.kind = kind;
    if (label) {
        item.label = strip_mnemonics(*label);
    } else if (info.label_names_app) {
        item.label = strip_mnemonics(label_with_app_name(info.default_label, app_name));
    } else {
        item.label = strip_mnemonics(info.default_label);
    }
    item.shortcut = info.default_shortcut;
    item.action = std::string(info.action);
    return item;
}

}  // namespace larkspan::platform
