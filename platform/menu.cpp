/*
 * Holds the table of standard menu items, one row per kind, in the enumeration's order, which a
 * static_assert checks at compile time. Shortcuts move between three forms: a page's
 * "Ctrl+Shift+K" text is parsed into a Shortcut, and a Shortcut is rendered as a GTK accelerator
 * or as macOS display text. make_standard_item joins the table with the label helpers: it strips
 * mnemonics, fills in the application name and trims white space. Item ids come from a
 * process-wide counter.
 */
#include "platform/menu.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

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
// The macOS Control key is stored in `super`, so this sets `super` together with `primary`.
constexpr Shortcut control_command(char key) {
    return {.super = true, .primary = true, .key = key};
}

// Each row's position must equal its kind's value, because standard_item_info indexes by it. The
// rows that name the application ("Hide ", "Quit ", "About ") keep a trailing space so the name
// can follow.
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
// A reordered row or a missing row breaks the build instead of making standard_item_info return
// the wrong row.
static_assert(table_follows_enumeration());

// The length of the UTF-8 character at the start of `text` when it is white
// space, otherwise 0 (also for invalid bytes, which are never trimmed).
std::size_t leading_space_length(std::string_view text) {
    if (text.empty()) return 0;
    // g_utf8_get_char_validated returns (gunichar)-1 for an invalid sequence and (gunichar)-2 for
    // one cut short by the end of the view. Neither of these is trimmed.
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
    // The view starts at the lead byte. If the character decodes to fewer bytes than this view
    // holds, the trailing bytes are stray and nothing is trimmed. For "Hide ", the last view is "
    // ", its length 1 matches, so 1 byte is removed.
    const auto last = text.substr(start - 1);
    return leading_space_length(last) == last.size() ? last.size() : 0;
}

// Both loops repeat until nothing more matches, so runs of spaces, including multi-byte ones, go
// too.
std::string_view trim_white_space(std::string_view text) {
    while (const auto n = leading_space_length(text)) text.remove_prefix(n);
    while (const auto n = trailing_space_length(text)) text.remove_suffix(n);
    return text;
}

}  // namespace

// The modifiers come before the key, and `named_key` takes precedence over `key`. For example,
// shift and primary with key 'z' give "<Shift><Primary>z".
std::string gtk_accelerator(const Shortcut& shortcut) {
    std::string accelerator;
    if (shortcut.super) accelerator += "<Super>";
    if (shortcut.alt) accelerator += "<Alt>";
    if (shortcut.shift) accelerator += "<Shift>";
    if (shortcut.primary) accelerator += "<Primary>";
    if (shortcut.named_key.empty()) {
        accelerator += shortcut.key;
    } else {
        accelerator += shortcut.named_key;
    }
    return accelerator;
}

std::string describe_shortcut(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.super) text += "Control-";
    if (shortcut.alt) text += "Option-";
    if (shortcut.shift) text += "Shift-";
    if (shortcut.primary) text += "Command-";
    if (shortcut.named_key.empty()) {
        // A plain key is upper-cased for display ('z' becomes "Z"), while a named key keeps its
        // GTK spelling ("Page_Up").
        text += g_ascii_toupper(shortcut.key);
    } else {
        text += shortcut.named_key;
    }
    return text;
}

namespace {

// Page key names (lower case) and their GTK names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 57> named_keys = {{
    {"f1", "F1"},
    {"f2", "F2"},
    {"f3", "F3"},
    {"f4", "F4"},
    {"f5", "F5"},
    {"f6", "F6"},
    {"f7", "F7"},
    {"f8", "F8"},
    {"f9", "F9"},
    {"f10", "F10"},
    {"f11", "F11"},
    {"f12", "F12"},
    {"f13", "F13"},
    {"f14", "F14"},
    {"f15", "F15"},
    {"f16", "F16"},
    {"f17", "F17"},
    {"f18", "F18"},
    {"f19", "F19"},
    {"f20", "F20"},
    {"f21", "F21"},
    {"f22", "F22"},
    {"f23", "F23"},
    {"f24", "F24"},
    {"space", "space"},
    {"tab", "Tab"},
    {"enter", "Return"},
    {"return", "Return"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"delete", "Delete"},
    {"backspace", "BackSpace"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"plus", "plus"},
    {"-", "minus"},
    {"=", "equal"},
    {",", "comma"},
    {".", "period"},
    {"/", "slash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"\\", "backslash"},
    {"`", "grave"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
}};

}  // namespace

// Splits the text on "+" and reads each part in lower case. Any part after the key, a modifier
// included, fails, so "K+Ctrl" is rejected. For example, "Ctrl++" reads "Ctrl" as primary; at
// start 5 the next "+" sits at 5 and is the last byte, so the part is "+", which becomes the named
// key "plus".
Result<Shortcut> parse_accelerator(std::string_view text) {
    if (text.empty()) return fail("an accelerator needs a key");
    Shortcut shortcut;
    bool have_key = false;
    std::size_t start = 0;
    // The `<=` lets a trailing "+" produce an empty final part. "Ctrl+" therefore fails as having
    // an empty part instead of ending quietly.
    while (start <= text.size()) {
        std::size_t end = text.find('+', start);
        // "Ctrl++" names the plus key: a "+" right after a separator is the key.
        if (end == start && end + 1 == text.size()) end = text.size();
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        if (word.empty()) {
            return fail(fmt::format("accelerator \"{}\" has an empty part", text));
        }
        if (have_key) {
            return fail(fmt::format("accelerator \"{}\" has more than one key", text));
        }
        std::string lower(word);
        for (char& c : lower) c = g_ascii_tolower(c);
        const bool last = end == text.size();
        if (lower == "ctrl" || lower == "control" || lower == "cmdorctrl" ||
            lower == "commandorcontrol") {
            shortcut.primary = true;
        } else if (lower == "cmd" || lower == "command" || lower == "super" || lower == "meta") {
            shortcut.super = true;
        } else if (lower == "alt" || lower == "option") {
            shortcut.alt = true;
        } else if (lower == "shift") {
            shortcut.shift = true;
        } else if (lower.size() == 1 && g_ascii_isalnum(lower[0])) {
            shortcut.key = lower[0];
            have_key = true;
        } else if (lower == "+" && last) {
            shortcut.named_key = "plus";
            have_key = true;
        } else {
            const auto* found = std::find_if(named_keys.begin(), named_keys.end(),
                                             [&](const auto& row) { return row.first == lower; });
            if (found == named_keys.end()) {
                return fail(
                    fmt::format("accelerator \"{}\": unknown key or modifier \"{}\"", text, word));
            }
            shortcut.named_key = found->second;
            have_key = true;
        }
        if (last) break;
        start = end + 1;
    }
    // Text made only of modifiers, such as "Ctrl+Shift", ends up here.
    if (!have_key) return fail(fmt::format("accelerator \"{}\" names no key", text));
    return shortcut;
}

std::span<const StandardItemInfo> standard_item_table() {
    return standard_items;
}

const StandardItemInfo& standard_item_info(StandardItemKind kind) {
    // This index is correct only because of the static_assert on the table's order.
    return standard_items[static_cast<std::size_t>(kind)];
}

// For example, "Cu&t" becomes "Cut", "A&&B" becomes "A&B", and a lone "&" at the end is dropped.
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

// For example, "About " with "Notes" gives "About Notes". With an empty name it gives "About".
std::string label_with_app_name(std::string_view prefix, std::string_view app_name) {
    const std::string joined = std::string(prefix) + std::string(app_name);
    return std::string(trim_white_space(joined));
}

const Submenu* Menu::find_submenu(std::string_view submenu_id) const {
    for (const auto& submenu : submenus) {
        // The first submenu with a matching id wins. The pointer refers into `submenus` and stays
        // valid only while that vector is unchanged.
        if (submenu.id == submenu_id) return &submenu;
    }
    return nullptr;
}

std::string new_menu_id() {
    // Relaxed ordering is enough because only uniqueness is needed. Ids run "menu-1", "menu-2",
    // and so on.
    static std::atomic<unsigned long long> next{1};
    return "menu-" + std::to_string(next.fetch_add(1, std::memory_order_relaxed));
}

MenuItem make_standard_item(StandardItemKind kind, std::string_view app_name,
                            std::optional<std::string_view> label) {
    const StandardItemInfo& info = standard_item_info(kind);
    MenuItem item;
    item.id = new_menu_id();
    item.kind = kind;
    // A label passed in replaces the default and gets no application name, but its mnemonics are
    // still stripped.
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
