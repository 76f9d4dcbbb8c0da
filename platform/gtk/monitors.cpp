/*
 * Converts GDK monitor and pointer coordinates, which are in logical units, into physical pixels
 * by multiplying them by the scale factor of the monitor concerned. display_monitors describes
 * each monitor through describe_monitor and marks the primary one. pointer_position looks up the
 * monitor under the pointer to pick its scale.
 */
#include "platform/gtk/monitors.hpp"

#include <gdk/gdkwayland.h>

#include <algorithm>
#include <cmath>

namespace larkspan::platform::gtk {

PhysicalPosition physical_position(double x, double y, double scale) {
    // Rounded to the nearest integer with halves away from zero: 100.5 at scale 1 gives 101, and
    // coordinates left of or above the origin stay negative.
    return {std::llround(x * scale), std::llround(y * scale)};
}

PhysicalSize physical_size(double width, double height, double scale) {
    const auto to_pixels = [scale](double v) {
        // Negative lengths clamp to 0 before the unsigned cast; 1280 at scale 2 gives 2560.
        return static_cast<std::uint64_t>(std::llround(std::max(0.0, v * scale)));
    };
    return {to_pixels(width), to_pixels(height)};
}

bool is_wayland(GdkDisplay* display) {
    return display != nullptr && GDK_IS_WAYLAND_DISPLAY(display);
}

Monitor describe_monitor(GdkMonitor* monitor) {
    Monitor out;
    if (const char* model = gdk_monitor_get_model(monitor)) out.name = model;
    const double scale = gdk_monitor_get_scale_factor(monitor);
    out.scale_factor = scale;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    out.position = physical_position(area.x, area.y, scale);
    out.size = physical_size(area.width, area.height, scale);
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    out.work_position = physical_position(work.x, work.y, scale);
    out.work_size = physical_size(work.width, work.height, scale);
    out.primary = gdk_monitor_is_primary(monitor);
    return out;
}

std::vector<Monitor> display_monitors(GdkDisplay* display) {
    std::vector<Monitor> out;
    if (display == nullptr) return out;
    // An X server without a primary output: GDK then names one itself.
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
            out.push_back(describe_monitor(monitor));
            // A monitor counts as primary when GDK reports it so, and also when it is the one
            // gdk_display_get_primary_monitor returned.
            out.back().primary = out.back().primary || monitor == primary;
        }
    }
    return out;
}

std::optional<PhysicalPosition> pointer_position(GdkDisplay* display) {
    if (display == nullptr || is_wayland(display)) return std::nullopt;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // Without a monitor at that point, the scale falls back to 1 and the logical position is
    // returned unchanged.
    const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
    return physical_position(x, y, scale);
}

}  // namespace larkspan::platform::gtk
