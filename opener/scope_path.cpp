/*
 * Turns a written scope path into an absolute pattern text, replacing a leading base-directory
 * variable with the resolver's directory. Failures from the resolver are returned as errors, while
 * a directory the system lacks yields an empty optional.
 */
#include "opener/scope_path.hpp"

#include <vector>

#include "opener/path_text.hpp"

namespace larkspan::opener {

Result<std::optional<std::string>> resolve_scope_path(std::string_view path,
                                                      const BaseDirectoryResolver& resolver) {
    std::vector<std::string_view> components = path_components(path);
    std::string base;
    if (!components.empty()) {
        if (auto variable = base_directory_from_variable(components.front())) {
            auto directory = resolver(*variable);
            if (!directory) return std::unexpected(directory.error());
            // An empty optional, not an error, so callers can skip the entry.
            if (!*directory) return std::optional<std::string>();
            base = **directory;
            components.erase(components.begin());
        }
    }
    // Every ".." is removed, not resolved, so a variable followed by "../etc" stays under the base
    // directory as "<base>/etc".
    std::erase(components, std::string_view(".."));
    std::vector<std::string_view> joined;
    // Without a variable the components are joined as written, so a relative path stays relative.
    if (!base.empty()) joined.push_back(base);
    joined.insert(joined.end(), components.begin(), components.end());
    return join_path_components(joined);
}

}  // namespace larkspan::opener
