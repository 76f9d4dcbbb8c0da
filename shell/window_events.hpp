#pragma once

#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/window_event.hpp"

namespace larkspan::shell {

// The backend reports window events in the port's vocabulary
// (platform/window_event.hpp); the shell turns them into page events.
using platform::WindowEvent;
namespace window_event = platform::window_event;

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
