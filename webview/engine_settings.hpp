#pragma once

#include "config/window_definition.hpp"

namespace larkspan::webview {

// The web engine settings a web view is created with, beyond its user agent.
struct EngineSettings {
    bool javascript_enabled = true;
    // Audio and video may start without a click.
    bool media_playback_requires_user_gesture = false;
    // Tab moves the focus through links as well as form fields.
    bool tabs_to_links = true;
    // Swipes do not go back or forward in the page history.
    bool back_forward_gestures = false;
    // The web inspector is not part of the application.
    bool developer_extras = false;
    // getUserMedia is available (the engine turns it off by default).
    bool media_stream = true;
    // Fake camera and microphone for the test build; never on in the product.
    bool mock_capture_devices = false;
};

EngineSettings engine_settings(const config::WindowDefinition& definition,
                               bool mock_capture_devices);

}  // namespace larkspan::webview
