#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace larkspan::opener {

// The directories a scope path may start from, written "$HOME", "$APPDATA"…
enum class BaseDirectory {
    audio,
    cache,
    config,
    data,
    local_data,
    document,
    download,
    picture,
    public_share,
    video,
    resource,
    temp,
    app_config,
    app_data,
    app_local_data,
    app_cache,
    app_log,
    desktop,
    executable,
    font,
    home,
    runtime,
    template_,
};

// The directory named by a variable such as "$HOME" (exact, case-sensitive).
std::optional<BaseDirectory> base_directory_from_variable(std::string_view variable);

// The directory named as pages name it: "Home", "AppData", "Executable"…
// (exact, case-sensitive).
std::optional<BaseDirectory> base_directory_from_name(std::string_view name);

// Tells which directory a base directory stands for: a path, no value when
// this system has no such directory, or an error when it cannot be told.
using BaseDirectoryResolver = std::function<Result<std::optional<std::string>>(BaseDirectory)>;

// The XDG directories of the current user; the application's own directories
// are named after `identifier` inside them.
BaseDirectoryResolver xdg_base_directories(std::string identifier);

// Resolves a scope path: a leading variable component becomes its directory,
// every ".." component is dropped, repeated separators and "." components
// vanish. No value when the variable names a directory the system lacks.
Result<std::optional<std::string>> resolve_scope_path(std::string_view path,
                                                      const BaseDirectoryResolver& resolver);

}  // namespace larkspan::opener
