#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/capability_set.hpp"
#include "bridge/grant.hpp"
#include "bridge/request_origin.hpp"

namespace larkspan::bridge {

// The extension and command of a "plugin:<extension>|<command>[|...]" name.
struct PluginCommand {
    std::string_view extension;
    std::string_view command;  // empty when the name has no "|"
};

// Splits a "plugin:" name; nullopt for any other name. Text after a second
// "|" is dropped.
std::optional<PluginCommand> split_plugin_command(std::string_view name);

inline constexpr std::string_view channel_extension_name = "__KAVRA_CHANNEL__";
inline constexpr std::string_view channel_fetch_command = "plugin:__KAVRA_CHANNEL__|fetch";

namespace route {

// Refused by the permission check; nothing further is looked up.
struct Refused {
    std::string message;
};
// The channel fetch command: exempt from the check.
struct ChannelFetch {};
// Passed the check: goes to the first registered extension of this name.
// If it does not handle `command`, answer command_not_found(command).
struct ToExtension {
    std::string extension;
    std::string command;
    std::vector<CommandGrant> grants;
};
// Nobody can handle it ("plugin {} not found", "Command {} not found").
struct Rejected {
    std::string message;
};

}  // namespace route

using Route =
    std::variant<route::Refused, route::ChannelFetch, route::ToExtension, route::Rejected>;

// Whether an extension of that name is registered.
using ExtensionExists = std::function<bool(std::string_view name)>;

// Decides where one request goes: runs the permission check for every
// "plugin:" name (the channel fetch excepted) and, for names without the
// prefix, only when the application manifest flag is set.
Route route_command(const CapabilitySet& capabilities, std::string_view command,
                    std::string_view window_label, std::string_view webview_label,
                    const RequestOrigin& origin, const ExtensionExists& extension_exists);

// "Command {} not found": the short name for an extension command.
std::string command_not_found(std::string_view command);

}  // namespace larkspan::bridge
