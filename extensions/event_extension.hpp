#pragma once

#include <optional>
#include <string>

#include "shell/extension.hpp"

namespace larkspan::extensions {

// Page events: listen, unlisten, emit, emit_to.
class EventExtension final : public shell::Extension {
  public:
    EventExtension();
    std::string_view name() const override { return "event"; }
    std::optional<std::string> page_script() const override;
};

// Event names may hold letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

}  // namespace larkspan::extensions
