/*
 * Checks the menu that build_default_menu produces from package info, bundle settings and an
 * application name. The outline helper flattens the menu into text lines, so one comparison covers
 * titles, labels, shortcuts, actions and enabled state. The other tests look at ids, the labels
 * that carry the application name, and the about metadata held by the about item.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/default_menu.hpp"

namespace larkspan::shell {
namespace {

// Package info shared by every test. Its version renders as "0.1.0" in the about metadata, and its
// name becomes the first submenu's title.
config::PackageInfo larkspan_package() {
    return config::PackageInfo{.name = "Larkspan",
                               .version = config::SemanticVersion{0, 1, 0, {}, {}},
                               .authors = "Orvane",
                               .description = "",
                               .package_name = "larkspan-desktop"};
}

// One line per submenu and item: "Title" then "  label | shortcut | action".
std::vector<std::string> outline(const Menu& menu) {
    std::vector<std::string> lines;
    for (const auto& submenu : menu.submenus) {
        lines.push_back(submenu.title + (submenu.enabled ? "" : " (disabled)"));
        for (const auto& item : submenu.items) {
            if (item.is_separator()) {
                lines.push_back("  ---");
                continue;
            }
            // A missing shortcut leaves an empty middle field, so an item with neither shortcut
            // nor action reads "  Services |  | ". Disabled submenus and items get a " (disabled)"
            // suffix, which none of the expected lines carry.
            lines.push_back("  " + item.label + " | " +
                            (item.shortcut ? describe_shortcut(*item.shortcut) : "") + " | " +
                            item.action + (item.enabled ? "" : " (disabled)"));
        }
    }
    return lines;
}

TEST(MenuDefault, HasTheSixSubmenusWithTheirItemsInOrder) {
    // Empty bundle settings. The application name equals the package name here, so the first
    // submenu's title and its app-named labels coincide.
    const Menu menu = build_default_menu(larkspan_package(), {}, "Larkspan");
    // Labels show no mnemonic markers. File and Window both end in the same Close Window item, and
    // Help has a title but no items.
    const std::vector<std::string> expected = {
        "Larkspan",
        "  About Larkspan |  | orderFrontStandardAboutPanel:",
        "  ---",
        "  Services |  | ",
        "  ---",
        "  Hide Larkspan | Command-H | hide:",
        "  Hide Others | Option-Command-H | hideOtherApplications:",
        "  ---",
        "  Quit Larkspan | Command-Q | terminate:",
        "File",
        "  Close Window | Command-W | performClose:",
        "Edit",
        "  Undo | Command-Z | undo:",
        "  Redo | Shift-Command-Z | redo:",
        "  ---",
        "  Cut | Command-X | cut:",
        "  Copy | Command-C | copy:",
        "  Paste | Command-V | paste:",
        "  Select All | Command-A | selectAll:",
        "View",
        "  Toggle Full Screen | Control-Command-F | toggleFullScreen:",
        "Window",
        "  Minimize | Command-M | performMiniaturize:",
        "  Zoom |  | performZoom:",
        "  ---",
        "  Close Window | Command-W | performClose:",
        "Help",
    };
    EXPECT_EQ(outline(menu), expected);
}

TEST(MenuDefault, WindowAndHelpSubmenusHaveFixedIdsAndAllIdsAreUnique) {
    const Menu menu = build_default_menu(larkspan_package(), {}, "Larkspan");
    // Window and Help are the fifth and sixth submenus. find_submenu, given the exported id
    // constants, must return pointers to those very elements, not to copies.
    ASSERT_EQ(menu.submenus.size(), 6u);
    EXPECT_EQ(menu.submenus[4].id, "__kavra_window_menu__");
    EXPECT_EQ(menu.submenus[5].id, "__kavra_help_menu__");
    EXPECT_EQ(menu.find_submenu(window_menu_id), &menu.submenus[4]);
    EXPECT_EQ(menu.find_submenu(help_menu_id), &menu.submenus[5]);
    EXPECT_TRUE(menu.submenus[5].items.empty());

    // The menu's own id is put in the set first, so no submenu or item may reuse it; insert
    // reports false on a duplicate.
    std::set<std::string> ids = {menu.id};
    for (const auto& submenu : menu.submenus) {
        EXPECT_TRUE(ids.insert(submenu.id).second) << submenu.id;
        for (const auto& item : submenu.items) EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    }
    // A second build with identical inputs gets a different menu id, so ids are generated per
    // build rather than derived from the contents.
    EXPECT_NE(build_default_menu(larkspan_package(), {}, "Larkspan").id, menu.id);
}

TEST(MenuDefault, LabelsFollowTheReportedApplicationName) {
    const struct {
        std::string_view app_name;
        std::string_view about, hide, quit;
    } cases[] = {
        {"", "About", "Hide", "Quit"},
        {"Other Name", "About Other Name", "Hide Other Name", "Quit Other Name"},
        {" Padded ", "About  Padded", "Hide  Padded", "Quit  Padded"},
    };
    // Indices 0, 4 and 7 are About, Hide and Quit in the first submenu, with separators at 1, 3
    // and 6. An empty name leaves the bare verb with no trailing space. " Padded " keeps its
    // leading space, giving two spaces after the verb, and loses its trailing one. The title stays
    // the package name whatever application name is passed.
    for (const auto& [app_name, about, hide, quit] : cases) {
        const Menu menu = build_default_menu(larkspan_package(), {}, app_name);
        const auto& items = menu.submenus.front().items;
        EXPECT_EQ(menu.submenus.front().title, "Larkspan") << app_name;
        EXPECT_EQ(items[0].label, about);
        EXPECT_EQ(items[4].label, hide);
        EXPECT_EQ(items[7].label, quit);
    }
}

TEST(MenuDefault, AboutCarriesOnlyNameAndVersionUnlessTheBundleSaysMore) {
    const Menu menu = build_default_menu(larkspan_package(), {}, "Larkspan");
    const auto& about_item = menu.submenus.front().items.front();
    ASSERT_EQ(about_item.kind, StandardItemKind::about);
    ASSERT_TRUE(about_item.about);
    const AboutMetadata& about = *about_item.about;
    EXPECT_EQ(about.name, "Larkspan");
    EXPECT_EQ(about.version, "0.1.0");
    // With empty bundle settings every optional field stays unset, even though the package lists
    // authors.
    EXPECT_FALSE(about.short_version || about.authors || about.comments || about.copyright ||
                 about.license || about.website || about.website_label || about.credits ||
                 about.icon);

    config::BundleSettings bundle;
    bundle.copyright = "© 2026 Orvane";
    bundle.publisher = "Orvane";
    const AboutMetadata full = default_about_metadata(larkspan_package(), bundle);
    EXPECT_EQ(full.copyright, "© 2026 Orvane");
    EXPECT_EQ(full.authors, std::vector<std::string>{"Orvane"});

    // Only about-kind items may carry about metadata; every other item must have none.
    for (const auto& submenu : menu.submenus) {
        for (const auto& item : submenu.items) {
            EXPECT_EQ(item.about.has_value(), item.kind == StandardItemKind::about) << item.label;
        }
    }
}

}  // namespace
}  // namespace larkspan::shell
