#include "shell/window_events.hpp"

#include <cmath>

#include <glib.h>
#include <boost/json.hpp>

namespace larkspan::shell {

namespace json = boost::json;
namespace we = window_event;

namespace {

// Rounds to the nearest pixel and clamps at zero: a width of 100.4 at scale 1.5 is 150.6, giving
// 151, and a product that rounds to zero or below gives 0.
std::uint64_t physical_size(double points, double scale) {
    double value = std::round(points * scale);
    return value <= 0 ? 0 : static_cast<std::uint64_t>(value);
}

// Positions keep their sign and llround rounds halves away from zero: x = -10.25 at scale 2 is
// -20.5, giving -21.
std::int64_t physical_position(double points, double scale) {
    return static_cast<std::int64_t>(std::llround(points * scale));
}

json::object position(double x, double y, double scale) {
    return {{"x", physical_position(x, scale)}, {"y", physical_position(y, scale)}};
}

Result<json::array> utf8_paths(const std::vector<std::string>& paths) {
    json::array out;
    for (const auto& path : paths) {
        // Stops at the first path that is not valid UTF-8 and fails the whole event, so a partial
        // path list is never sent.
        if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
            return fail("path contains invalid UTF-8 characters");
        }
        out.emplace_back(path);
    }
    return out;
}

Result<PageEvent> with_paths(std::string name, const std::vector<std::string>& paths, double x,
                             double y, double scale) {
    auto list = utf8_paths(paths);
    if (!list) return std::unexpected(list.error());
    json::object payload{{"paths", std::move(*list)}, {"position", position(x, y, scale)}};
    return PageEvent{std::move(name), json::serialize(payload)};
}

PageEvent named(std::string name, const json::value& payload) {
    return PageEvent{std::move(name), json::serialize(payload)};
}

}  // namespace

Result<PageEvent> to_page_event(const WindowEvent& event) {
    return std::visit(
        [](const auto& e) -> Result<PageEvent> {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, we::Resized>) {
                return named("kavra://resize",
                             json::object{{"width", physical_size(e.width, e.scale)},
                                          {"height", physical_size(e.height, e.scale)}});
            } else if constexpr (std::is_same_v<E, we::Moved>) {
                return named("kavra://move", position(e.x, e.y, e.scale));
            } else if constexpr (std::is_same_v<E, we::CloseRequested>) {
                // Events without data carry a JSON null payload, serialised as the text null.
                return named("kavra://close-requested", nullptr);
            } else if constexpr (std::is_same_v<E, we::Destroyed>) {
                return named("kavra://destroyed", nullptr);
            } else if constexpr (std::is_same_v<E, we::Focused>) {
                return named("kavra://focus", nullptr);
            } else if constexpr (std::is_same_v<E, we::Blurred>) {
                return named("kavra://blur", nullptr);
            } else if constexpr (std::is_same_v<E, we::ScaleChanged>) {
                json::object size{{"width", physical_size(e.width, e.scale)},
                                  {"height", physical_size(e.height, e.scale)}};
                return named("kavra://scale-change",
                             json::object{{"scaleFactor", e.scale}, {"size", std::move(size)}});
            } else if constexpr (std::is_same_v<E, we::DragEnter>) {
                return with_paths("kavra://drag-enter", e.paths, e.x, e.y, e.scale);
            } else if constexpr (std::is_same_v<E, we::DragOver>) {
                return named("kavra://drag-over",
                             json::object{{"position", position(e.x, e.y, e.scale)}});
            } else if constexpr (std::is_same_v<E, we::DragDrop>) {
                return with_paths("kavra://drag-drop", e.paths, e.x, e.y, e.scale);
            } else if constexpr (std::is_same_v<E, we::DragLeave>) {
                return named("kavra://drag-leave", nullptr);
            } else {
                // Any alternative not matched above lands here and is read as a theme change
                // through its dark member.
                return named("kavra://theme-changed", json::string(e.dark ? "dark" : "light"));
            }
        },
        event);
}

bool WindowEventFilter::admit(const WindowEvent& event) {
    if (const auto* moved = std::get_if<we::Moved>(&event)) {
        // Comparison is in rounded physical pixels, so moves that round to the same pixel are
        // dropped: x 10.2 and then 10.4 at scale 1 both give 10.
        std::pair<long long, long long> now{physical_position(moved->x, moved->scale),
                                            physical_position(moved->y, moved->scale)};
        if (last_position_ == now) return false;
        last_position_ = now;
    } else if (const auto* scaled = std::get_if<we::ScaleChanged>(&event)) {
        // This is an exact double comparison. When set_scale was never called, the first scale
        // event always passes.
        if (last_scale_ == scaled->scale) return false;
        last_scale_ = scaled->scale;
    }
    return true;
}

}  // namespace larkspan::shell
