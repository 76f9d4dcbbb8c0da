#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "webview/engine_settings.hpp"

namespace larkspan::platform::gtk {

// Writes the engine settings table into a web view's settings.
void apply_engine_settings(WebKitSettings* settings, const webview::EngineSettings& values);

// Answers the requests of a new web view by the policies of webview/:
// navigations and responses, new windows, capture devices, file inputs and
// script dialogs. Capture devices go to `service_origin` and local pages only.
void install_request_policies(WebKitWebView* view, std::string service_origin);

// Cancels every download the context starts, before anything reaches the disk.
// Call once per context.
void cancel_downloads(WebKitWebContext* context);

}  // namespace larkspan::platform::gtk
