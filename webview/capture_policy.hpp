#pragma once

#include <span>
#include <string_view>

namespace larkspan::webview {

// What a page asks to capture: getUserMedia's microphone and camera,
// getDisplayMedia's screen, and the named device list of enumerateDevices.
enum class CaptureKind { microphone, camera, screen, device_list };

enum class PermissionAnswer { grant, deny };

struct CaptureRequest {
    // The URL of the document that asks.
    std::string_view page_url;
    std::span<const CaptureKind> kinds;
};

// Capture devices are granted without a prompt to the service's own origin
// (`service_origin`, "scheme://host[:port]") and to the shell's local pages,
// and denied to every other origin. A request for nothing is denied.
PermissionAnswer decide_capture(const CaptureRequest& request, std::string_view service_origin);

// Whether the document at `page_url` belongs to the service's origin or to the
// shell's local pages. Opaque origins (data:, about:, blob:, file:) never do.
bool is_trusted_origin(std::string_view page_url, std::string_view service_origin);

}  // namespace larkspan::webview
