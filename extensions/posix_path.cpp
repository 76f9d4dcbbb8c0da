#include "extensions/posix_path.hpp"

#include <ranges>

namespace larkspan::extensions::posix_path {
namespace {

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
    if (dot == std::string::npos || dot == 0 || name == "..") return "";
    return name.substr(dot);
}

bool is_absolute(std::string_view path) {
    return path.starts_with('/');
}

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    std::string normalized = fold_names(path, !absolute);
    if (normalized.empty() && !absolute) normalized = ".";
    if (!normalized.empty() && path.ends_with('/')) normalized += '/';
    return absolute ? "/" + normalized : normalized;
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
    std::string combined;
    bool absolute = false;
    for (const auto& part : parts | std::views::reverse) {
        if (part.empty()) continue;
        combined = part + "/" + combined;
        if (is_absolute(part)) {
            absolute = true;
            break;
        }
    }
    if (!absolute) combined = std::string(working_directory) + "/" + combined;
    return "/" + fold_names(combined, false);
}

}  // namespace larkspan::extensions::posix_path
