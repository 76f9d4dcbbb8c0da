#pragma once

#include <string_view>

namespace larkspan::config {

// Values chosen when the application is configured (CMake cache variables);
// defined in a source generated per application variant.
std::string_view start_url_setting();
std::string_view frontend_dir_setting();
// Fake camera and microphone in the web engine: on in the end-to-end test build only.
bool mock_capture_devices_setting();

}  // namespace larkspan::config
