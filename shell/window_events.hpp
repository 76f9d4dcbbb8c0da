#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"

namespace larkspan::shell {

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

// A window event as pages receive it: "kavra://resize" and a JSON payload.
struct PageEvent {
    std::string name;
    std::string payload_json;
};

// Converts to the page form, sizes and positions in physical pixels. Fails for
// a dragged path that is not valid UTF-8.
Result<PageEvent> to_page_event(const WindowEvent& event);

// Drops notifications that carry no news: a move to the position last sent,
// a scale "change" to the same factor.
class WindowEventFilter {
public:
    bool admit(const WindowEvent& event);
    // The factor the window was created with, so that it is not reported as a change.
    void set_scale(double scale) { last_scale_ = scale; }

private:
    std::optional<std::pair<long long, long long>> last_position_;
    std::optional<double> last_scale_;
};

}  // namespace larkspan::shell
