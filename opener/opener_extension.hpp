#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "base/error.hpp"
#include "opener/desktop.hpp"
#include "opener/scope_path.hpp"
#include "shell/extension.hpp"
#include "shell/shell.hpp"

namespace larkspan::opener {

// The extension's settings: the "opener" entry of the configuration's plugin
// settings, `{ "requireLiteralLeadingDot": bool }`, every field optional.
struct OpenerSettings {
    std::optional<bool> require_literal_leading_dot;
};

// Reads the settings; JSON null means none. Anything else malformed fails.
Result<OpenerSettings> read_opener_settings(const boost::json::value& settings);

// The state the set-up step creates and every command reads.
struct Opener {
    OpenerSettings settings;
    // The base directories of scope paths, named after the application's identifier.
    BaseDirectoryResolver directories;

    // Unset counts as true.
    bool require_literal_leading_dot() const {
        return settings.require_literal_leading_dot.value_or(true);
    }
};

// Opens URLs and paths with the desktop's handlers and reveals files, for
// the commands open_url, open_path and reveal_item_in_dir; with its switch
// on, also installs the link-click script into pages.
class OpenerExtension final : public shell::Extension {
  public:
    // The commands hand their targets to `desktop`: without one, only the
    // settings and the page script are there.
    OpenerExtension(bool open_links_on_click, std::shared_ptr<Desktop> desktop);

    std::string_view name() const override { return "opener"; }
    Result<void> setup(shell::Shell& shell, const boost::json::value& settings) override;
    std::optional<std::string> page_script() const override;

    // Null until `setup` has run.
    std::shared_ptr<const Opener> state() const { return state_; }

  private:
    struct OpenUrlArgs;
    struct OpenPathArgs;
    struct RevealArgs;

    std::shared_ptr<const Opener> state_or_default(shell::Shell& shell) const;
    // Each command reads its arguments, then checks and acts as a task on the
    // worker pool, answering through its reply.
    void open_url(shell::Shell& shell, const shell::Invocation& call, OpenUrlArgs args,
                  shell::Reply reply) const;
    void open_path(shell::Shell& shell, const shell::Invocation& call, OpenPathArgs args,
                   shell::Reply reply) const;
    void reveal_item_in_dir(shell::Shell& shell, RevealArgs args, shell::Reply reply) const;

    bool open_links_on_click_;
    std::shared_ptr<Desktop> desktop_;
    std::shared_ptr<const Opener> state_;
};

// Makes the extension; the one option is the link-click switch, on by default.
class OpenerBuilder {
  public:
    OpenerBuilder& open_links_on_click(bool on) {
        open_links_on_click_ = on;
        return *this;
    }
    // Where the commands hand their targets: system_desktop(), or a stand-in.
    OpenerBuilder& desktop(std::shared_ptr<Desktop> desktop) {
        desktop_ = std::move(desktop);
        return *this;
    }
    std::unique_ptr<OpenerExtension> build() const {
        return std::make_unique<OpenerExtension>(open_links_on_click_, desktop_);
    }

  private:
    bool open_links_on_click_ = true;
    std::shared_ptr<Desktop> desktop_;
};

}  // namespace larkspan::opener
