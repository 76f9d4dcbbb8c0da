#pragma once

#include "shell/extension.hpp"

namespace larkspan::extensions {

// Identity commands: name, version, identifier, kavra_version, bundle_type.
class AppExtension final : public shell::Extension {
  public:
    AppExtension();
    std::string_view name() const override { return "app"; }
};

}  // namespace larkspan::extensions
