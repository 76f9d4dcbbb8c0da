/*
 * Decides whether a page may call a command from a given window, web view and origin. The denied
 * table is consulted first, then the allowed grants for the command are filtered by origin kind
 * and by window or web view glob, and only the grants that pass are returned.
 */
#include "bridge/check_access.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "bridge/glob.hpp"
#include "bridge/url_pattern.hpp"

namespace larkspan::bridge {

namespace {

bool origin_matches(const OriginKind& grant_origin, const RequestOrigin& origin) {
    // A local grant matches only local origins; a URL grant matches only non-local origins whose
    // URL fits its pattern.
    if (grant_origin.kind == OriginKind::Kind::local) return origin.is_local();
    if (origin.is_local()) return false;
    // A pattern that cannot be evaluated matches nothing.
    return url_pattern_matches(grant_origin.url_pattern, origin.url).value_or(false);
}

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::ranges::any_of(
        patterns, [&](const std::string& pattern) { return glob_matches(pattern, label); });
}

const std::vector<CommandGrant>* find_grants(
    const std::map<std::string, std::vector<CommandGrant>>& table, std::string_view command) {
    const auto it = table.find(std::string(command));
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::vector<CommandGrant>> check_access(const CapabilitySet& capabilities,
                                                      std::string_view command,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const RequestOrigin& origin) {
    // Denials compare only the origin kind, not the window or web view patterns, so a matching
    // denial refuses the command in every window.
    if (const auto* denied = find_grants(capabilities.denied_commands, command)) {
        if (std::ranges::any_of(*denied, [&](const CommandGrant& grant) {
                return origin_matches(grant.origin, origin);
            })) {
            return std::nullopt;
        }
    }
    const auto* allowed = find_grants(capabilities.allowed_commands, command);
    // A command absent from the allowed table is refused outright.
    if (allowed == nullptr) return std::nullopt;

    std::vector<CommandGrant> kept;
    for (const CommandGrant& grant : *allowed) {
        if (!origin_matches(grant.origin, origin)) continue;
        // A grant is kept when either its web view patterns or its window patterns match; an empty
        // pattern list matches nothing, since any_of over no elements is false.
        if (any_glob_matches(grant.webview_patterns, webview_label) ||
            any_glob_matches(grant.window_patterns, window_label)) {
            kept.push_back(grant);
        }
    }
    // Refusing here keeps the promise that a returned list is never empty.
    if (kept.empty()) return std::nullopt;
    return kept;
}

std::string refusal_message(std::string_view command) {
    return fmt::format("Command {} not allowed by ACL", command);
}

}  // namespace larkspan::bridge
