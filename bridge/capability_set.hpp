#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "bridge/grant.hpp"

namespace larkspan::bridge {

// A scope: allow and deny values, as JSON-like trees.
using Scope = ScopeLists;

// The commands that pages may call, per window / web view / origin kind.
// Maps are ordered by key in byte order; lookups are exact.
struct CapabilitySet {
    std::map<std::string, std::vector<CommandGrant>> allowed_commands;
    std::map<std::string, std::vector<CommandGrant>> denied_commands;
    std::map<std::uint64_t, Scope> command_scopes;
    std::map<std::string, Scope> global_scopes;
    bool app_manifest_present = false;
};

// One named permission of a manifest.
struct Permission {
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::vector<boost::json::value> scope_allow;
    std::vector<boost::json::value> scope_deny;
};

// The permissions an extension key ("core:window", "opener") offers.
struct PermissionManifest {
    std::vector<std::string> default_permissions;  // the "default" set
    std::map<std::string, Permission> permissions;
};

using ManifestTable = std::map<std::string, PermissionManifest>;

// The compiled-in data. The capability set is the default sets of "core" and
// "opener" expanded through the manifest table and granted to window "main"
// for local pages; the overload expands a table already built.
CapabilitySet make_capability_set();
CapabilitySet make_capability_set(const ManifestTable& manifests);
ManifestTable make_manifest_table();

}  // namespace larkspan::bridge
