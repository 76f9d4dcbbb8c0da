#pragma once

#include <string>

#include "shell/extension.hpp"

namespace larkspan::extensions {

// An extension that holds a place in the list but answers no command: every
// call to it fails with "Command {} not found".
class NamedExtension final : public shell::Extension {
public:
    explicit NamedExtension(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    bool invoke(shell::Shell&, shell::Invocation&) override { return false; }

private:
    std::string name_;
};

}  // namespace larkspan::extensions
