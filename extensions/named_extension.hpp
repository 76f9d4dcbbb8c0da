#pragma once

#include <optional>
#include <string>

#include "shell/extension.hpp"

namespace larkspan::extensions {

// An extension that holds its place in the list and may bring a page script,
// but answers no command: its table stays empty, so every call to it fails
// with "Command {} not found".
class NamedExtension final : public shell::Extension {
  public:
    explicit NamedExtension(std::string name, std::optional<std::string> script = std::nullopt)
        : name_(std::move(name)), script_(std::move(script)) {}
    std::string_view name() const override { return name_; }
    std::optional<std::string> page_script() const override { return script_; }

  private:
    std::string name_;
    std::optional<std::string> script_;
};

}  // namespace larkspan::extensions
