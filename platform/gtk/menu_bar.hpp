#pragma once

#include <gtk/gtk.h>

#include "platform/port.hpp"
#include "shell/menu.hpp"

namespace larkspan::platform::gtk {

// Draws the menu as a GtkMenuBar; shortcuts go into `accelerators`, and an
// activated item reports its action through `on_activate`.
GtkWidget* build_menu_bar(const shell::Menu& menu, GtkAccelGroup* accelerators,
                          const MenuActivation& on_activate);

}  // namespace larkspan::platform::gtk
