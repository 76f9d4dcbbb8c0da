#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/window_event.hpp"

namespace larkspan::platform::gtk {

// Takes every drag over `view`: each step is reported through `emit` as a drag
// window event with the dragged file paths and the pointer position in the
// view, the drag is accepted as a copy and the drop as a success, and the web
// view's own drag handling never runs, so the page sees no drag events.
void install_drag_handling(WebKitWebView* view,
                           std::function<void(const platform::WindowEvent&)> emit);

// Disconnects the drag handling again; call before whatever `emit` refers to
// goes away.
void remove_drag_handling(WebKitWebView* view);

}  // namespace larkspan::platform::gtk
