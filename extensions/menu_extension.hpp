#pragma once

#include "shell/extension.hpp"

namespace larkspan::extensions {

// Menu commands; `create_default` builds a separate default menu held in the
// calling page's resource table.
class MenuExtension final : public shell::Extension {
  public:
    MenuExtension();
    std::string_view name() const override { return "menu"; }
};

// Resource commands: `close` releases a handle of the calling page.
class ResourcesExtension final : public shell::Extension {
  public:
    ResourcesExtension();
    std::string_view name() const override { return "resources"; }
};

}  // namespace larkspan::extensions
