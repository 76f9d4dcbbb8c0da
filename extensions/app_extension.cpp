#include "extensions/app_extension.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "shell/shell.hpp"

namespace larkspan::extensions {

namespace {
// The version of the window shell this application is built on.
constexpr std::string_view shell_version = "2.11.0";

Result<bridge::Answer> text_answer(std::string_view text) {
    return bridge::Answer::ok_json(boost::json::serialize(boost::json::string(text)));
}
}  // namespace

AppExtension::AppExtension() {
    using shell::Invocation;
    using shell::Shell;
    commands_.add("name", [](Shell& shell, const Invocation&) {
        return text_answer(shell.context().package.name);
    });
    commands_.add("version", [](Shell& shell, const Invocation&) {
        return text_answer(shell.context().package.version.to_string());
    });
    commands_.add("identifier", [](Shell& shell, const Invocation&) {
        return text_answer(shell.context().config.identifier);
    });
    commands_.add("kavra_version",
                  [](Shell&, const Invocation&) { return text_answer(shell_version); });
    commands_.add("bundle_type", [](Shell&, const Invocation&) { return text_answer("app"); });
}

}  // namespace larkspan::extensions
