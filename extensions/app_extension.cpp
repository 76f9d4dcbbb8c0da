#include "extensions/app_extension.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "shell/shell.hpp"

namespace larkspan::extensions {

namespace {
// The version of the window shell this application is built on.
constexpr std::string_view kShellVersion = "2.11.0";

bridge::Answer text_answer(std::string_view text) {
    return bridge::Answer::ok_json(boost::json::serialize(boost::json::string(text)));
}
}  // namespace

bool AppExtension::invoke(shell::Shell& shell, shell::Invocation& call) {
    const auto& context = shell.context();
    if (call.command == "name") {
        call.respond(text_answer(context.package.name));
    } else if (call.command == "version") {
        call.respond(text_answer(context.package.version.to_string()));
    } else if (call.command == "identifier") {
        call.respond(text_answer(context.config.identifier));
    } else if (call.command == "kavra_version") {
        call.respond(text_answer(kShellVersion));
    } else if (call.command == "bundle_type") {
        call.respond(text_answer("app"));
    } else {
        return false;
    }
    return true;
}

}  // namespace larkspan::extensions
