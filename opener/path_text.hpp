#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace larkspan::opener {

// The components of a path text: "/" first for an absolute path, "." first
// for a path written "./…", then the names in order. Repeated separators and
// other "." components vanish; ".." stays.
std::vector<std::string_view> path_components(std::string_view path);

// Joins components as `path_components` returns them.
std::string join_path_components(const std::vector<std::string_view>& components);

// `join_path_components(path_components(path))`: "/a//./b/" → "/a/b".
std::string normalize_path(std::string_view path);

}  // namespace larkspan::opener
