/*
 * Registers the path commands. Each command reads its JSON arguments into a small struct, answers
 * with the matching posix_path function, and sends the result back as a JSON string. Only resolve
 * and resolve_directory use state set at construction. resolve calls the working-directory
 * function on every use. resolve_directory uses the injected directory resolver, or else builds
 * one per call from the application's identifier, turns a name or number into a base directory,
 * and joins the optional path under it.
 */
#include "extensions/path_extension.hpp"

#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "bridge/page_scripts.hpp"
#include "extensions/posix_path.hpp"
#include "shell/shell.hpp"

namespace larkspan::extensions {

namespace {

using shell::Invocation;
using shell::Shell;

// Each keys() pairs an argument name with the member it fills.
struct PathArgs {
    std::string path;
    static auto keys() { return std::tuple{bridge::arg("path", &PathArgs::path)}; }
};

struct BasenameArgs {
    std::string path;
    // When absent, basename cuts nothing from the name.
    std::optional<std::string> ext;
    static auto keys() {
        return std::tuple{bridge::arg("path", &BasenameArgs::path),
                          bridge::arg("ext", &BasenameArgs::ext)};
    }
};

struct PathsArgs {
    std::vector<std::string> paths;
    static auto keys() { return std::tuple{bridge::arg("paths", &PathsArgs::paths)}; }
};

struct DirectoryArgs {
    // Kept as raw JSON because a page may send either a name or a number; read_directory tells
    // them apart.
    boost::json::value directory;
    std::optional<std::string> path;
    static auto keys() {
        return std::tuple{bridge::arg("directory", &DirectoryArgs::directory),
                          bridge::arg("path", &DirectoryArgs::path)};
    }
};

// Serializing as a JSON string quotes and escapes the text, so paths with quotes or backslashes
// arrive intact.
Result<bridge::Answer> text_answer(std::string_view text) {
    return bridge::Answer::ok_json(boost::json::serialize(boost::json::string(text)));
}

Result<std::string> process_working_directory() {
    std::error_code error;
    auto directory = std::filesystem::current_path(error);
    if (error) {
        return fail(fmt::format("cannot read the working directory: {} (os error {})",
                                error.message(), error.value()));
    }
    return directory.string();
}

// The directory a page names: its name ("AppData") or its number in the
// table, from 1 (Audio) to 23 (Template).
Result<platform::BaseDirectory> read_directory(const boost::json::value& value) {
    // Strings are looked up by name and positive numbers by position. A zero or negative signed
    // integer passes the type test and leaves the directory empty, so it fails below as an invalid
    // value. Only values that are neither string nor integer, doubles included, fail as a wrong
    // type.
    std::optional<platform::BaseDirectory> directory;
    if (const auto* name = value.if_string()) {
        directory = platform::base_directory_from_name(std::string_view(*name));
    } else if (const auto* number = value.if_uint64()) {
        directory = platform::base_directory_from_position(*number);
    } else if (const auto* number = value.if_int64(); number != nullptr && *number > 0) {
        directory = platform::base_directory_from_position(static_cast<std::uint64_t>(*number));
    } else if (!value.is_int64()) {
        return fail(fmt::format(
            "invalid args `directory` for command `resolve_directory`: invalid type: {}, "
            "expected a base directory name or number",
            bridge::describe_json_value(value)));
    }
    if (!directory) {
        return fail(fmt::format(
            "invalid args `directory` for command `resolve_directory`: invalid value: {}, "
            "expected a base directory name such as \"Home\" or \"AppData\", or its number "
            "from 1 to 23",
            bridge::describe_json_value(value)));
    }
    return *directory;
}

}  // namespace

PathExtension::PathExtension(std::optional<platform::BaseDirectoryResolver> directories,
                             WorkingDirectory working_directory)
    : directories_(std::move(directories)), working_directory_(std::move(working_directory)) {
    // With no function given, every resolve reads the process's working directory at the moment it
    // runs.
    if (!working_directory_) working_directory_ = process_working_directory;

    commands_.add("basename", [](Shell&, const Invocation&, BasenameArgs args) {
        return text_answer(posix_path::basename(args.path, args.ext.value_or("")));
    });
    commands_.add("dirname", [](Shell&, const Invocation&, PathArgs args) {
        return text_answer(posix_path::dirname(args.path));
    });
    commands_.add("extname", [](Shell&, const Invocation&, PathArgs args) {
        return text_answer(posix_path::extname(args.path));
    });
    commands_.add(
        "is_absolute", [](Shell&, const Invocation&, PathArgs args) -> Result<bridge::Answer> {
            // Answers the bare JSON literal true or false, not a quoted string.
            return bridge::Answer::ok_json(posix_path::is_absolute(args.path) ? "true" : "false");
        });
    commands_.add("normalize", [](Shell&, const Invocation&, PathArgs args) {
        return text_answer(posix_path::normalize(args.path));
    });
    commands_.add("join", [](Shell&, const Invocation&, PathsArgs args) {
        return text_answer(posix_path::join(args.paths));
    });
    commands_.add("resolve",
                  [this](Shell&, const Invocation&, PathsArgs args) -> Result<bridge::Answer> {
                      // If the working directory cannot be read, the command fails rather than
                      // resolving against nothing.
                      auto working_directory = working_directory_();
                      if (!working_directory) return std::unexpected(working_directory.error());
                      return text_answer(posix_path::resolve(args.paths, *working_directory));
                  });
    commands_.add(
        "resolve_directory",
        [this](Shell& shell, const Invocation&, DirectoryArgs args) -> Result<bridge::Answer> {
            auto directory = read_directory(args.directory);
            if (!directory) return std::unexpected(directory.error());
            // An injected resolver takes precedence; otherwise one is built on every call from the
            // XDG directories for the configured identifier.
            const auto resolver =
                directories_ ? *directories_
                             : platform::xdg_base_directories(shell.context().config.identifier);
            auto path = resolver(*directory);
            if (!path) return std::unexpected(path.error());
            // The resolver can fall short in two ways. An error is passed on as it is, and an
            // empty answer means this system lacks the directory, which is reported by name.
            if (!*path) {
                return fail(fmt::format("the {} directory is not available on this system",
                                        platform::base_directory_name(*directory)));
            }
            // Joining also normalizes, so a base of "/home/u/.config/app" with path "logs/./a.txt"
            // gives "/home/u/.config/app/logs/a.txt".
            std::vector<std::string> parts{std::move(**path)};
            if (args.path) parts.push_back(std::move(*args.path));
            return text_answer(posix_path::join(parts));
        });
}

std::optional<std::string> PathExtension::page_script() const {
    return std::string(bridge::path_extension_script());
}

}  // namespace larkspan::extensions
