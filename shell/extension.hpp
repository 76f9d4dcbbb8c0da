#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>
#include <boost/url/url.hpp>

#include "base/error.hpp"
#include "bridge/grant.hpp"
#include "bridge/invoke.hpp"

namespace larkspan::shell {

class Shell;

// One command call as an extension receives it.
struct Invocation {
    std::string command;  // the short name, after "plugin:<extension>|"
    bridge::Body body;
    bridge::Headers headers;
    boost::urls::url page_url;
    std::string window_label;
    std::string webview_label;
    std::vector<bridge::CommandGrant> grants;
    bridge::Responder respond;
};

// Things that happen in the running shell that extensions are told about.
// reopen: another launch of the application asked this instance to show itself.
enum class RunEventKind { start, reopen, exit };

// An extension: a name, a set-up step run once, an optional page script and
// the commands it answers.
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
    virtual bool invoke(Shell& shell, Invocation& call) = 0;

    virtual void on_run_event(Shell& shell, RunEventKind kind) {
        (void)shell;
        (void)kind;
    }
};

}  // namespace larkspan::shell
