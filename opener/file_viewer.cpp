#include "opener/file_viewer.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gio/gio.h>

#include "opener/launcher.hpp"
#include "opener/os_error.hpp"
#include "opener/process.hpp"

namespace larkspan::opener {
namespace {

constexpr int kShowItemsTimeoutMs = 5000;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A private connection: the shared session-bus singleton would keep a bus
// address for the life of the process.
std::unique_ptr<GDBusConnection, GObjectUnref> connect_session_bus() {
    GError* error = nullptr;
    std::unique_ptr<gchar, GFree> address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    ErrorPtr address_error(error);
    if (!address) return nullptr;
    const auto flags =
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    std::unique_ptr<GDBusConnection, GObjectUnref> connection(
        g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, &error));
    ErrorPtr connect_error(error);
    return connection;
}

bool file_manager_shows(const std::vector<std::string>& uris) {
    auto bus = connect_session_bus();
    if (!bus) return false;
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& uri : uris) g_variant_builder_add(&items, "s", uri.c_str());
    GError* error = nullptr;
    std::unique_ptr<GVariant, GVariantUnref> reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &error));
    ErrorPtr call_error(error);
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return reply != nullptr;
}

}  // namespace

Result<std::vector<std::string>> canonical_items(const std::vector<std::string>& paths) {
    std::vector<std::string> items;
    items.reserve(paths.size());
    for (const auto& path : paths) {
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
        if (!resolved) return fail(os_error_text(errno));
        items.emplace_back(resolved.get());
    }
    return items;
}

Result<std::vector<std::string>> file_uris(const std::vector<std::string>& paths) {
    std::vector<std::string> uris;
    uris.reserve(paths.size());
    for (const auto& path : paths) {
        GError* error = nullptr;
        std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, &error));
        ErrorPtr owned(error);
        if (!uri) return fail(error != nullptr ? error->message : "invalid file path");
        uris.emplace_back(uri.get());
    }
    return uris;
}

Result<void> show_in_file_manager(const std::vector<std::string>& canonical_paths) {
    auto uris = file_uris(canonical_paths);
    if (!uris) return std::unexpected(uris.error());
    if (file_manager_shows(*uris)) return {};
    if (canonical_paths.empty()) return {};
    const auto folder = std::filesystem::path(canonical_paths.front()).parent_path();
    return spawn_detached({std::string(kSystemLauncher), folder.string()});
}

}  // namespace larkspan::opener
