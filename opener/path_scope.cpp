/*
 * Builds and checks the file-system scope for one open_path call. Each path entry's written path
 * is resolved again, expanded by scope_pattern_texts into its normalised text and a
 * canonical-prefix variant, deduplicated and compiled into globs. allows brings the requested path
 * into comparable form with comparable_path and tests denied patterns before allowed ones.
 * program_allowed checks the with program separately, over all allowed path entries.
 */
#include "opener/path_scope.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "opener/path_text.hpp"

namespace larkspan::opener {
namespace {

namespace fs = std::filesystem;

Result<std::vector<GlobPattern>> compile_entries(const std::vector<Entry>& entries,
                                                 const BaseDirectoryResolver& resolver) {
    std::vector<std::string> texts;
    for (const auto& entry : entries) {
        // URL entries are skipped, and so are path entries whose base directory was missing when
        // they were read.
        if (!entry.is_path() || !entry.path) continue;
        auto resolved = resolve_scope_path(entry.written_path, resolver);
        // Unlike read_entry, a resolution error here is not reported; the entry is silently
        // skipped.
        if (!resolved || !*resolved) continue;
        for (auto& text : scope_pattern_texts(**resolved)) {
            // A linear search keeps the first-seen order, so the same text coming from several
            // grants is compiled only once.
            if (std::ranges::find(texts, text) == texts.end()) texts.push_back(std::move(text));
        }
    }
    std::vector<GlobPattern> patterns;
    for (const auto& text : texts) {
        auto pattern = GlobPattern::compile(text);
        // The first pattern that fails to compile fails the whole build, and with it the call.
        if (!pattern) return std::unexpected(pattern.error());
        patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

}  // namespace

Result<PathScope> PathScope::build(const CallScope& scope, const BaseDirectoryResolver& resolver) {
    auto allowed = compile_entries(scope.allowed, resolver);
    if (!allowed) return std::unexpected(allowed.error());
    auto denied = compile_entries(scope.denied, resolver);
    if (!denied) return std::unexpected(denied.error());
    PathScope built;
    built.allowed_ = std::move(*allowed);
    built.denied_ = std::move(*denied);
    return built;
}

bool PathScope::allows(std::string_view requested, bool require_literal_leading_dot) const {
    const auto path = comparable_path(requested);
    if (!path) return false;
    const auto options = GlobMatchOptions::for_paths(require_literal_leading_dot);
    auto matches = [&](const GlobPattern& pattern) { return pattern.matches(*path, options); };
    // Denied patterns are tested first, so a deny always wins; an empty allowed list never allows
    // anything.
    if (std::ranges::any_of(denied_, matches)) return false;
    return std::ranges::any_of(allowed_, matches);
}

std::vector<std::string> scope_pattern_texts(std::string_view path) {
    const std::string normalized = normalize_path(path);
    std::vector<std::string> texts{normalized};
    // Patterns such as "/data/app/**" do not exist as written: walk up to the
    // first prefix that does, and keep the rest as written.
    fs::path prefix(normalized);
    std::vector<std::string> rest;
    while (!prefix.empty()) {
        std::error_code error;
        const fs::path canonical = fs::canonical(prefix, error);
        if (!error) {
            std::vector<std::string_view> components{canonical.native()};
            // Components were pushed innermost first, so they are appended in reverse to restore
            // their written order.
            for (auto it = rest.rbegin(); it != rest.rend(); ++it) components.push_back(*it);
            std::string text = join_path_components(components);
            // When nothing resolves differently, the canonical text equals the normalised one and
            // is not added a second time.
            if (text != normalized) texts.push_back(std::move(text));
            break;
        }
        const fs::path parent = prefix.parent_path();
        // The root's parent is the root itself, so the loop stops there; a relative path instead
        // ends when its prefix becomes empty.
        if (parent == prefix) break;
        rest.push_back(prefix.filename().native());
        prefix = parent;
    }
    return texts;
}

std::optional<std::string> comparable_path(std::string_view requested) {
    fs::path path(requested);
    std::error_code error;
    // Only the first link is read here; any further links in the target are resolved by canonical,
    // provided the target exists.
    if (fs::is_symlink(path, error)) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    if (fs::exists(path, error)) {
        fs::path canonical = fs::canonical(path, error);
        if (error) return std::nullopt;
        return normalize_path(canonical.native());
    }
    // A path that does not exist is compared as written, so ".." in it could
    // climb out of an allowed folder once something resolves it by text.
    const auto components = path_components(path.native());
    // Example: "/allowed/../etc/passwd", when it does not exist, yields no value and is therefore
    // refused.
    if (std::ranges::find(components, std::string_view("..")) != components.end()) {
        return std::nullopt;
    }
    return join_path_components(components);
}

bool program_allowed(const CallScope& scope, const std::optional<std::string>& with) {
    // Path entries from the denied list are never consulted, and the entry that accepts with need
    // not be the one whose pattern matched.
    return std::ranges::any_of(scope.allowed, [&](const Entry& entry) {
        return entry.is_path() && entry.app.accepts(with);
    });
}

}  // namespace larkspan::opener
