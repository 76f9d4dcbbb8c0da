#pragma once

#include <string>
#include <variant>
#include <vector>

namespace larkspan::platform {

// Window events as the backend reports them: sizes and positions in logical
// points together with the window's scale factor.
namespace window_event {
struct Resized {
    double width, height, scale;
};
struct Moved {
    double x, y, scale;
};
struct CloseRequested {};
struct Destroyed {};
struct Focused {};
struct Blurred {};
struct ScaleChanged {
    double scale, width, height;
};
// Paths are raw file-system bytes; they need not be UTF-8.
struct DragEnter {
    std::vector<std::string> paths;
    double x, y, scale;
};
struct DragOver {
    double x, y, scale;
};
struct DragDrop {
    std::vector<std::string> paths;
    double x, y, scale;
};
struct DragLeave {};
struct ThemeChanged {
    bool dark;
};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::Resized, window_event::Moved, window_event::CloseRequested,
                 window_event::Destroyed, window_event::Focused, window_event::Blurred,
                 window_event::ScaleChanged, window_event::DragEnter, window_event::DragOver,
                 window_event::DragDrop, window_event::DragLeave, window_event::ThemeChanged>;

}  // namespace larkspan::platform
