/*
 * Grants capture devices by origin: a request is granted when its page's origin equals either the
 * origin of the shell's local base URL or the given service origin.
 */
#include "webview/capture_policy.hpp"

#include "base/origin.hpp"

namespace larkspan::webview {

bool is_trusted_origin(std::string_view page_url, std::string_view service_origin) {
    // As a function-local static, the local origin is parsed once, on the first call.
    static const Origin local = Origin::of(local_base_url);
    // An opaque origin equals none, so it is never trusted.
    const Origin page = Origin::of(page_url);
    return page == local || page == Origin::of(service_origin);
}

PermissionAnswer decide_capture(const CaptureRequest& request, std::string_view service_origin) {
    // An empty kind list is denied before any origin is parsed.
    if (request.kinds.empty()) return PermissionAnswer::deny;
    return is_trusted_origin(request.page_url, service_origin) ? PermissionAnswer::grant
                                                               : PermissionAnswer::deny;
}

}  // namespace larkspan::webview
