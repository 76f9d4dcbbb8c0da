#include "opener/opener_extension.hpp"

#include <utility>

#include <fmt/format.h>

#include "bridge/invoke.hpp"
#include "opener/call_scope.hpp"
#include "bridge/command_args.hpp"
#include "opener/file_viewer.hpp"
#include "opener/launcher.hpp"
#include "opener/path_scope.hpp"

namespace larkspan::scripts_data {
extern const std::string_view link_click_js;
}

namespace larkspan::opener {
namespace {

using bridge::Answer;

std::string with_suffix(const std::optional<std::string>& with) {
    return with ? fmt::format(" with {}", *with) : std::string();
}

std::string forbidden_url(std::string_view url, const std::optional<std::string>& with) {
    return fmt::format("Not allowed to open url {}{}", url, with_suffix(with));
}

std::string forbidden_path(std::string_view path, const std::optional<std::string>& with) {
    return fmt::format("Not allowed to open path {}{}", path, with_suffix(with));
}

Answer answer_of(const Result<void>& outcome) {
    return outcome ? Answer::ok_null() : Answer::error(outcome.error().message);
}

// The raw scope values of this call: command scopes of its grants, then the
// extension's global scope.
bridge::ScopeLists scope_values(shell::Shell& shell, const shell::Invocation& call) {
    const auto global = shell.global_scope("opener");
    return shell.read_capabilities([&](const bridge::CapabilitySet& capabilities) {
        return collect_scope_values(call.grants, capabilities, global);
    });
}

}  // namespace

Result<OpenerSettings> read_opener_settings(const boost::json::value& settings) {
    if (settings.is_null()) return OpenerSettings{};
    const auto* object = settings.if_object();
    if (object == nullptr) {
        return fail(fmt::format("invalid opener settings: invalid type: {}, expected a map",
                                bridge::describe_json_value(settings)));
    }
    OpenerSettings read;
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

OpenerExtension::OpenerExtension(bool open_links_on_click, std::shared_ptr<Desktop> desktop)
    : open_links_on_click_(open_links_on_click), desktop_(std::move(desktop)) {}

Result<void> OpenerExtension::setup(shell::Shell& shell, const boost::json::value& settings) {
    auto read = read_opener_settings(settings);
    if (!read) return std::unexpected(read.error());
    state_ = std::make_shared<const Opener>(
        Opener{*read, xdg_base_directories(shell.context().config.identifier)});
    return {};
}

std::optional<std::string> OpenerExtension::page_script() const {
    if (!open_links_on_click_) return std::nullopt;
    return std::string(scripts_data::link_click_js);
}

bool OpenerExtension::invoke(shell::Shell& shell, shell::Invocation& call) {
    if (call.command == "open_url") {
        open_url(shell, call);
    } else if (call.command == "open_path") {
        open_path(shell, call);
    } else if (call.command == "reveal_item_in_dir") {
        reveal_item_in_dir(shell, call);
    } else {
        return false;
    }
    return true;
}

std::shared_ptr<const Opener> OpenerExtension::state_or_default(shell::Shell& shell) const {
    if (state_) return state_;
    return std::make_shared<const Opener>(
        Opener{{}, xdg_base_directories(shell.context().config.identifier)});
}

void OpenerExtension::open_url(shell::Shell& shell, shell::Invocation& call) {
    const bridge::CommandArgs args(call.command, call.body);
    auto url = args.required_string("url");
    if (!url) return call.respond(Answer::error(url.error().message));
    auto with = args.optional_string("with");
    if (!with) return call.respond(Answer::error(with.error().message));

    shell.spawn([state = state_or_default(shell), desktop = desktop_,
                 values = scope_values(shell, call), url = std::move(*url), with = std::move(*with),
                 respond = std::move(call.respond)]() mutable {
        auto scope = read_call_scope(values, state->directories);
        if (!scope) return respond(Answer::error(scope.error().message));
        // The scope sees `with` as sent; only then does "inAppBrowser" mean
        // the default handler.
        if (!url_allowed(*scope, url, with))
            return respond(Answer::error(forbidden_url(url, with)));
        respond(answer_of(desktop->open(url, program_for(with))));
    });
}

void OpenerExtension::open_path(shell::Shell& shell, shell::Invocation& call) {
    const bridge::CommandArgs args(call.command, call.body);
    auto path = args.required_string("path");
    if (!path) return call.respond(Answer::error(path.error().message));
    auto with = args.optional_string("with");
    if (!with) return call.respond(Answer::error(with.error().message));

    shell.spawn([state = state_or_default(shell), desktop = desktop_,
                 values = scope_values(shell, call), path = std::move(*path),
                 with = std::move(*with), respond = std::move(call.respond)]() mutable {
        auto scope = read_call_scope(values, state->directories);
        if (!scope) return respond(Answer::error(scope.error().message));
        auto files = PathScope::build(*scope, state->directories);
        if (!files) return respond(Answer::error(files.error().message));
        const bool allowed = files->allows(path, state->require_literal_leading_dot()) &&
                             program_allowed(*scope, with);
        if (!allowed) return respond(Answer::error(forbidden_path(path, with)));
        respond(answer_of(desktop->open(path, program_for(with))));
    });
}

void OpenerExtension::reveal_item_in_dir(shell::Shell& shell, shell::Invocation& call) {
    const bridge::CommandArgs args(call.command, call.body);
    auto paths = args.required_path_list("paths");
    if (!paths) return call.respond(Answer::error(paths.error().message));

    // Any existing path may be revealed: there is no scope check.
    shell.spawn([desktop = desktop_, paths = std::move(*paths),
                 respond = std::move(call.respond)]() mutable {
        auto items = canonical_items(paths);
        if (!items) return respond(Answer::error(items.error().message));
        respond(answer_of(desktop->reveal(*items)));
    });
}

}  // namespace larkspan::opener
