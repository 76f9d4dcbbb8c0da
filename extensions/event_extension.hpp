#pragma once

#include <optional>
#include <string>

#include "shell/extension.hpp"

namespace larkspan::shell {
class AppShell;
}

namespace larkspan::extensions {

// Page events: listen, unlisten, emit, emit_to.
class EventExtension final : public shell::Extension {
public:
    explicit EventExtension(shell::AppShell& shell) : shell_(shell) {}
    std::string_view name() const override { return "event"; }
    std::optional<std::string> page_script() const override;
    bool invoke(shell::Shell& shell, shell::Invocation& call) override;

private:
    void listen(shell::Invocation& call);
    void unlisten(shell::Invocation& call);
    void emit(shell::Invocation& call, bool targeted);

    shell::AppShell& shell_;
};

// Event names may hold letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

}  // namespace larkspan::extensions
