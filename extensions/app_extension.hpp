#pragma once

#include "shell/extension.hpp"

namespace larkspan::extensions {

// Identity commands: name, version, identifier, kavra_version, bundle_type;
// supports_multiple_windows; and register_listener / remove_listener for the
// run events pages may see (docs/commands.md), which reach them as page events.
class AppExtension final : public shell::Extension {
  public:
    AppExtension();
    std::string_view name() const override { return "app"; }
    void on_run_event(shell::Shell& shell, shell::RunEventKind kind) override;
};

// The page event of the reopen run event: another launch asked this instance
// to show itself. Payload {"hasVisibleWindows": bool}, as before the window
// is brought to the front.
inline constexpr std::string_view reopen_page_event = "kavra://reopen";

}  // namespace larkspan::extensions
