/*
 * Builds GTK 3 menu widgets from the platform menu model and wires up their shortcuts and
 * activation. build_menu_bar makes one titled item per submenu and hands its items to fill_menu,
 * which calls build_item for each item. build_item recurses back into fill_menu for nested
 * submenus, so every level shares the same accelerator group and activation callback. Each
 * actionable item keeps a copy of itself, without children or icon, in an ItemAction and reports
 * that copy with its current check state when activated. page_first_keys converts the shortcuts
 * the web view sees first into GDK key values.
 */
#include "platform/gtk/menu_bar.hpp"

#include <memory>
#include <string>

#include "platform/glib_ptr.hpp"
#include "platform/gtk/image_decode.hpp"

#include "webview/key_routing.hpp"

namespace larkspan::platform::gtk {

namespace {

// Handed to connect_for_lifetime along with the activate handler; it holds its own copy of the
// callback, and the handler reads both fields on each activation.
struct ItemAction {
    MenuActivation on_activate;
    // The item without its children.
    platform::MenuItem item;
};

// A menu item showing an image before its label (GtkImageMenuItem is gone
// from current GTK 3 practice).
GtkWidget* icon_item(const platform::MenuItem& item) {
    GtkWidget* widget = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    // When the icon's pixel count does not match its size, no pixbuf results and the item shows
    // only its label.
    if (auto pixbuf = pixbuf_from_icon(*item.icon)) {
        // Menu icons are drawn at 16 x 16 whatever their size.
        GObjectPtr<GdkPixbuf> scaled = GObjectPtr<GdkPixbuf>::adopt(
            gdk_pixbuf_scale_simple(pixbuf.get(), 16, 16, GDK_INTERP_BILINEAR));
        gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(scaled.get()), FALSE, FALSE, 0);
    }
    GtkWidget* label = gtk_accel_label_new(item.label.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    // Ties the label to the item, so a shortcut added later with GTK_ACCEL_VISIBLE is drawn beside
    // the text.
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), widget);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(widget), box);
    return widget;
}

GtkWidget* new_item_widget(const platform::MenuItem& item) {
    // Checkable is tested first, so a checkable item with an icon is drawn without the icon.
    if (item.checkable) {
        GtkWidget* widget = gtk_check_menu_item_new_with_label(item.label.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
        return widget;
    }
    if (item.icon) return icon_item(item);
    return gtk_menu_item_new_with_label(item.label.c_str());
}

GtkWidget* build_item(const platform::MenuItem& item, GtkAccelGroup* accelerators,
                      const MenuActivation& on_activate) {
    // Separators are returned before any sensitivity, shortcut or handler is set.
    if (item.is_separator()) return gtk_separator_menu_item_new();
    GtkWidget* widget = new_item_widget(item);
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.is_submenu) {
        GtkWidget* items = gtk_menu_new();
        // Every nested menu joins the same accelerator group, so shortcuts of items at any depth
        // work from the window.
        gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
        fill_menu(items, item.children, accelerators, on_activate);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), items);
        // A submenu title gets no shortcut and no activate handler of its own.
        return widget;
    }
    if (!item.custom && item.kind == platform::StandardItemKind::services) {
        // The system fills the Services menu on macOS; here it stays empty.
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), gtk_menu_new());
        gtk_widget_set_sensitive(widget, FALSE);
        return widget;
    }
    // An item that does nothing on Linux takes no key from the page.
    if (item.shortcut && (item.custom || webview::binds_shortcut(item.action))) {
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(platform::gtk_accelerator(*item.shortcut).c_str(), &key, &modifiers);
        // A shortcut string that gtk_accelerator_parse cannot read leaves key at 0, and the item
        // simply gets no accelerator.
        if (key != 0) {
            gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers,
                                       GTK_ACCEL_VISIBLE);
        }
    }
    // An item that is neither custom nor has an action has nothing to report and gets no handler.
    if (item.custom || !item.action.empty()) {
        platform::MenuItem reported = item;
        reported.children.clear();
        // The copy drops children and icon, so activation reports only the item itself.
        reported.icon.reset();
        // A check item toggles itself before "activate" reaches this handler.
        connect_for_lifetime(
            widget, "activate",
            +[](GtkMenuItem* activated, ItemAction* data) {
                platform::MenuItem reported = data->item;
                // Reads the state after GTK has toggled it, so clicking an unchecked item reports
                // checked as true.
                if (GTK_IS_CHECK_MENU_ITEM(activated)) {
                    reported.checked =
                        gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(activated));
                }
                data->on_activate(reported);
            },
            std::make_unique<ItemAction>(ItemAction{on_activate, std::move(reported)}));
    }
    return widget;
}

}  // namespace

void fill_menu(GtkWidget* menu, const std::vector<platform::MenuItem>& items,
               GtkAccelGroup* accelerators, const MenuActivation& on_activate) {
    for (const platform::MenuItem& item : items) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(item, accelerators, on_activate));
    }
}

GtkWidget* build_menu_bar(const platform::Menu& menu, GtkAccelGroup* accelerators,
                          const MenuActivation& on_activate) {
    GtkWidget* bar = gtk_menu_bar_new();
    for (const platform::Submenu& submenu : menu.submenus) {
        GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
        gtk_widget_set_sensitive(title, submenu.enabled);
        GtkWidget* items = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
        fill_menu(items, submenu.items, accelerators, on_activate);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    return bar;
}

std::vector<AcceleratorKey> page_first_keys(const platform::Menu& menu) {
    std::vector<AcceleratorKey> keys;
    for (const auto& shortcut : webview::page_first_shortcuts(menu)) {
        guint keyval = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(platform::gtk_accelerator(shortcut).c_str(), &keyval, &modifiers);
        // Unparsable shortcuts are skipped here as well, by the same test build_item uses.
        if (keyval != 0) keys.emplace_back(keyval, modifiers);
    }
    return keys;
}

}  // namespace larkspan::platform::gtk
