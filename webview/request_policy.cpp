/*
 * Answers the engine's policy questions with fixed rules: only navigations marked as downloads are
 * cancelled, and every response, new-window request and download gets one constant answer.
 */
#include "webview/request_policy.hpp"

namespace larkspan::webview {

PolicyAnswer decide_navigation(const NavigationRequest& request) {
    return request.marked_as_download ? PolicyAnswer::cancel : PolicyAnswer::allow;
}

PolicyAnswer decide_response(const ResponseRequest&) {
    return PolicyAnswer::allow;
}

NewWindowAnswer decide_new_window(std::string_view) {
    return NewWindowAnswer::none;
}

DownloadAnswer decide_download(std::string_view) {
    return DownloadAnswer::cancel;
}

}  // namespace larkspan::webview
