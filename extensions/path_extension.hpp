#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/base_directory.hpp"
#include "shell/extension.hpp"

namespace larkspan::extensions {

// Path text commands with POSIX rules (basename, dirname, extname,
// is_absolute, join, normalize, resolve) and resolve_directory, which names
// the user's and the application's base directories from the one table the
// opener's scope variables use. Only resolve and resolve_directory look
// outside their arguments: at the working directory and the desktop's
// directories. Nothing touches the file system.
class PathExtension final : public shell::Extension {
  public:
    using WorkingDirectory = std::function<Result<std::string>()>;

    // Tests may stand in for the desktop's directories and the working
    // directory; by default they are the XDG directories named after the
    // application's identifier and the process's working directory.
    explicit PathExtension(std::optional<platform::BaseDirectoryResolver> directories = {},
                           WorkingDirectory working_directory = {});

    std::string_view name() const override { return "path"; }
    std::optional<std::string> page_script() const override;

  private:
    std::optional<platform::BaseDirectoryResolver> directories_;
    WorkingDirectory working_directory_;
};

}  // namespace larkspan::extensions
