#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace larkspan::platform::gtk {

// The 4.1 API still hands script messages over as WebKitJavascriptResult, which
// WebKitGTK 2.40 deprecated in favour of JSCValue. This is the one place that
// touches it; it can go with a move to the 6.0 API, whose signal passes a JSCValue.
// Returns the message when the page posted a string.
std::optional<std::string> script_message_string(WebKitJavascriptResult* result);

}  // namespace larkspan::platform::gtk
