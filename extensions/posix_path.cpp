/*
 * Implements the path text operations on string views without touching the file system. fold_names
 * is the shared core. normalize, and join through it, fold relative paths with their leading ".."
 * kept. resolve instead prefixes its combined text with "/" and folds with such ".." dropped.
 */
#include "extensions/posix_path.hpp"

#include <ranges>

namespace larkspan::extensions::posix_path {
namespace {

// A lone "/" is kept so the root survives: "a//" → "a", "///" → "/".
std::string_view without_trailing_separators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The names of `path` with "." and empty names dropped and "name/.." folded;
// ".." that climbs above the start is kept when `keep_leading_up` is set.
std::string fold_names(std::string_view path, bool keep_leading_up) {
    std::vector<std::string_view> names;
    for (auto part : path | std::views::split('/')) {
        const std::string_view name(part.begin(), part.end());
        if (name.empty() || name == ".") continue;
        // With keep_leading_up set, "a/../../b" gives "../b": the first ".." removes "a", and the
        // second has nothing to remove and is kept. A kept ".." is never folded by a later one.
        if (name == "..") {
            if (!names.empty() && names.back() != "..") {
                names.pop_back();
            } else if (keep_leading_up) {
                names.push_back(name);
            }
            continue;
        }
        names.push_back(name);
    }
    std::string folded;
    for (const auto name : names) {
        if (!folded.empty()) folded += '/';
        folded += name;
    }
    return folded;
}

}  // namespace

std::string basename(std::string_view path, std::string_view ext) {
    path = without_trailing_separators(path);
    if (path == "/") return "";
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    // The name must be longer than ext, so basename("a.txt", "a.txt") stays "a.txt".
    if (!ext.empty() && path.size() > ext.size() && path.ends_with(ext)) {
        path.remove_suffix(ext.size());
    }
    return std::string(path);
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    path = without_trailing_separators(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    std::string_view parent = path.substr(0, slash);
    while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
    return parent.empty() ? "/" : std::string(parent);
}

std::string extname(std::string_view path) {
    const std::string name = basename(path);
    const auto dot = name.rfind('.');
    // A dot at 0 rules out "." and hidden names; ".." is excluded by name.
    if (dot == std::string::npos || dot == 0 || name == "..") return "";
    return name.substr(dot);
}

bool is_absolute(std::string_view path) {
    return path.starts_with('/');
}

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    // Absolute paths drop ".." that would climb above the root: "/../a" → "/a".
    const std::string names = fold_names(path, !absolute);
    std::string normalized;
    if (absolute) normalized.push_back('/');
    normalized.append(names);
    if (normalized.empty()) normalized.push_back('.');
    // One trailing separator survives the fold, so "a/b/" stays "a/b/" and "./" stays "./".
    if (path.ends_with('/') && normalized != "/") normalized.push_back('/');
    return normalized;
}

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view working_directory) {
    // The parts that count, from the last absolute one (or the working
    // directory) on, joined with separators; folding makes it one path.
    auto first = parts.end();
    bool absolute = false;
    // For ["a", "/b", "c/.."], first stops at "/b", the combined text is "//b/c/..", and the
    // answer is "/b".
    while (first != parts.begin() && !absolute) {
        --first;
        absolute = is_absolute(*first);
    }
    std::string combined;
    // With no absolute part the working directory leads, so ["x"] under "/w" gives "/w/x", and no
    // parts at all give "/w" folded.
    if (!absolute) combined.append(working_directory);
    for (auto part = first; part != parts.end(); ++part) {
        combined.push_back('/');
        combined.append(*part);
    }
    std::string resolved(1, '/');
    resolved.append(fold_names(combined, false));
    return resolved;
}

}  // namespace larkspan::extensions::posix_path
