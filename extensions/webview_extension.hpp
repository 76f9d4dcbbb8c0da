#pragma once

#include <optional>
#include <string>

#include "shell/extension.hpp"

namespace larkspan::extensions {

// What a local page may ask of its web view: the list of web views, the web
// view's position within its window and its size, and the developer-tools
// toggle, which opens nothing (the tools stay off). Its page script is the
// print script. Main thread; an optional "label" names the web view.
class WebviewExtension final : public shell::Extension {
  public:
    WebviewExtension();
    std::string_view name() const override { return "webview"; }
    std::optional<std::string> page_script() const override;
};

}  // namespace larkspan::extensions
