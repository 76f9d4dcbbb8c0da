/*
 * Implements the opener extension that scripts call to open URLs and paths and to reveal files.
 * The constructor registers the three commands only when a desktop is given; setup turns the
 * plugin settings into an immutable shared Opener state. Each command copies that state (or a
 * default one), the desktop, this call's raw scope values and its arguments into a task spawned on
 * the shell. The task reads the call scope, checks the request against it, hands the target to the
 * desktop and answers through the reply. reveal_item_in_dir skips the scope step entirely.
 */
#include "opener/opener_extension.hpp"

#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "bridge/command_args.hpp"
#include "bridge/invoke.hpp"
#include "opener/call_scope.hpp"
#include "opener/file_viewer.hpp"
#include "opener/launcher.hpp"
#include "opener/path_scope.hpp"

namespace larkspan::scripts_data {
extern const std::string_view link_click_js;
}

namespace larkspan::opener {
namespace {

using bridge::Answer;

// Empty when no program is named, so the message reads "Not allowed to open url x" or "Not allowed
// to open url x with firefox".
std::string with_suffix(const std::optional<std::string>& with) {
    return with ? fmt::format(" with {}", *with) : std::string();
}

std::string forbidden_url(std::string_view url, const std::optional<std::string>& with) {
    return fmt::format("Not allowed to open url {}{}", url, with_suffix(with));
}

std::string forbidden_path(std::string_view path, const std::optional<std::string>& with) {
    return fmt::format("Not allowed to open path {}{}", path, with_suffix(with));
}

// Turns a void result into the answer a page receives: JSON null on success, or the same error
// unchanged.
Result<Answer> answer_of(const Result<void>& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    return Answer::ok_null();
}

// The raw scope values of this call: command scopes of its grants, then the
// extension's global scope.
bridge::ScopeLists scope_values(shell::Shell& shell, const shell::Invocation& call) {
    // The global scope and the grants' command scopes are gathered here, on the calling side, and
    // the result is captured by value in the task, so the task never reads the shell's
    // capabilities itself.
    const auto global = shell.global_scope("opener");
    return shell.read_capabilities([&](const bridge::CapabilitySet& capabilities) {
        return collect_scope_values(call.grants, capabilities, global);
    });
}

}  // namespace

// JSON null yields settings with every field unset, so require_literal_leading_dot then counts as
// true; keys other than requireLiteralLeadingDot are never looked at.
Result<OpenerSettings> read_opener_settings(const boost::json::value& settings) {
    if (settings.is_null()) return OpenerSettings{};
    const auto* object = settings.if_object();
    if (object == nullptr) {
        return fail(fmt::format("invalid opener settings: invalid type: {}, expected a map",
                                bridge::describe_json_value(settings)));
    }
    OpenerSettings read;
    // An absent key or a JSON null leaves the field unset; only a real boolean sets it, and a
    // string such as "yes" fails.
    if (const auto* dot = object->if_contains("requireLiteralLeadingDot");
        dot != nullptr && !dot->is_null()) {
        if (!dot->is_bool()) {
            return fail(fmt::format(
                "invalid opener settings: `requireLiteralLeadingDot`: invalid type: {}, "
                "expected a boolean",
                bridge::describe_json_value(*dot)));
        }
        read.require_literal_leading_dot = dot->get_bool();
    }
    return read;
}

struct OpenerExtension::OpenUrlArgs {
    std::string url;
    std::optional<std::string> with;
    static auto keys() {
        return std::tuple{bridge::arg("url", &OpenUrlArgs::url),
                          bridge::arg("with", &OpenUrlArgs::with)};
    }
};

struct OpenerExtension::OpenPathArgs {
    std::string path;
    std::optional<std::string> with;
    static auto keys() {
        return std::tuple{bridge::arg("path", &OpenPathArgs::path),
                          bridge::arg("with", &OpenPathArgs::with)};
    }
};

struct OpenerExtension::RevealArgs {
    std::vector<std::string> paths;
    static auto keys() { return std::tuple{bridge::arg("paths", &RevealArgs::paths)}; }
};

OpenerExtension::OpenerExtension(bool open_links_on_click, std::shared_ptr<Desktop> desktop)
    : open_links_on_click_(open_links_on_click), desktop_(std::move(desktop)) {
    // With no desktop, no command is registered, so the extension only contributes its settings
    // and page script.
    if (!desktop_) return;
    using shell::Invocation;
    using shell::Reply;
    using shell::Shell;
    commands_.add("open_url",
                  [this](Shell& shell, const Invocation& call, OpenUrlArgs args, Reply reply) {
                      open_url(shell, call, std::move(args), std::move(reply));
                  });
    commands_.add("open_path",
                  [this](Shell& shell, const Invocation& call, OpenPathArgs args, Reply reply) {
                      open_path(shell, call, std::move(args), std::move(reply));
                  });
    commands_.add("reveal_item_in_dir",
                  [this](Shell& shell, const Invocation&, RevealArgs args, Reply reply) {
                      reveal_item_in_dir(shell, std::move(args), std::move(reply));
                  });
}

Result<void> OpenerExtension::setup(shell::Shell& shell, const boost::json::value& settings) {
    auto read = read_opener_settings(settings);
    if (!read) return std::unexpected(read.error());
    // The state is const and shared, so a task that has already captured the previous state keeps
    // using it if setup runs again.
    state_ = std::make_shared<const Opener>(
        Opener{*read, xdg_base_directories(shell.context().config.identifier)});
    return {};
}

std::optional<std::string> OpenerExtension::page_script() const {
    if (!open_links_on_click_) return std::nullopt;
    return std::string(scripts_data::link_click_js);
}

// Before setup has run, a fresh default Opener is built on every call: unset settings plus
// directories named after the application's identifier.
std::shared_ptr<const Opener> OpenerExtension::state_or_default(shell::Shell& shell) const {
    if (state_) return state_;
    return std::make_shared<const Opener>(
        Opener{{}, xdg_base_directories(shell.context().config.identifier)});
}

void OpenerExtension::open_url(shell::Shell& shell, const shell::Invocation& call, OpenUrlArgs args,
                               shell::Reply reply) const {
    // Every capture is by value or moved in, so the task owns all its data and never refers back
    // to the extension.
    shell.spawn([state = state_or_default(shell), desktop = desktop_,
                 values = scope_values(shell, call), url = std::move(args.url),
                 with = std::move(args.with), reply = std::move(reply)]() mutable {
        // Scope parsing happens inside the task, so malformed scope values reach the page as an
        // error reply rather than failing the command's registration.
        auto scope = read_call_scope(values, state->directories);
        if (!scope) return reply(std::unexpected(scope.error()));
        // The scope sees `with` as sent; only then does "inAppBrowser" mean
        // the default handler.
        if (!url_allowed(*scope, url, with)) return reply(fail(forbidden_url(url, with)));
        // Example: with "inAppBrowser" the scope must allow that exact name, yet program_for turns
        // it into no program, so xdg-open is started detached.
        reply(answer_of(desktop->open(url, program_for(with))));
    });
}

void OpenerExtension::open_path(shell::Shell& shell, const shell::Invocation& call,
                                OpenPathArgs args, shell::Reply reply) const {
    shell.spawn([state = state_or_default(shell), desktop = desktop_,
                 values = scope_values(shell, call), path = std::move(args.path),
                 with = std::move(args.with), reply = std::move(reply)]() mutable {
        auto scope = read_call_scope(values, state->directories);
        if (!scope) return reply(std::unexpected(scope.error()));
        // The path scope is rebuilt on every call, resolving each path entry again against the
        // file system as it is at that moment.
        auto files = PathScope::build(*scope, state->directories);
        if (!files) return reply(std::unexpected(files.error()));
        // Both checks must pass: the path must match an allowed pattern and no denied one, and
        // some allowed path entry must accept with.
        const bool allowed = files->allows(path, state->require_literal_leading_dot()) &&
                             program_allowed(*scope, with);
        if (!allowed) return reply(fail(forbidden_path(path, with)));
        reply(answer_of(desktop->open(path, program_for(with))));
    });
}

void OpenerExtension::reveal_item_in_dir(shell::Shell& shell, RevealArgs args,
                                         shell::Reply reply) const {
    // Any existing path may be revealed: there is no scope check.
    shell.spawn(
        [desktop = desktop_, paths = std::move(args.paths), reply = std::move(reply)]() mutable {
            // Any error from canonicalising the paths goes to the reply unchanged, and nothing is
            // revealed.
            auto items = canonical_items(paths);
            if (!items) return reply(std::unexpected(items.error()));
            reply(answer_of(desktop->reveal(*items)));
        });
}

}  // namespace larkspan::opener
