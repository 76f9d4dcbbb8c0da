#pragma once

#include <gtk/gtk.h>

#include <utility>
#include <vector>

#include "platform/menu.hpp"
#include "platform/port.hpp"

namespace larkspan::platform::gtk {

// A menu accelerator: key value and modifiers as gtk_accelerator_parse gives them.
using AcceleratorKey = std::pair<guint, GdkModifierType>;

// Draws the menu as a GtkMenuBar; shortcuts go into `accelerators`, and an
// activated item reports itself through `on_activate`.
GtkWidget* build_menu_bar(const platform::Menu& menu, GtkAccelGroup* accelerators,
                          const MenuActivation& on_activate);

// Draws `items` into the menu shell `menu` (a GtkMenu), nested submenus included.
void fill_menu(GtkWidget* menu, const std::vector<platform::MenuItem>& items,
               GtkAccelGroup* accelerators, const MenuActivation& on_activate);

// The shortcuts of `menu` that the focused web view sees first, as keys.
std::vector<AcceleratorKey> page_first_keys(const platform::Menu& menu);

}  // namespace larkspan::platform::gtk
