#pragma once

#include <memory>

#include "shell/extension.hpp"

namespace larkspan::extensions {

struct MenuNode;

// Menu commands: pages build menus and items as resources of their page
// (`create_default` builds a copy of the default menu), install them as the
// menu bar or open them as context menus, and hear of their items'
// activations as the page event "kavra://menu-event" (docs/commands.md).
class MenuExtension final : public shell::Extension {
  public:
    MenuExtension();
    ~MenuExtension() override;
    std::string_view name() const override { return "menu"; }
    void on_run_event(shell::Shell& shell, shell::RunEventKind kind) override;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// Resource commands: `close` releases a handle of the calling page.
class ResourcesExtension final : public shell::Extension {
  public:
    ResourcesExtension();
    std::string_view name() const override { return "resources"; }
};

}  // namespace larkspan::extensions
