/*
 * Maps each base directory to and from its scope variable, its page name and its 1-based position,
 * all through the one table below, and builds a resolver that turns a directory into a path using
 * GLib's XDG lookups. Every lookup is a linear scan of the table, so the table's order fixes the
 * positions. The resolver keeps its own copy of the identifier and appends it to the config, data,
 * cache or state directory for the application's directories. A directory GLib leaves unset or
 * empty becomes no value, and only Resource can answer an error.
 */
#include "platform/base_directory.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <glib.h>

namespace larkspan::platform {
namespace {

// Each directory with its scope variable and the name pages use for it.
struct NamedDirectory {
    std::string_view variable;
    std::string_view name;
    BaseDirectory directory;
};

// The order here fixes the numbers that base_directory_from_position accepts, so reordering
// changes what pages get. The count must match the entries, since fewer initialisers would leave
// trailing entries with empty strings and the first enumerator.
constexpr std::array<NamedDirectory, 23> directories{{
    {"$AUDIO", "Audio", BaseDirectory::audio},
    {"$CACHE", "Cache", BaseDirectory::cache},
    {"$CONFIG", "Config", BaseDirectory::config},
    {"$DATA", "Data", BaseDirectory::data},
    {"$LOCALDATA", "LocalData", BaseDirectory::local_data},
    {"$DOCUMENT", "Document", BaseDirectory::document},
    {"$DOWNLOAD", "Download", BaseDirectory::download},
    {"$PICTURE", "Picture", BaseDirectory::picture},
    {"$PUBLIC", "Public", BaseDirectory::public_share},
    {"$VIDEO", "Video", BaseDirectory::video},
    {"$RESOURCE", "Resource", BaseDirectory::resource},
    {"$TEMP", "Temp", BaseDirectory::temp},
    {"$APPCONFIG", "AppConfig", BaseDirectory::app_config},
    {"$APPDATA", "AppData", BaseDirectory::app_data},
    {"$APPLOCALDATA", "AppLocalData", BaseDirectory::app_local_data},
    {"$APPCACHE", "AppCache", BaseDirectory::app_cache},
    {"$APPLOG", "AppLog", BaseDirectory::app_log},
    {"$DESKTOP", "Desktop", BaseDirectory::desktop},
    {"$EXE", "Executable", BaseDirectory::executable},
    {"$FONT", "Font", BaseDirectory::font},
    {"$HOME", "Home", BaseDirectory::home},
    {"$RUNTIME", "Runtime", BaseDirectory::runtime},
    {"$TEMPLATE", "Template", BaseDirectory::template_},
}};

// A null pointer and an empty string both become no value, so a directory that is unset and one
// set to "" are treated alike; otherwise the text is copied into a std::string.
std::optional<std::string> text_of(const char* directory) {
    if (directory == nullptr || *directory == '\0') return std::nullopt;
    return std::string(directory);
}

std::optional<std::string> special(GUserDirectory directory) {
    return text_of(g_get_user_special_dir(directory));
}

// A missing parent stays missing. Otherwise the parts are joined with a single "/", for example
// "/home/u/.config" and "app" give "/home/u/.config/app".
std::optional<std::string> inside(std::optional<std::string> parent, std::string_view name) {
    if (!parent) return std::nullopt;
    return *parent + "/" + std::string(name);
}

// Bundled resources sit beside the executable.
Result<std::optional<std::string>> executable_directory() {
    std::error_code error;
    // On Linux /proc/self/exe links to the running binary. Its parent is the directory, so
    // "/opt/app/bin/app" gives "/opt/app/bin".
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return fail(fmt::format("cannot find the executable's directory: {} (os error {})",
                                error.message(), error.value()));
    }
    return executable.parent_path().string();
}

}  // namespace

// Matches the whole variable exactly, with the leading "$"; anything else gives no value.
std::optional<BaseDirectory> base_directory_from_variable(std::string_view variable) {
    for (const auto& entry : directories) {
        if (entry.variable == variable) return entry.directory;
    }
    return std::nullopt;
}

std::optional<BaseDirectory> base_directory_from_name(std::string_view name) {
    for (const auto& entry : directories) {
        if (entry.name == name) return entry.directory;
    }
    return std::nullopt;
}

// Counted from 1, so 1 is Audio and 23 is directories[22], Template. Both 0 and anything past the
// table's size give no value.
std::optional<BaseDirectory> base_directory_from_position(std::uint64_t position) {
    if (position == 0 || position > directories.size()) return std::nullopt;
    return directories[position - 1].directory;
}

// A value missing from the table answers an empty view.
std::string_view base_directory_name(BaseDirectory directory) {
    for (const auto& entry : directories) {
        if (entry.directory == directory) return entry.name;
    }
    return {};
}

// The lambda holds the identifier moved into it, so the resolver stays usable after the caller's
// string is gone. Each call asks GLib again.
BaseDirectoryResolver xdg_base_directories(std::string identifier) {
    return [identifier = std::move(identifier)](
               BaseDirectory directory) -> Result<std::optional<std::string>> {
        switch (directory) {
            case BaseDirectory::audio:
                return special(G_USER_DIRECTORY_MUSIC);
            case BaseDirectory::cache:
                return text_of(g_get_user_cache_dir());
            case BaseDirectory::config:
                return text_of(g_get_user_config_dir());
            case BaseDirectory::data:
            // Data and LocalData resolve to the same XDG data directory, and AppData and
            // AppLocalData follow the same rule below.
            case BaseDirectory::local_data:
                return text_of(g_get_user_data_dir());
            case BaseDirectory::document:
                return special(G_USER_DIRECTORY_DOCUMENTS);
            case BaseDirectory::download:
                return special(G_USER_DIRECTORY_DOWNLOAD);
            case BaseDirectory::picture:
                return special(G_USER_DIRECTORY_PICTURES);
            case BaseDirectory::public_share:
                return special(G_USER_DIRECTORY_PUBLIC_SHARE);
            case BaseDirectory::video:
                return special(G_USER_DIRECTORY_VIDEOS);
            case BaseDirectory::resource:
                // This is the only case that can answer an error, when the executable's link
                // cannot be read.
                return executable_directory();
            case BaseDirectory::temp:
                return text_of(g_get_tmp_dir());
            case BaseDirectory::app_config:
                return inside(text_of(g_get_user_config_dir()), identifier);
            case BaseDirectory::app_data:
            case BaseDirectory::app_local_data:
                return inside(text_of(g_get_user_data_dir()), identifier);
            case BaseDirectory::app_cache:
                return inside(text_of(g_get_user_cache_dir()), identifier);
            case BaseDirectory::app_log:
                return inside(text_of(g_get_user_state_dir()), identifier);
            case BaseDirectory::desktop:
                return special(G_USER_DIRECTORY_DESKTOP);
            case BaseDirectory::executable:
                // Executable means the user's ~/.local/bin, not the running binary's directory,
                // which Resource gives.
                return inside(text_of(g_get_home_dir()), ".local/bin");
            case BaseDirectory::font:
                return inside(text_of(g_get_user_data_dir()), "fonts");
            case BaseDirectory::home:
                return text_of(g_get_home_dir());
            // Only a session that has a runtime directory names one.
            case BaseDirectory::runtime:
                return text_of(g_getenv("XDG_RUNTIME_DIR"));
            case BaseDirectory::template_:
                return special(G_USER_DIRECTORY_TEMPLATES);
        }
        // Only a value outside the listed enumerators reaches this line, and it answers no value.
        return std::optional<std::string>();
    };
}

}  // namespace larkspan::platform
