#pragma once

#include "shell/extension.hpp"

namespace larkspan::shell {
class AppShell;
}

namespace larkspan::extensions {

// Menu commands; `create_default` builds a separate default menu held in the
// calling page's resource table.
class MenuExtension final : public shell::Extension {
public:
    explicit MenuExtension(shell::AppShell& shell) : shell_(shell) {}
    std::string_view name() const override { return "menu"; }
    bool invoke(shell::Shell& shell, shell::Invocation& call) override;

private:
    shell::AppShell& shell_;
};

// Resource commands: `close` releases a handle of the calling page.
class ResourcesExtension final : public shell::Extension {
public:
    explicit ResourcesExtension(shell::AppShell& shell) : shell_(shell) {}
    std::string_view name() const override { return "resources"; }
    bool invoke(shell::Shell& shell, shell::Invocation& call) override;

private:
    shell::AppShell& shell_;
};

}  // namespace larkspan::extensions
