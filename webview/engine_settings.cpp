/*
 * Builds engine settings from a window definition: JavaScript is the inverse of
 * javascript_disabled, mock capture comes from the argument, and the rest keep their defaults.
 */
#include "webview/engine_settings.hpp"

namespace larkspan::webview {

EngineSettings engine_settings(const config::WindowDefinition& definition,
                               bool mock_capture_devices) {
    EngineSettings settings;
    settings.javascript_enabled = !definition.javascript_disabled;
    settings.mock_capture_devices = mock_capture_devices;
    return settings;
}

}  // namespace larkspan::webview
