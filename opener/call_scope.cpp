/*
 * Gathers the raw allow and deny scope values that apply to a command call, reads them into scope
 * entries, and checks a URL against those entries. Callers run the three steps in order:
 * collect_scope_values, then read_call_scope, then url_allowed. Each step takes the previous one's
 * output.
 */
#include "opener/call_scope.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace larkspan::opener {
namespace {

Result<std::vector<Entry>> read_entries(const std::vector<boost::json::value>& values,
                                        const BaseDirectoryResolver& resolver) {
    std::vector<Entry> entries;
    entries.reserve(values.size());
    for (const auto& value : values) {
        auto entry = read_entry(value, resolver);
        if (!entry) {
            // One bad value fails the whole list, and the entries read so far are discarded.
            return fail(fmt::format("error deserializing scope: {}", entry.error().message));
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

void append(std::vector<boost::json::value>& to, const std::vector<boost::json::value>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

bridge::ScopeLists collect_scope_values(const std::vector<bridge::CommandGrant>& grants,
                                        const bridge::CapabilitySet& capabilities,
                                        const bridge::ScopeLists& global_scope) {
    bridge::ScopeLists values;
    for (const auto& grant : grants) {
        // A grant without a scope id, or whose id the capability set does not know, adds nothing.
        if (!grant.scope_id) continue;
        const auto found = capabilities.command_scopes.find(*grant.scope_id);
        if (found == capabilities.command_scopes.end()) continue;
        append(values.allow, found->second.allow);
        append(values.deny, found->second.deny);
    }
    append(values.allow, global_scope.allow);
    append(values.deny, global_scope.deny);
    return values;
}

Result<CallScope> read_call_scope(const bridge::ScopeLists& values,
                                  const BaseDirectoryResolver& resolver) {
    auto allowed = read_entries(values.allow, resolver);
    if (!allowed) return std::unexpected(allowed.error());
    // Denied values are read only after every allowed value has read, so an allow failure is the
    // one reported.
    auto denied = read_entries(values.deny, resolver);
    if (!denied) return std::unexpected(denied.error());
    return CallScope{std::move(*allowed), std::move(*denied)};
}

bool url_allowed(const CallScope& scope, std::string_view url,
                 const std::optional<std::string>& with) {
    auto matches = [&](const Entry& entry) { return entry.matches_url(url, with); };
    // Deny wins over allow: a URL matched by both lists is refused, and an empty allow list
    // refuses every URL.
    if (std::ranges::any_of(scope.denied, matches)) return false;
    return std::ranges::any_of(scope.allowed, matches);
}

}  // namespace larkspan::opener
