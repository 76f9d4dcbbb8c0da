#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "platform/window_event.hpp"

namespace larkspan::platform::gtk {

// Takes every drag over `view`: each step is reported through `emit` as a drag
// window event with the dragged file paths and the pointer position in the
// view, the drag is accepted as a copy and the drop as a success, and the web
// view's own drag handling never runs, so the page sees no drag events.
// The handling ends when this is destroyed: destroy it before whatever
// `emit` refers to goes away.
class WebViewDrag {
  public:
    WebViewDrag(WebKitWebView* view, std::function<void(const platform::WindowEvent&)> emit);
    WebViewDrag(const WebViewDrag&) = delete;
    WebViewDrag& operator=(const WebViewDrag&) = delete;
    ~WebViewDrag();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace larkspan::platform::gtk
