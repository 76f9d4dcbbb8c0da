/*
 * Finds the window a window or webview command is about, and turns platform positions, sizes and
 * monitors into JSON objects for replies. The lookup helpers go through the shell and its
 * configured window list. The JSON helpers are pure, and monitor_json nests the position, size and
 * scale helpers.
 */
#include "extensions/window_target.hpp"

#include <cmath>

#include <boost/json/object.hpp>

#include "shell/command_table.hpp"
#include "shell/shell.hpp"

namespace larkspan::extensions {

Result<platform::Window*> target_window(shell::Shell& shell, const shell::Invocation& call,
                                        const std::optional<std::string>& label,
                                        std::string_view missing) {
    // An explicit label wins even when it names a window other than the caller; without one, the
    // calling window's own label is looked up.
    platform::Window* window = shell.window(label ? *label : call.window_label);
    if (window == nullptr) return fail(std::string(missing));
    return window;
}

std::vector<std::string> open_window_labels(shell::Shell& shell) {
    std::vector<std::string> labels;
    for (const auto& definition : shell.context().config.windows) {
        // Configured windows that are not open right now are skipped, so the list can be shorter
        // than the configuration.
        if (shell.window(definition.label) != nullptr) labels.push_back(definition.label);
    }
    return labels;
}

boost::json::value position_json(const platform::PhysicalPosition& position) {
    return boost::json::object{{"x", position.x}, {"y", position.y}};
}

boost::json::value size_json(const platform::PhysicalSize& size) {
    return boost::json::object{{"width", size.width}, {"height", size.height}};
}

boost::json::value scale_json(double scale) {
    // Example: 2.0 becomes the integer 2 and 1.25 stays a double. The 1e15 bound keeps the cast
    // inside int64 range, and NaN or infinity stay doubles.
    if (std::isfinite(scale) && scale == std::floor(scale) && std::abs(scale) < 1e15) {
        return static_cast<std::int64_t>(scale);
    }
    return scale;
}

boost::json::value monitor_json(const platform::Monitor& monitor) {
    boost::json::value name = nullptr;
    if (!monitor.name.empty()) name = boost::json::string(monitor.name);
    return boost::json::object{
        {"name", std::move(name)},
        {"position", position_json(monitor.position)},
        {"size", size_json(monitor.size)},
        {"scaleFactor", scale_json(monitor.scale_factor)},
        {"workArea", boost::json::object{{"position", position_json(monitor.work_position)},
                                         {"size", size_json(monitor.work_size)}}},
    };
}

}  // namespace larkspan::extensions
