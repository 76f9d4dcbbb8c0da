#pragma once

#include <string_view>

namespace larkspan::webview {

// The answer to a navigation or response decision of the web engine.
enum class PolicyAnswer { allow, cancel };

struct NavigationRequest {
    std::string_view url;
    bool main_frame = true;
    // The engine marked the action as a download (a link with a download attribute).
    bool marked_as_download = false;
};

// Downloads are cancelled: there is no download handler. Every other
// navigation is allowed, for any scheme, host and frame.
PolicyAnswer decide_navigation(const NavigationRequest& request);

struct ResponseRequest {
    // The engine can show the response's content type itself.
    bool displayable = true;
    bool main_frame = true;
};

// Every response is allowed to load in place; one the engine cannot show is
// never turned into a download.
PolicyAnswer decide_response(const ResponseRequest& request);

// A page asking for a new window (window.open, target="_blank" links that
// reach the engine) gets none.
enum class NewWindowAnswer { none };
NewWindowAnswer decide_new_window(std::string_view url);

// A download that the engine starts on its own is cancelled before anything is
// written to disk.
enum class DownloadAnswer { cancel };
DownloadAnswer decide_download(std::string_view url);

}  // namespace larkspan::webview
