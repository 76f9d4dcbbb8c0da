#include "extensions/menu_extension.hpp"

#include <memory>
#include <tuple>

#include <fmt/format.h>
#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "shell/default_menu.hpp"
#include "shell/resource_table.hpp"
#include "shell/shell.hpp"

namespace larkspan::extensions {

namespace {

struct CloseArgs {
    std::uint32_t rid = 0;
    static auto keys() { return std::tuple{bridge::arg("rid", &CloseArgs::rid)}; }
};

}  // namespace

MenuExtension::MenuExtension() {
    commands_.add(
        "create_default",
        [](shell::Shell& shell, const shell::Invocation& call) -> Result<bridge::Answer> {
            const auto& context = shell.context();
            auto menu = std::make_shared<shell::Menu>(shell::build_default_menu(
                context.package, context.config.bundle, context.package.name));
            const std::string id = menu->id;
            const std::uint32_t rid = shell.resources(call.webview_label).add(std::move(menu));
            return bridge::Answer::ok_json(boost::json::serialize(boost::json::array{rid, id}));
        });
}

ResourcesExtension::ResourcesExtension() {
    commands_.add("close",
                  [](shell::Shell& shell, const shell::Invocation& call,
                     CloseArgs args) -> Result<bridge::Answer> {
                      if (!shell.resources(call.webview_label).close(args.rid)) {
                          return fail(fmt::format("resource id {} is invalid", args.rid));
                      }
                      return bridge::Answer::ok_null();
                  });
}

}  // namespace larkspan::extensions
