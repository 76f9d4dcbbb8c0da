#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/port.hpp"

namespace larkspan::platform::gtk {

// Logical points of the toolkit times `scale`, rounded.
PhysicalPosition physical_position(double x, double y, double scale);
PhysicalSize physical_size(double width, double height, double scale);

// A monitor in physical pixels: its geometry and work area times its scale factor.
Monitor describe_monitor(GdkMonitor* monitor);

// Every monitor of the display, the primary one marked.
std::vector<Monitor> display_monitors(GdkDisplay* display);

// The pointer on the display in physical pixels; none on Wayland, which
// tells a client only where the pointer is over its own surfaces.
std::optional<PhysicalPosition> pointer_position(GdkDisplay* display);

bool is_wayland(GdkDisplay* display);

}  // namespace larkspan::platform::gtk
