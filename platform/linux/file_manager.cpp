/*
 * Turns local paths into file URIs and asks the session's file manager to show them through one
 * synchronous FileManager1 ShowItems call. Each request opens its own session bus connection and
 * closes it after the call. A path that cannot be converted is returned as an error. Any bus
 * failure ends up as false instead.
 */
#include "platform/linux/file_manager.hpp"

#include <gio/gio.h>

#include "platform/glib_ptr.hpp"

namespace larkspan::platform::linux_desktop {
namespace {

// The call waits at most this long (five seconds) for an answer; after that it counts as no reply.
constexpr int show_items_timeout_ms = 5000;

// A private connection: the shared session-bus singleton would keep a bus
// address for the life of the process.
GObjectPtr<GDBusConnection> connect_session_bus() {
    const GMemoryPtr<gchar> address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, GErrorPtr().out()));
    // With no session bus address the empty pointer is returned; file_manager_shows then answers
    // false. The GError is thrown away.
    if (!address) return {};
    const auto flags =
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    return GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        address.get(), flags, nullptr, nullptr, GErrorPtr().out()));
}

bool file_manager_shows(const std::vector<std::string>& uris) {
    auto bus = connect_session_bus();
    if (!bus) return false;
    GVariantBuilder items;
    // The string array for the first ShowItems argument, holding the URIs in the given order.
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& uri : uris) g_variant_builder_add(&items, "s", uri.c_str());
    // The g_variant_new tuple is floating, so the call consumes it. Its second string is sent
    // empty.
    const GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, show_items_timeout_ms, nullptr, GErrorPtr().out()));
    // The connection is private, so it is closed here explicitly.
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    // Only whether a reply arrived matters; its contents are not read.
    return reply != nullptr;
}

}  // namespace

Result<std::vector<std::string>> file_uris(const std::vector<std::string>& paths) {
    std::vector<std::string> uris;
    uris.reserve(paths.size());
    for (const auto& path : paths) {
        GErrorPtr error;
        const GMemoryPtr<gchar> uri(g_filename_to_uri(path.c_str(), nullptr, error.out()));
        // The fallback message covers a conversion that failed without setting a GError.
        if (!uri) return fail(error ? error.message() : "invalid file path");
        uris.emplace_back(uri.get());
    }
    return uris;
}

Result<bool> show_in_file_manager(const std::vector<std::string>& canonical_paths) {
    auto uris = file_uris(canonical_paths);
    // A bad path is reported as a failure, not as false, so the caller can tell bad input apart
    // from an absent file manager.
    if (!uris) return std::unexpected(uris.error());
    return file_manager_shows(*uris);
}

}  // namespace larkspan::platform::linux_desktop
