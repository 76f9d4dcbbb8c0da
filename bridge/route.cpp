/*
 * Turns a command name into a Route: the channel fetch bypasses everything, other names pass
 * through check_access when required, and only "plugin:" names that pass can reach a registered
 * extension.
 */
#include "bridge/route.hpp"

#include <fmt/format.h>

#include "bridge/check_access.hpp"

namespace larkspan::bridge {

std::optional<PluginCommand> split_plugin_command(std::string_view name) {
    constexpr std::string_view prefix = "plugin:";
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = name.substr(prefix.size());
    const auto bar = rest.find('|');
    // With no "|", "plugin:fs" gives extension "fs" and an empty command.
    if (bar == std::string_view::npos) return PluginCommand{rest, {}};
    std::string_view command = rest.substr(bar + 1);
    // Cuts at a second "|": "plugin:fs|read|x" gives "fs" and "read".
    command = command.substr(0, command.find('|'));
    return PluginCommand{rest.substr(0, bar), command};
}

std::string command_not_found(std::string_view command) {
    return fmt::format("Command {} not found", command);
}

Route route_command(const CapabilitySet& capabilities, std::string_view command,
                    std::string_view window_label, std::string_view webview_label,
                    const RequestOrigin& origin, const ExtensionExists& extension_exists) {
    const auto plugin = split_plugin_command(command);
    // Matched before the access check, so the fetch command is never refused.
    if (plugin && plugin->extension == channel_extension_name && plugin->command == "fetch") {
        return route::ChannelFetch{};
    }

    std::vector<CommandGrant> grants;
    // Names without the prefix skip the check unless the manifest flag is set, and their grants
    // stay empty.
    if (plugin || capabilities.app_manifest_present) {
        auto granted = check_access(capabilities, command, window_label, webview_label, origin);
        if (!granted) return route::Refused{refusal_message(command)};
        grants = std::move(*granted);
    }

    // Comes after the check, so a refusal takes precedence over "not found".
    if (!plugin) {
        // The application's own command handler handles nothing.
        return route::Rejected{command_not_found(command)};
    }
    if (!extension_exists(plugin->extension)) {
        return route::Rejected{fmt::format("plugin {} not found", plugin->extension)};
    }
    return route::ToExtension{std::string(plugin->extension), std::string(plugin->command),
                              std::move(grants)};
}

}  // namespace larkspan::bridge
