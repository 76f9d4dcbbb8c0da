/*
 * Registers the window commands from two tables: query functions that read an answer off a window
 * or the shell, and WindowStates flags answered as JSON booleans. Each entry is wrapped in a
 * command that asserts the UI thread and resolves the target window from the optional label or the
 * caller before running. monitor_from_point is added on its own because it takes coordinates.
 * Positions the display server does not report fail with a message rather than giving a made-up
 * value.
 */
#include "extensions/window_extension.hpp"

#include <tuple>
#include <utility>

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "base/ui_thread.hpp"
#include "bridge/page_scripts.hpp"
#include "extensions/window_target.hpp"
#include "shell/shell.hpp"

namespace larkspan::extensions {

namespace {

using bridge::Answer;
using shell::Invocation;
using shell::Shell;

// Wayland tells no client where its window or the pointer is; the shell does
// not make a position up.
constexpr std::string_view position_unknown =
    "the window's position is not known: the display server does not tell it";
constexpr std::string_view cursor_unknown =
    "the cursor position is not known: the display server does not tell it";

// Every query below ends here: any JSON value is serialized into an ok answer.
Result<Answer> json_answer(const boost::json::value& value) {
    return Answer::ok_json(boost::json::serialize(value));
}

Result<Answer> position_answer(const std::optional<platform::PhysicalPosition>& position,
                               std::string_view unknown) {
    // An absent position fails with the given message, so pages see an error instead of guessed
    // coordinates.
    if (!position) return fail(std::string(unknown));
    return json_answer(position_json(*position));
}

// A command that reads its answer off the target window.
using WindowQuery = Result<Answer> (*)(Shell&, platform::Window&);

// A state flag of the window.
using StateFlag = bool platform::WindowStates::*;

// The point is compared directly with each monitor's position and size, with no scaling.
struct PointArgs {
    std::optional<std::string> label;
    double x = 0;
    double y = 0;
    static auto keys() {
        return std::tuple{bridge::arg("label", &PointArgs::label), bridge::arg("x", &PointArgs::x),
                          bridge::arg("y", &PointArgs::y)};
    }
};

// The rectangle is half-open. A monitor at (1920, 0) sized 1920×1080 holds x from 1920 up to but
// not including 3840, so a point on the shared edge of two side-by-side monitors belongs to the
// right one only.
bool contains(const platform::Monitor& monitor, double x, double y) {
    const double left = static_cast<double>(monitor.position.x);
    const double top = static_cast<double>(monitor.position.y);
    return x >= left && y >= top && x < left + static_cast<double>(monitor.size.width) &&
           y < top + static_cast<double>(monitor.size.height);
}

}  // namespace

std::optional<std::string> WindowExtension::page_script() const {
    return std::string(bridge::window_extension_script());
}

WindowExtension::WindowExtension() {
    // Captureless lambdas convert to the plain function pointer WindowQuery, which lets them share
    // one array; a lambda that captured anything could not go in it.
    const std::pair<const char*, WindowQuery> queries[] = {
        {"title",
         [](Shell&, platform::Window& window) {
             return json_answer(boost::json::string(window.title()));
         }},
        {"inner_size",
         [](Shell&, platform::Window& window) {
             return json_answer(size_json(window.geometry().inner_size));
         }},
        {"outer_size",
         [](Shell&, platform::Window& window) {
             return json_answer(size_json(window.geometry().outer_size));
         }},
        {"inner_position",
         [](Shell&, platform::Window& window) {
             return position_answer(window.geometry().inner_position, position_unknown);
         }},
        {"outer_position",
         [](Shell&, platform::Window& window) {
             return position_answer(window.geometry().outer_position, position_unknown);
         }},
        {"scale_factor",
         [](Shell&, platform::Window& window) {
             return json_answer(scale_json(window.scale_factor()));
         }},
        {"theme",
         [](Shell&, platform::Window& window) {
             return json_answer(boost::json::string(window.dark_theme() ? "dark" : "light"));
         }},
        {"current_monitor",
         [](Shell&, platform::Window& window) {
             auto monitor = window.current_monitor();
             // A window the platform places on no monitor answers JSON null.
             return json_answer(monitor ? monitor_json(*monitor) : boost::json::value(nullptr));
         }},
        {"primary_monitor",
         [](Shell& shell, platform::Window&) {
             // The first monitor marked primary wins; if none is marked, the answer is null.
             for (const auto& monitor : shell.monitors()) {
                 if (monitor.primary) return json_answer(monitor_json(monitor));
             }
             return json_answer(nullptr);
         }},
        {"available_monitors",
         [](Shell& shell, platform::Window&) {
             boost::json::array list;
             for (const auto& monitor : shell.monitors()) list.push_back(monitor_json(monitor));
             return json_answer(list);
         }},
        {"cursor_position",
         [](Shell& shell, platform::Window&) {
             // The answer ignores the window, but the wrapper has already resolved it, so an
             // unknown label fails before the cursor is read.
             return position_answer(shell.cursor_position(), cursor_unknown);
         }},
        {"get_all_windows",
         [](Shell& shell, platform::Window&) {
             boost::json::array labels;
             for (const auto& label : open_window_labels(shell)) labels.emplace_back(label);
             return json_answer(labels);
         }},
        // Mobile platforms' notions; a desktop window has neither.
        {"activity_name",
         [](Shell&, platform::Window&) { return Result<Answer>(Answer::ok_null()); }},
        {"scene_identifier",
         [](Shell&, platform::Window&) { return Result<Answer>(Answer::ok_null()); }},
        // The double click on a drag region: a window that cannot be
        // maximised stays as it is.
        {"internal_toggle_maximize",
         [](Shell&, platform::Window& window) {
             const auto states = window.states();
             // Toggling needs the window both resizable and maximizable; if either flag is off,
             // the window is left unchanged and the page still gets null.
             if (states.resizable && states.maximizable) window.toggle_maximize();
             return Result<Answer>(Answer::ok_null());
         }},
    };
    for (const auto& [name, query] : queries) {
        commands_.add(
            name, [query](Shell& shell, const Invocation& call, TargetArgs args) -> Result<Answer> {
                LARKSPAN_ASSERT_UI_THREAD();
                auto window = target_window(shell, call, args.label);
                if (!window) return std::unexpected(window.error());
                return query(shell, **window);
            });
    }

    const std::pair<const char*, StateFlag> flags[] = {
        {"is_focused", &platform::WindowStates::focused},
        {"is_fullscreen", &platform::WindowStates::fullscreen},
        {"is_maximized", &platform::WindowStates::maximized},
        {"is_minimized", &platform::WindowStates::minimized},
        {"is_visible", &platform::WindowStates::visible},
        {"is_decorated", &platform::WindowStates::decorated},
        {"is_resizable", &platform::WindowStates::resizable},
        {"is_maximizable", &platform::WindowStates::maximizable},
        {"is_minimizable", &platform::WindowStates::minimizable},
        {"is_closable", &platform::WindowStates::closable},
        {"is_always_on_top", &platform::WindowStates::always_on_top},
        {"is_enabled", &platform::WindowStates::enabled},
    };
    for (const auto& [name, flag] : flags) {
        commands_.add(
            name, [flag](Shell& shell, const Invocation& call, TargetArgs args) -> Result<Answer> {
                LARKSPAN_ASSERT_UI_THREAD();
                auto window = target_window(shell, call, args.label);
                if (!window) return std::unexpected(window.error());
                // Reads the flag through its member pointer, so is_visible answers
                // states().visible as JSON true or false.
                return json_answer((*window)->states().*flag);
            });
    }

    commands_.add("monitor_from_point",
                  [](Shell& shell, const Invocation& call, PointArgs args) -> Result<Answer> {
                      LARKSPAN_ASSERT_UI_THREAD();
                      // The window is looked up only so that a bad label fails. The first monitor
                      // the shell lists that holds the point answers, and the answer is null when
                      // none does.
                      auto window = target_window(shell, call, args.label);
                      if (!window) return std::unexpected(window.error());
                      for (const auto& monitor : shell.monitors()) {
                          if (contains(monitor, args.x, args.y)) {
                              return json_answer(monitor_json(monitor));
                          }
                      }
                      return json_answer(nullptr);
                  });
}

}  // namespace larkspan::extensions
