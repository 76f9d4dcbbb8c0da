/*
 * Exercises the menu model's text helpers and its table of standard items: mnemonic stripping,
 * labels that append the application name, shortcut spelling for GTK and for the macOS-style
 * description, and the accelerator parser that turns page text into a Shortcut. The standard item
 * table drives make_standard_item. The tests first check the table row by row, then check that
 * built items take their shortcut and action from it while only the label is adjusted.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/menu.hpp"

namespace larkspan::shell {
namespace {

using Kind = StandardItemKind;

// A single "&" is dropped and "&&" yields one literal "&", read left to right. So "&&&x" is "&&"
// then "&x", giving "&x", and a trailing lone "&" vanishes. Multi-byte UTF-8 text around a marker
// is left intact.
TEST(MenuLabels, MnemonicMarkersAreRemoved) {
    const struct {
        std::string_view label, shown;
    } cases[] = {
        {"C&lose Window", "Close Window"},
        {"Cu&t", "Cut"},
        {"Select &All", "Select All"},
        {"&Copy", "Copy"},
        {"Save && Quit", "Save & Quit"},
        {"&&&x", "&x"},
        {"&&&&", "&&"},
        {"&", ""},
        {"tail&", "tail"},
        {"Прав&ка", "Правка"},
        {"No markers", "No markers"},
    };
    for (const auto& [label, shown] : cases) {
        EXPECT_EQ(strip_mnemonics(label), shown) << label;
    }
}

// The prefix and the name are joined and the result is trimmed at both ends. Inner runs of spaces
// survive ("Quit   Two  Words" keeps three), and a blank name leaves "Hide" with no trailing
// space. A trailing U+3000 counts as whitespace and is trimmed, while the no-break space after the
// prefix is kept. Bytes that are not valid UTF-8 pass through unchanged.
TEST(MenuLabels, ApplicationNameIsAppendedAndTrimmed) {
    const struct {
        std::string_view prefix, name, label;
    } cases[] = {
        {"Hide ", "Larkspan", "Hide Larkspan"},
        {"Hide ", "", "Hide"},
        {"Quit ", "  Two  Words \t\n", "Quit   Two  Words"},
        {"About ", "\u00A0Name\u3000", "About \u00A0Name"},
        {" About ", "x", "About x"},
        {"", " \t ", ""},
        {"Hide ", "\xFF", "Hide \xFF"},
        {"Hide ", "\x80 ", "Hide \x80"},
    };
    for (const auto& [prefix, name, label] : cases) {
        EXPECT_EQ(label_with_app_name(prefix, name), label) << prefix << "|" << name;
    }
}

// Both spellings list modifiers in one fixed order, whatever the combination: Super, Alt, Shift,
// Primary for GTK, and Control, Option, Shift, Command in the description, where the key is
// upper-cased. The super flag is described as Control.
TEST(MenuShortcuts, MapToGtkAcceleratorsAndMacSpelling) {
    const struct {
        Shortcut shortcut;
        std::string_view accelerator, mac;
    } cases[] = {
        {{.primary = true, .key = 'c'}, "<Primary>c", "Command-C"},
        {{.shift = true, .primary = true, .key = 'z'}, "<Shift><Primary>z", "Shift-Command-Z"},
        {{.alt = true, .primary = true, .key = 'h'}, "<Alt><Primary>h", "Option-Command-H"},
        {{.super = true, .primary = true, .key = 'f'}, "<Super><Primary>f", "Control-Command-F"},
        {{.super = true, .alt = true, .shift = true, .primary = true, .key = 'k'},
         "<Super><Alt><Shift><Primary>k",
         "Control-Option-Shift-Command-K"},
    };
    for (const auto& [shortcut, accelerator, mac] : cases) {
        EXPECT_EQ(gtk_accelerator(shortcut), accelerator);
        EXPECT_EQ(describe_shortcut(shortcut), mac);
    }
}

// The table is compared in order, so a new kind must be added to this list at the same position.
// standard_item_info must return a reference to the very row in the table. Default labels keep
// their "&" markers, and the three app-named labels end in a space that label_with_app_name fills.
TEST(MenuStandardItems, TableGivesEveryKindItsLabelShortcutAndAction) {
    const struct {
        Kind kind;
        std::string_view label, shortcut, action;
    } expected[] = {
        {Kind::separator, "", "", ""},
        {Kind::copy, "&Copy", "Command-C", "copy:"},
        {Kind::cut, "Cu&t", "Command-X", "cut:"},
        {Kind::paste, "&Paste", "Command-V", "paste:"},
        {Kind::select_all, "Select &All", "Command-A", "selectAll:"},
        {Kind::undo, "Undo", "Command-Z", "undo:"},
        {Kind::redo, "Redo", "Shift-Command-Z", "redo:"},
        {Kind::minimize, "&Minimize", "Command-M", "performMiniaturize:"},
        {Kind::maximize, "Zoom", "", "performZoom:"},
        {Kind::full_screen, "Toggle Full Screen", "Control-Command-F", "toggleFullScreen:"},
        {Kind::hide, "Hide ", "Command-H", "hide:"},
        {Kind::hide_others, "Hide Others", "Option-Command-H", "hideOtherApplications:"},
        {Kind::show_all, "Show All", "", "unhideAllApplications:"},
        {Kind::close_window, "C&lose Window", "Command-W", "performClose:"},
        {Kind::quit, "Quit ", "Command-Q", "terminate:"},
        {Kind::about, "About ", "", about_panel_action},
        {Kind::services, "Services", "", ""},
        {Kind::bring_all_to_front, "Bring All to Front", "", "arrangeInFront:"},
    };
    const auto table = standard_item_table();
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        const auto& want = expected[i];
        EXPECT_EQ(row.kind, want.kind) << i;
        EXPECT_EQ(&standard_item_info(want.kind), &row) << i;
        EXPECT_EQ(row.default_label, want.label) << i;
        EXPECT_EQ(row.default_shortcut ? describe_shortcut(*row.default_shortcut) : "",
                  want.shortcut)
            << i;
        EXPECT_EQ(row.action, want.action) << i;
        EXPECT_EQ(row.label_names_app,
                  want.kind == Kind::hide || want.kind == Kind::quit || want.kind == Kind::about)
            << i;
    }
}

// Built labels lose their mnemonics, including any "&" inside the application name ("R&D" gives
// "About RD"). A caller's label replaces the default and ignores the application name, yet the
// shortcut and action still come from the table. Each built item is enabled, carries no about
// metadata and gets a new id.
TEST(MenuStandardItems, BuiltItemsShowCleanLabelsAndGetUniqueIds) {
    const struct {
        Kind kind;
        std::string_view app_name;
        std::optional<std::string_view> label;
        std::string_view shown;
    } cases[] = {
        {Kind::close_window, "App", std::nullopt, "Close Window"},
        {Kind::select_all, "App", std::nullopt, "Select All"},
        {Kind::hide, "My App", std::nullopt, "Hide My App"},
        {Kind::quit, "", std::nullopt, "Quit"},
        {Kind::about, "R&D", std::nullopt, "About RD"},
        {Kind::copy, "App", "Co&py It", "Copy It"},
        {Kind::quit, "App", "Leave", "Leave"},
    };
    std::set<std::string> ids;
    for (const auto& [kind, app_name, label, shown] : cases) {
        const MenuItem item = make_standard_item(kind, app_name, label);
        EXPECT_EQ(item.label, shown);
        EXPECT_EQ(item.kind, kind);
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(item.shortcut, standard_item_info(kind).default_shortcut);
        EXPECT_EQ(item.action, standard_item_info(kind).action);
        EXPECT_FALSE(item.about);
        EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    }
}

// Ctrl, Control and CmdOrCtrl map to Primary; Super, Command and Meta map to Super; Option maps to
// Alt. Letters are lower-cased, and named keys take their GTK spelling ("PageDown" becomes
// "Page_Down", "=" becomes "equal"). A "+" that ends the text is the plus key, so "Ctrl++" and a
// lone "+" both parse.
TEST(MenuAccelerators, PageTextBecomesAShortcut) {
    const struct {
        std::string_view text, accelerator;
    } cases[] = {
        {"CmdOrCtrl+Shift+K", "<Shift><Primary>k"},
        {"ctrl+o", "<Primary>o"},
        {"Control+Alt+Delete", "<Alt><Primary>Delete"},
        {"Super+Space", "<Super>space"},
        {"Command+Option+i", "<Super><Alt>i"},
        {"Alt+F4", "<Alt>F4"},
        {"F11", "F11"},
        {"Shift+F24", "<Shift>F24"},
        {"Ctrl+=", "<Primary>equal"},
        {"Ctrl+-", "<Primary>minus"},
        {"Ctrl++", "<Primary>plus"},
        {"Ctrl+Plus", "<Primary>plus"},
        {"Ctrl+1", "<Primary>1"},
        {"Ctrl+PageDown", "<Primary>Page_Down"},
        {"Meta+ArrowUp", "<Super>Up"},
        {"Ctrl+\\", "<Primary>backslash"},
        {"Enter", "Return"},
        {"+", "plus"},
    };
    for (const auto& [text, accelerator] : cases) {
        auto shortcut = platform::parse_accelerator(text);
        // The parser's message is printed, so a failing case shows why it was refused.
        ASSERT_TRUE(shortcut) << text << ": " << shortcut.error().message;
        EXPECT_EQ(gtk_accelerator(*shortcut), accelerator) << text;
    }
}

// A "+" followed by more text, as in "Ctrl++K", leaves an empty part, and so does a trailing "+"
// after a modifier. Function keys stop at F24. Unknown tokens, including non-ASCII ones, are
// quoted back in the message.
TEST(MenuAccelerators, BadTextIsRefusedWithTheReason) {
    const struct {
        std::string_view text, message;
    } cases[] = {
        {"", "an accelerator needs a key"},
        {"Ctrl+Shift", "accelerator \"Ctrl+Shift\" names no key"},
        {"Ctrl+K+J", "accelerator \"Ctrl+K+J\" has more than one key"},
        {"Ctrl++K", "accelerator \"Ctrl++K\" has an empty part"},
        {"Ctrl+", "accelerator \"Ctrl+\" has an empty part"},
        {"Hyper+K", "accelerator \"Hyper+K\": unknown key or modifier \"Hyper\""},
        {"Ctrl+F25", "accelerator \"Ctrl+F25\": unknown key or modifier \"F25\""},
        {"Ctrl+\xC3\xA9", "accelerator \"Ctrl+\xC3\xA9\": unknown key or modifier \"\xC3\xA9\""},
    };
    for (const auto& [text, message] : cases) {
        auto shortcut = platform::parse_accelerator(text);
        ASSERT_FALSE(shortcut) << text;
        EXPECT_EQ(shortcut.error().message, message) << text;
    }
}

}  // namespace
}  // namespace larkspan::shell
