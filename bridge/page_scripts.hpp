#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace larkspan::bridge {

// One script installed into every document at document start.
struct InitScript {
    std::string source;
    bool main_frame_only = true;
};

// What a web view's page scripts depend on.
struct PageScriptInputs {
    // The request sender, from render_request_sender; the same for the whole process.
    std::string request_sender;
    std::string window_label;
    std::string webview_label;
    std::string os_name = "linux";
    // "http", or "https" when the window serves private schemes over https.
    std::string protocol_scheme = "http";
    std::string pattern = "brownfield";
    bool freeze_prototype = false;
    // The extensions' page scripts, in the order the extensions were registered.
    std::vector<std::string> extension_scripts;
};

// The request sender with the invoke key built in. Rendered once at start-up
// and reused for every web view; the text must never be logged.
std::string render_request_sender(std::string_view invoke_key);

// The web view's scripts in installation order: the message route, the
// bootstrap, the request sender, the metadata, the core bundle, then every
// extension script wrapped in its own function.
std::vector<InitScript> build_page_scripts(const PageScriptInputs& inputs);

// The page scripts of the built-in extensions, as their page_script() returns them.
std::string_view path_extension_script();
std::string_view event_extension_script();
std::string_view window_extension_script();
std::string_view webview_extension_script();

}  // namespace larkspan::bridge
