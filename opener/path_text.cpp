/*
 * Works on path text alone and never touches the file system. path_components returns views into
 * its argument, so that text must outlive the components it produces.
 */
#include "opener/path_text.hpp"

namespace larkspan::opener {

std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> components;
    if (path.starts_with('/')) components.push_back("/");
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        const std::string_view name = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        // Empty names come from repeated or trailing separators, as in "a//b/".
        if (name.empty()) continue;
        // Only a leading "." is kept, as in "./a".
        if (name == "." && !components.empty()) continue;
        components.push_back(name);
    }
    return components;
}

std::string join_path_components(const std::vector<std::string_view>& components) {
    std::string joined;
    for (const auto component : components) {
        // No separator is added after the leading "/" component, so ["/", "a", "b"] joins to
        // "/a/b" and not "//a/b".
        if (!joined.empty() && !joined.ends_with('/')) joined += '/';
        joined += component;
    }
    return joined;
}

std::string normalize_path(std::string_view path) {
    return join_path_components(path_components(path));
}

}  // namespace larkspan::opener
