#include "platform/gtk/menu_bar.hpp"

#include <memory>
#include <string>

#include "platform/glib_ptr.hpp"

#include "webview/key_routing.hpp"

namespace larkspan::platform::gtk {

namespace {

struct ItemAction {
    MenuActivation on_activate;
    std::string action;
};

GtkWidget* build_item(const platform::MenuItem& item, GtkAccelGroup* accelerators,
                      const MenuActivation& on_activate) {
    if (item.is_separator()) return gtk_separator_menu_item_new();
    GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.kind == platform::StandardItemKind::services) {
        // The system fills the Services menu on macOS; here it stays empty.
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), gtk_menu_new());
        gtk_widget_set_sensitive(widget, FALSE);
        return widget;
    }
    // An item that does nothing on Linux takes no key from the page.
    if (item.shortcut && webview::binds_shortcut(item.action)) {
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(platform::gtk_accelerator(*item.shortcut).c_str(), &key, &modifiers);
        if (key != 0) {
            gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers,
                                       GTK_ACCEL_VISIBLE);
        }
    }
    if (!item.action.empty()) {
        connect_for_lifetime(
            widget, "activate",
            +[](GtkMenuItem*, ItemAction* data) { data->on_activate(data->action); },
            std::make_unique<ItemAction>(ItemAction{on_activate, item.action}));
    }
    return widget;
}

}  // namespace

GtkWidget* build_menu_bar(const platform::Menu& menu, GtkAccelGroup* accelerators,
                          const MenuActivation& on_activate) {
    GtkWidget* bar = gtk_menu_bar_new();
    for (const platform::Submenu& submenu : menu.submenus) {
        GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
        gtk_widget_set_sensitive(title, submenu.enabled);
        GtkWidget* items = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
        for (const platform::MenuItem& item : submenu.items) {
            gtk_menu_shell_append(GTK_MENU_SHELL(items),
                                  build_item(item, accelerators, on_activate));
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    return bar;
}

}  // namespace larkspan::platform::gtk
