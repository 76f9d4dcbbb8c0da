#pragma once

#include <optional>
#include <string>

#include "shell/extension.hpp"

namespace larkspan::extensions {

// What a local page may ask of its window: title, sizes and positions in
// physical pixels, scale factor, theme, the window's states, the monitors and
// the pointer; and the maximise toggle of the drag regions' double click. Its
// page script is the drag-region script. Every command runs on the main
// thread and takes an optional "label" naming the window (docs/commands.md).
class WindowExtension final : public shell::Extension {
  public:
    WindowExtension();
    std::string_view name() const override { return "window"; }
    std::optional<std::string> page_script() const override;
};

}  // namespace larkspan::extensions
