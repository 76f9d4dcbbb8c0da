#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace larkspan::platform {

// The base directories of the user and the application. The opener's scope
// paths start from them as variables ("$HOME", "$APPDATA"…), the path
// commands name them ("Home", "AppData"…): one table serves both.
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

// The directory at `position` in the list above, counted from 1 (Audio = 1,
// Template = 23), as pages may send it instead of its name.
std::optional<BaseDirectory> base_directory_from_position(std::uint64_t position);

// The name pages use for a directory ("AppData").
std::string_view base_directory_name(BaseDirectory directory);

// Tells which directory a base directory stands for: a path, no value when
// this system has no such directory, or an error when it cannot be told.
using BaseDirectoryResolver = std::function<Result<std::optional<std::string>>(BaseDirectory)>;

// The XDG directories of the current user; the application's own directories
// are named after `identifier` inside them.
BaseDirectoryResolver xdg_base_directories(std::string identifier);

}  // namespace larkspan::platform
