#pragma once

#include <webkit2/webkit2.h>

#include "platform/port.hpp"

namespace larkspan::platform::gtk {

// A new web view in `context` with the window's settings, user agent and user
// scripts applied. The caller owns the floating reference.
WebKitWebView* create_web_view(WebKitWebContext* context, const WindowSpec& spec);

}  // namespace larkspan::platform::gtk
