#pragma once

#include <optional>
#include <string>
#include <variant>

namespace larkspan::config {

// Where a web view starts: an absolute URL, a path inside the application's
// own content, or an absolute URL of a private scheme.
struct ExternalUrl {
    std::string url;
};
struct AppPath {
    std::string path;
};
struct CustomSchemeUrl {
    std::string url;
};
using StartUrl = std::variant<ExternalUrl, AppPath, CustomSchemeUrl>;

// One window's settings: only what the shell and the backend read. The
// defaults are the shell's, the `main` values are set in values.cpp.
struct WindowDefinition {
    std::string label = "main";
    bool create = true;
    StartUrl url = AppPath{"index.html"};
    std::optional<std::string> user_agent;
    std::string title = "Kavra App";

    std::optional<double> x, y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;

    bool resizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool skip_taskbar = false;

    bool drag_drop_enabled = true;
    bool javascript_disabled = false;
};

}  // namespace larkspan::config
