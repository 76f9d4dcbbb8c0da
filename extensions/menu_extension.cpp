#include "extensions/menu_extension.hpp"

#include <memory>

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "bridge/command_args.hpp"
#include "shell/app_shell.hpp"
#include "shell/default_menu.hpp"

namespace larkspan::extensions {

bool MenuExtension::invoke(shell::Shell& shell, shell::Invocation& call) {
    if (call.command != "create_default") return false;
    const auto& context = shell.context();
    auto menu = std::make_shared<shell::Menu>(
        shell::build_default_menu(context.package, context.config.bundle, context.package.name));
    const std::string id = menu->id;
    const std::uint32_t rid = shell_.resources(call.webview_label).add(std::move(menu));
    call.respond(bridge::Answer::ok_json(boost::json::serialize(boost::json::array{rid, id})));
    return true;
}

bool ResourcesExtension::invoke(shell::Shell&, shell::Invocation& call) {
    if (call.command != "close") return false;
    auto rid = bridge::CommandArgs(call.command, call.body).required_u32("rid");
    if (!rid) {
        call.respond(bridge::Answer::error(rid.error().message));
    } else if (!shell_.resources(call.webview_label).close(*rid)) {
        call.respond(bridge::Answer::error("resource id " + std::to_string(*rid) + " is invalid"));
    } else {
        call.respond(bridge::Answer::ok_null());
    }
    return true;
}

}  // namespace larkspan::extensions
