#pragma once

#include <gtk/gtk.h>

#include "platform/menu.hpp"
#include "platform/port.hpp"

namespace larkspan::platform::gtk {

// Draws the menu as a GtkMenuBar; shortcuts go into `accelerators`, and an
// activated item reports its action through `on_activate`.
GtkWidget* build_menu_bar(const platform::Menu& menu, GtkAccelGroup* accelerators,
                          const MenuActivation& on_activate);

}  // namespace larkspan::platform::gtk
