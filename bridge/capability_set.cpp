/*
 * Builds the compiled-in CapabilitySet by expanding permission identifiers through a manifest
 * table. DefaultSetExpander resolves them recursively: "default" expands to each member of the
 * manifest's default list, "<key>:<name>" moves to another key, and a plain name is applied by
 * copying its commands into the allowed and denied tables, each with a grant for window "main" and
 * local pages, and by appending its scope values to the extension's global scope.
 */
#include "bridge/capability_set.hpp"

#include <string_view>

namespace larkspan::bridge {

namespace {

constexpr std::string_view core_prefix = "core:";

// Walks named permissions down to their commands and scope values.
class DefaultSetExpander {
  public:
    DefaultSetExpander(const ManifestTable& manifests, CapabilitySet& out)
        : manifests_(manifests), out_(out) {}

    // `identifier` is "default", a permission of `key`, or "<key>:<name>".
    void expand(std::string_view key, std::string_view identifier) {
        // rfind splits on the last colon, so "core:window:default" becomes key "core:window" and
        // identifier "default"; a name with no colon stays under the current key.
        if (const auto colon = identifier.rfind(':'); colon != std::string_view::npos) {
            expand(identifier.substr(0, colon), identifier.substr(colon + 1));
            return;
        }
        // at() throws std::out_of_range when the key or permission name is not in the table;
        // nothing here catches it.
        const PermissionManifest& manifest = manifests_.at(std::string(key));
        if (identifier == "default") {
            for (const std::string& member : manifest.default_permissions) expand(key, member);
            return;
        }
        apply(key, manifest.permissions.at(std::string(identifier)));
    }

  private:
    void apply(std::string_view key, const Permission& permission) {
        // Key "core:window" gives extension "window", so its commands are named
        // "plugin:window|<command>"; key "core" has no "core:" prefix and stays "core".
        const std::string extension(key.starts_with(core_prefix) ? key.substr(core_prefix.size())
                                                                 : key);
        for (const std::string& command : permission.allowed_commands) {
            // try_emplace keeps the first grant list for a name; a later permission listing the
            // same command adds nothing.
            out_.allowed_commands.try_emplace(full_name(extension, command),
                                              std::vector{main_window_grant()});
        }
        for (const std::string& command : permission.denied_commands) {
            out_.denied_commands.try_emplace(full_name(extension, command),
                                             std::vector{main_window_grant()});
        }
        // Only permissions with scope values create a global_scopes entry; values accumulate in
        // expansion order and duplicates are kept.
        if (!permission.scope_allow.empty() || !permission.scope_deny.empty()) {
            Scope& scope = out_.global_scopes[extension];
            scope.allow.insert(scope.allow.end(), permission.scope_allow.begin(),
                               permission.scope_allow.end());
            scope.deny.insert(scope.deny.end(), permission.scope_deny.begin(),
                              permission.scope_deny.end());
        }
    }

    static std::string full_name(std::string_view extension, std::string_view command) {
        std::string name = "plugin:";
        name.append(extension).append("|").append(command);
        return name;
    }

    static CommandGrant main_window_grant() {
        return CommandGrant{.scope_id = std::nullopt,
                            .window_patterns = {"main"},
                            .webview_patterns = {},
                            .origin = OriginKind{OriginKind::Kind::local, {}}};
    }

    const ManifestTable& manifests_;
    CapabilitySet& out_;
};

}  // namespace

CapabilitySet make_capability_set(const ManifestTable& manifests) {
    CapabilitySet capabilities;
    DefaultSetExpander expander(manifests, capabilities);
    // Both expansions write into the same set, so "opener" commands already added under "core"
    // keep their first grants.
    expander.expand("core", "default");
    expander.expand("opener", "default");
    return capabilities;
}

CapabilitySet make_capability_set() {
    return make_capability_set(make_manifest_table());
}

}  // namespace larkspan::bridge
