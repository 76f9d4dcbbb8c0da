/*
 * Tests how menu shortcuts are split between the page and the shell: key_route maps an action
 * selector to page-first or shell-only, binds_shortcut says whether an action gets a key at all,
 * and page_first_shortcuts collects the keys of enabled page-first items from a menu, nested
 * submenus included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/default_menu.hpp"
#include "webview/key_routing.hpp"

namespace larkspan::shell {
namespace {

using webview::binds_shortcut;
using webview::key_route;
using webview::KeyRoute;
using webview::page_first_shortcuts;

TEST(KeyRouting, EditingKeysGoToThePageFirstAndTheShellKeepsItsOwn) {
    // Matching is exact and case-sensitive: only these editing actions and hide: go to the page
    // first, while "Undo:", "undo" without its colon, and the empty action stay with the shell.
    const std::vector<std::pair<std::string, KeyRoute>> cases = {
        {"undo:", KeyRoute::page_first},
        {"redo:", KeyRoute::page_first},
        {"cut:", KeyRoute::page_first},
        {"copy:", KeyRoute::page_first},
        {"paste:", KeyRoute::page_first},
        {"selectAll:", KeyRoute::page_first},
        {"hide:", KeyRoute::page_first},
        {"terminate:", KeyRoute::shell_only},
        {"performClose:", KeyRoute::shell_only},
        {"performMiniaturize:", KeyRoute::shell_only},
        {"toggleFullScreen:", KeyRoute::shell_only},
        {"performZoom:", KeyRoute::shell_only},
        {"orderFrontStandardAboutPanel:", KeyRoute::shell_only},
        {"", KeyRoute::shell_only},
        {"Undo:", KeyRoute::shell_only},
        {"undo", KeyRoute::shell_only},
    };
    for (const auto& [action, route] : cases) {
        EXPECT_EQ(key_route(action), route) << action;
    }
}

TEST(KeyRouting, ItemsThatDoNothingOnLinuxBindNoKey) {
    // Besides these actions, the empty action binds no key either.
    for (const char* action :
         {"hideOtherApplications:", "unhideAllApplications:", "arrangeInFront:", ""}) {
        EXPECT_FALSE(binds_shortcut(action)) << action;
    }
    for (const char* action : {"hide:", "terminate:", "undo:", "performClose:",
                               "performMiniaturize:", "toggleFullScreen:"}) {
        EXPECT_TRUE(binds_shortcut(action)) << action;
    }
}

TEST(KeyRouting, DefaultMenuHandsThePageExactlyTheEditingKeysAndHide) {
    // Designated initializers must follow the declaration order of the PackageInfo fields.
    const config::PackageInfo package{.name = "Larkspan",
                                      .version = config::SemanticVersion{0, 1, 0, {}, {}},
                                      .authors = "",
                                      .description = "",
                                      .package_name = "larkspan-desktop"};
    // The order follows the menu as built: Command-H comes first, then the editing keys, with redo
    // as Shift-Command-Z.
    const Menu menu = build_default_menu(package, {}, "Larkspan");
    std::vector<std::string> described;
    // describe_shortcut renders each key in the notation seen in the expected list, such as
    // Command-C.
    for (const Shortcut& shortcut : page_first_shortcuts(menu)) {
        described.push_back(describe_shortcut(shortcut));
    }
    const std::vector<std::string> expected = {"Command-H", "Command-Z", "Shift-Command-Z",
                                               "Command-X", "Command-C", "Command-V",
                                               "Command-A"};
    EXPECT_EQ(described, expected);
}

TEST(KeyRouting, ADisabledOrRepeatedItemAddsNoKey) {
    Menu menu;
    Submenu edit;
    edit.title = "Edit";
    MenuItem undo;
    undo.kind = StandardItemKind::undo;
    undo.action = "undo:";
    undo.shortcut = Shortcut{.primary = true, .key = 'z'};
    // The same undo item twice yields one shortcut and the disabled copy item yields none, so
    // exactly one entry, for 'z', is left.
    edit.items = {undo, undo};
    MenuItem disabled = undo;
    disabled.action = "copy:";
    disabled.shortcut = Shortcut{.primary = true, .key = 'c'};
    disabled.enabled = false;
    edit.items.push_back(disabled);
    menu.submenus.push_back(edit);
    const auto shortcuts = page_first_shortcuts(menu);
    ASSERT_EQ(shortcuts.size(), 1u);
    EXPECT_EQ(shortcuts[0].key, 'z');
}

TEST(KeyRouting, NestedEditingItemsGoToThePageFirstAndPageItemsDoNot) {
    MenuItem copy = make_standard_item(StandardItemKind::copy, "App");
    MenuItem custom;
    custom.custom = true;
    custom.label = "Run";
    custom.shortcut = Shortcut{.primary = true, .key = 'r'};
    MenuItem nested;
    nested.custom = true;
    nested.is_submenu = true;
    // The copy item inside a page submenu still goes to the page first, the page's own 'r' item
    // does not, and the disabled submenu hides the paste item inside it.
    nested.children = {copy, custom};
    MenuItem closed_submenu = nested;
    closed_submenu.enabled = false;
    closed_submenu.children = {make_standard_item(StandardItemKind::paste, "App")};
    Menu menu;
    menu.submenus.push_back(Submenu{"tools", "Tools", true, {nested, closed_submenu}});
    const auto shortcuts = page_first_shortcuts(menu);
    ASSERT_EQ(shortcuts.size(), 1u);
    EXPECT_EQ(describe_shortcut(shortcuts[0]), "Command-C");
    // A page item is no separator whatever its (unused) kind.
    EXPECT_FALSE(custom.is_separator());
}

}  // namespace
}  // namespace larkspan::shell
