#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/base_directory.hpp"

namespace larkspan::opener {

using platform::base_directory_from_name;
using platform::base_directory_from_variable;
using platform::BaseDirectory;
using platform::BaseDirectoryResolver;
using platform::xdg_base_directories;

// Resolves a scope path: a leading variable component becomes its directory,
// every ".." component is dropped, repeated separators and "." components
// vanish. No value when the variable names a directory the system lacks.
Result<std::optional<std::string>> resolve_scope_path(std::string_view path,
                                                      const BaseDirectoryResolver& resolver);

}  // namespace larkspan::opener
