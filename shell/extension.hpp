#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "base/error.hpp"
#include "shell/command_table.hpp"

namespace larkspan::shell {

class Shell;

// Things that happen in the running shell that extensions are told about.
// reopen: another launch of the application asked this instance to show itself.
enum class RunEventKind { start, reopen, exit };

// An extension: a name, a set-up step run once, an optional page script and
// the commands it answers, which it registers in its table when it is made.
class Extension {
  public:
    virtual ~Extension() = default;

    virtual std::string_view name() const = 0;

    // Runs once at start-up with the extension's settings (JSON null when none).
    virtual Result<void> setup(Shell& shell, const boost::json::value& settings) {
        (void)shell;
        (void)settings;
        return {};
    }

    // Script installed into every top-level document, before the page's own.
    virtual std::optional<std::string> page_script() const { return std::nullopt; }

    // Answers the call (now or later, through `call.respond`) and returns true,
    // or returns false without answering when it has no such command.
    virtual bool invoke(Shell& shell, Invocation& call) { return commands_.dispatch(shell, call); }

    const CommandTable& commands() const { return commands_; }

    virtual void on_run_event(Shell& shell, RunEventKind kind) {
        (void)shell;
        (void)kind;
    }

  protected:
    CommandTable commands_;
};

}  // namespace larkspan::shell
