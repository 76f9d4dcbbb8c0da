// The window, webview and app commands on the fake backend: argument
// handling, answers and bad input, as a local page sends them.
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/glue/glue_fixture.hpp"

namespace larkspan::fake {
namespace {

// Sends the glue's window, webview and app extension commands through IPC on a fake backend and
// compares each JSON answer byte for byte. The helper call issues a request on the main window,
// drains the backend so the exchange settles, and reads the Kavra-Response header to tell success
// from failure. Parameterised suites hold fixed request and answer pairs for a freshly started
// Glue. The plain tests first change fields on the fake window or backend (states_value,
// geometry_value, dark, monitor_list, cursor) and then call, to show the answers follow that
// state. These two strings are the monitors a fresh Glue reports, as the suites below expect them.
constexpr std::string_view first_monitor =
    R"({"name":"DP-1","position":{"x":0,"y":0},"size":{"width":1920,"height":1200},)"
    R"("scaleFactor":1,"workArea":{"position":{"x":0,"y":32},"size":{"width":1920,"height":1168}}})";
// This one starts at x 1920, just right of the first, so the point x 2000 in
// monitor_from_point_second lands in it.
constexpr std::string_view second_monitor =
    R"({"name":"HDMI-1","position":{"x":1920,"y":0},"size":{"width":3840,"height":2160},)"
    R"("scaleFactor":2,"workArea":{"position":{"x":1920,"y":0},"size":{"width":3840,"height":2160}}})";

// ok is true only for an "ok" response header. A default Call, ok false with an empty body, stands
// for an exchange that settled without a response.
struct Call {
    bool ok = false;
    std::string body;
};

// The drain must come before the settled check: the exchange only settles once the backend has run
// its queued work. An unsettled exchange records a test failure but still falls through to the
// response check.
Call call(Glue& glue, std::string_view command, std::string body) {
    auto exchange = glue.main().ipc_request(ipc_request(command, std::move(body)));
    glue.backend.drain();
    EXPECT_TRUE(exchange->settled());
    if (!exchange->response) return {};
    // A missing header or any value other than "ok" counts as failure, and the body is kept either
    // way so the error text can be compared.
    const std::string* kind = find_header(exchange->response->headers, "Kavra-Response");
    return {kind != nullptr && *kind == "ok", exchange->response->body};
}

// answer is an owning string rather than a pointer because some answers are built at run time with
// fmt or the invalid and missing helpers.
struct CommandCase {
    const char* name;
    const char* command;
    const char* body;
    bool ok;
    std::string answer;  // the exact JSON answer
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowCommand : public testing::TestWithParam<CommandCase> {};

// Every case builds and starts its own Glue, so listener ids and window state never carry over
// between cases. The body is streamed on an ok mismatch so the error text shows.
TEST_P(WindowCommand, Answers) {
    const CommandCase& c = GetParam();
    Glue glue;
    glue.start();
    const Call answer = call(glue, c.command, c.body);
    EXPECT_EQ(answer.ok, c.ok) << answer.body;
    EXPECT_EQ(answer.body, c.answer);
}

// Builds the answer for a rejected argument as a JSON string literal, outer quotes included. For
// example, invalid("x", "title", "r") gives "invalid args `x` for command `title`: r" in quotes.
// Any quotes inside reason must already be escaped, as in the string "1" case.
std::string invalid(std::string_view key, std::string_view command, std::string_view reason) {
    return fmt::format("\"invalid args `{}` for command `{}`: {}\"", key, command, reason);
}

// The reason repeats the command and key. For example, missing("y", "monitor_from_point") ends in
// "command monitor_from_point missing required key y". A null x also yields this answer, so a null
// counts as absent.
std::string missing(std::string_view key, std::string_view command) {
    return invalid(key, command, fmt::format("command {} missing required key {}", command, key));
}

// The outer frame is 20 wider and 78 taller than the inner area (1460x978 against 1440x900).
// Monitor bounds are half-open: x 1919.5 still hits the 1920-wide first monitor, but y 1200 misses
// it. Out-of-range numbers answer null, while a string number is an error. A label must match
// exactly: empty or MAIN is not found, and null means the calling window. A non-object body acts
// like no arguments. A command outside the allowed list gets the ACL refusal.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowCommand,
    testing::Values(
        CommandCase{"title", "plugin:window|title", "{}", true, "\"Larkspan\""},
        CommandCase{"inner_size", "plugin:window|inner_size", "{}", true,
                    R"({"width":1440,"height":900})"},
        CommandCase{"outer_size", "plugin:window|outer_size", "{}", true,
                    R"({"width":1460,"height":978})"},
        CommandCase{"inner_position", "plugin:window|inner_position", "{}", true,
                    R"({"x":110,"y":154})"},
        CommandCase{"outer_position", "plugin:window|outer_position", "{}", true,
                    R"({"x":100,"y":100})"},
        CommandCase{"scale_factor", "plugin:window|scale_factor", "{}", true, "1"},
        CommandCase{"theme", "plugin:window|theme", "{}", true, "\"light\""},
        CommandCase{"is_focused", "plugin:window|is_focused", "{}", true, "true"},
        CommandCase{"is_fullscreen", "plugin:window|is_fullscreen", "{}", true, "false"},
        CommandCase{"is_maximized", "plugin:window|is_maximized", "{}", true, "false"},
        CommandCase{"is_minimized", "plugin:window|is_minimized", "{}", true, "false"},
        CommandCase{"is_visible", "plugin:window|is_visible", "{}", true, "true"},
        CommandCase{"is_decorated", "plugin:window|is_decorated", "{}", true, "true"},
        CommandCase{"is_resizable", "plugin:window|is_resizable", "{}", true, "true"},
        CommandCase{"is_maximizable", "plugin:window|is_maximizable", "{}", true, "true"},
        CommandCase{"is_minimizable", "plugin:window|is_minimizable", "{}", true, "true"},
        CommandCase{"is_closable", "plugin:window|is_closable", "{}", true, "true"},
        CommandCase{"is_always_on_top", "plugin:window|is_always_on_top", "{}", true, "false"},
        CommandCase{"is_enabled", "plugin:window|is_enabled", "{}", true, "true"},
        CommandCase{"current_monitor", "plugin:window|current_monitor", "{}", true,
                    std::string(first_monitor)},
        CommandCase{"primary_monitor", "plugin:window|primary_monitor", "{}", true,
                    std::string(first_monitor)},
        CommandCase{"available_monitors", "plugin:window|available_monitors", "{}", true,
                    fmt::format("[{},{}]", first_monitor, second_monitor)},
        CommandCase{"monitor_from_point_second", "plugin:window|monitor_from_point",
                    R"({"x":2000,"y":10})", true, std::string(second_monitor)},
        CommandCase{"monitor_from_point_fraction_inside", "plugin:window|monitor_from_point",
                    R"({"x":1919.5,"y":1199.9})", true, std::string(first_monitor)},
        CommandCase{"monitor_from_point_outside", "plugin:window|monitor_from_point",
                    R"({"x":-1,"y":0})", true, "null"},
        CommandCase{"monitor_from_point_below", "plugin:window|monitor_from_point",
                    R"({"x":100,"y":1200})", true, "null"},
        CommandCase{"monitor_from_point_huge", "plugin:window|monitor_from_point",
                    R"({"x":1e308,"y":-9223372036854775808})", true, "null"},
        CommandCase{"monitor_from_point_u64", "plugin:window|monitor_from_point",
                    R"({"x":18446744073709551615,"y":0})", true, "null"},
        CommandCase{
            "monitor_from_point_string", "plugin:window|monitor_from_point", R"({"x":"1","y":0})",
            false,
            invalid("x", "monitor_from_point", "invalid type: string \\\"1\\\", expected f64")},
        CommandCase{"monitor_from_point_without_y", "plugin:window|monitor_from_point",
                    R"({"x":1})", false, missing("y", "monitor_from_point")},
        CommandCase{"monitor_from_point_null_x", "plugin:window|monitor_from_point",
                    R"({"x":null,"y":1})", false, missing("x", "monitor_from_point")},
        CommandCase{"monitor_from_point_unknown_window", "plugin:window|monitor_from_point",
                    R"({"label":"other","x":1,"y":1})", false, "\"window not found\""},
        CommandCase{"cursor_position", "plugin:window|cursor_position", "{}", true,
                    R"({"x":640,"y":-3})"},
        CommandCase{"get_all_windows", "plugin:window|get_all_windows", "{}", true, R"(["main"])"},
        CommandCase{"activity_name", "plugin:window|activity_name", "{}", true, "null"},
        CommandCase{"scene_identifier", "plugin:window|scene_identifier", "{}", true, "null"},
        CommandCase{"internal_toggle_maximize", "plugin:window|internal_toggle_maximize", "{}",
                    true, "null"},
        // The target window.
        CommandCase{"label_main", "plugin:window|title", R"({"label":"main"})", true,
                    "\"Larkspan\""},
        CommandCase{"label_null_is_the_caller", "plugin:window|inner_size", R"({"label":null})",
                    true, R"({"width":1440,"height":900})"},
        CommandCase{"label_unknown", "plugin:window|title", R"({"label":"other"})", false,
                    "\"window not found\""},
        CommandCase{"label_empty", "plugin:window|is_visible", R"({"label":""})", false,
                    "\"window not found\""},
        CommandCase{"label_of_another_case", "plugin:window|is_visible", R"({"label":"MAIN"})",
                    false, "\"window not found\""},
        CommandCase{"label_number", "plugin:window|title", R"({"label":5})", false,
                    invalid("label", "title", "invalid type: integer `5`, expected a string")},
        CommandCase{"label_object", "plugin:window|outer_size", R"({"label":{"label":"main"}})",
                    false, invalid("label", "outer_size", "invalid type: map, expected a string")},
        CommandCase{"label_unknown_toggle", "plugin:window|internal_toggle_maximize",
                    R"({"label":"x"})", false, "\"window not found\""},
        CommandCase{"body_not_an_object", "plugin:window|title", "[1,2]", true, "\"Larkspan\""},
        CommandCase{"unknown_command", "plugin:window|set_title", R"({"title":"x"})", false,
                    "\"Command plugin:window|set_title not allowed by ACL\""}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The webview answers mirror the window: the default webview size equals the window's inner size,
// 1440x900. An unknown label fails with "webview not found", and a non-string label fails with a
// type error naming webview_position.
INSTANTIATE_TEST_SUITE_P(
    Webview, WindowCommand,
    testing::Values(CommandCase{"get_all_webviews", "plugin:webview|get_all_webviews", "{}", true,
                                R"([{"label":"main","windowLabel":"main"}])"},
                    CommandCase{"webview_position", "plugin:webview|webview_position", "{}", true,
                                R"({"x":0,"y":24})"},
                    CommandCase{"webview_size", "plugin:webview|webview_size", "{}", true,
                                R"({"width":1440,"height":900})"},
                    CommandCase{"webview_size_label", "plugin:webview|webview_size",
                                R"({"label":"main"})", true, R"({"width":1440,"height":900})"},
                    CommandCase{"webview_size_unknown", "plugin:webview|webview_size",
                                R"({"label":"x"})", false, "\"webview not found\""},
                    CommandCase{"webview_position_bad_label", "plugin:webview|webview_position",
                                R"({"label":true})", false,
                                invalid("label", "webview_position",
                                        "invalid type: boolean `true`, expected a string")},
                    CommandCase{"internal_toggle_devtools",
                                "plugin:webview|internal_toggle_devtools", "{}", true, "null"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// In a fresh Glue the first registered listener gets id 1. Only reopen is accepted as an event.
// The handler must fit a u32, so -1 and 4294967296 (one past 4294967295) are refused. Removing an
// unknown id succeeds with null, but a missing eventId or an unknown event fails.
INSTANTIATE_TEST_SUITE_P(
    App, WindowCommand,
    testing::Values(
        CommandCase{"supports_multiple_windows", "plugin:app|supports_multiple_windows", "{}", true,
                    "false"},
        CommandCase{"register_listener", "plugin:app|register_listener",
                    R"({"event":"reopen","handler":4})", true, "1"},
        CommandCase{"register_listener_unknown_event", "plugin:app|register_listener",
                    R"({"event":"exit","handler":4})", false,
                    "\"unknown application event `exit`: pages may listen for `reopen`\""},
        CommandCase{
            "register_listener_negative_handler", "plugin:app|register_listener",
            R"({"event":"reopen","handler":-1})", false,
            invalid("handler", "register_listener", "invalid type: integer `-1`, expected u32")},
        CommandCase{"register_listener_huge_handler", "plugin:app|register_listener",
                    R"({"event":"reopen","handler":4294967296})", false,
                    invalid("handler", "register_listener",
                            "invalid type: integer `4294967296`, expected u32")},
        CommandCase{"register_listener_without_event", "plugin:app|register_listener",
                    R"({"handler":4})", false, missing("event", "register_listener")},
        CommandCase{"remove_listener_unknown_id", "plugin:app|remove_listener",
                    R"({"event":"reopen","eventId":99})", true, "null"},
        CommandCase{"remove_listener_without_id", "plugin:app|remove_listener",
                    R"({"event":"reopen"})", false, missing("eventId", "remove_listener")},
        CommandCase{"remove_listener_unknown_event", "plugin:app|remove_listener",
                    R"({"event":"start","eventId":1})", false,
                    "\"unknown application event `start`: pages may listen for `reopen`\""}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Each state command reads the window's state at the time of the call.
TEST(WindowStates, EachFlagAnswersTheWindowsStateNow) {
    // Pairs each command with a pointer to its WindowStates member, so one loop covers all twelve
    // flags.
    const std::pair<const char*, bool platform::WindowStates::*> flags[] = {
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
    // One Glue serves every call here. The states are reset on each pass instead.
    Glue glue;
    glue.start();
    for (const auto& [command, flag] : flags) {
        SCOPED_TRACE(command);
        const std::string name = fmt::format("plugin:window|{}", command);
        for (bool value : {true, false}) {
            // Resetting to a default WindowStates leaves only the flag under test set, and trying
            // both values shows the answer is not a constant.
            glue.main().states_value = {};
            // Applies the member pointer to set just this flag.
            glue.main().states_value.*flag = value;
            const Call answer = call(glue, name, "{}");
            EXPECT_TRUE(answer.ok);
            EXPECT_EQ(answer.body, value ? "true" : "false");
        }
    }
}

// Geometry, size and theme changes made after start show up in later answers. The webview size
// follows the window's inner size.
TEST(WindowGeometry, TheSameAnswersFollowTheWindow) {
    Glue glue;
    glue.start();
    glue.main().geometry_value.inner_size = {2880, 1800};
    // Negative coordinates come back signed, as {"x":-20,"y":-5}.
    glue.main().geometry_value.outer_position = platform::PhysicalPosition{-20, -5};
    // With dark set the theme answer becomes "dark" instead of the default "light".
    glue.main().dark = true;
    EXPECT_EQ(call(glue, "plugin:window|inner_size", "{}").body, R"({"width":2880,"height":1800})");
    EXPECT_EQ(call(glue, "plugin:webview|webview_size", "{}").body,
              R"({"width":2880,"height":1800})");
    EXPECT_EQ(call(glue, "plugin:window|outer_position", "{}").body, R"({"x":-20,"y":-5})");
    EXPECT_EQ(call(glue, "plugin:window|theme", "{}").body, "\"dark\"");
}

// Where the display server keeps positions to itself (Wayland), the page gets
// a failure rather than a made-up position.
TEST(WindowGeometry, UnknownPositionsFail) {
    Glue glue;
    glue.start();
    // An empty optional marks a position as unknown, which turns the answer into a failure rather
    // than a number.
    glue.main().geometry_value.inner_position.reset();
    glue.main().geometry_value.outer_position.reset();
    // The cursor position is unknown in the same way, but on the backend rather than the window.
    glue.backend.cursor.reset();
    // Both position commands share one failure message.
    for (const char* command : {"plugin:window|inner_position", "plugin:window|outer_position"}) {
        const Call answer = call(glue, command, "{}");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.body,
                  "\"the window's position is not known: the display server does not tell it\"");
    }
    // The cursor failure has its own message.
    const Call cursor = call(glue, "plugin:window|cursor_position", "{}");
    EXPECT_FALSE(cursor.ok);
    EXPECT_EQ(cursor.body,
              "\"the cursor position is not known: the display server does not tell it\"");
    // The sizes are still known.
    EXPECT_TRUE(call(glue, "plugin:window|outer_size", "{}").ok);
}

TEST(WindowMonitors, ADesktopWithoutMonitors) {
    Glue glue;
    glue.start();
    // With no monitors, the single-monitor queries answer null and the list answers [].
    glue.backend.monitor_list.clear();
    EXPECT_EQ(call(glue, "plugin:window|current_monitor", "{}").body, "null");
    EXPECT_EQ(call(glue, "plugin:window|primary_monitor", "{}").body, "null");
    EXPECT_EQ(call(glue, "plugin:window|available_monitors", "{}").body, "[]");
    EXPECT_EQ(call(glue, "plugin:window|monitor_from_point", R"({"x":0,"y":0})").body, "null");
}

TEST(WindowMonitors, AMonitorWithoutANameOrAWholeScale) {
    Glue glue;
    glue.start();
    // The only monitor has an empty name, a fractional scale and no primary flag.
    glue.backend.monitor_list = {{.name = "",
                                  .position = {0, 0},
                                  .size = {2400, 1500},
                                  .scale_factor = 1.25,
                                  .work_position = {0, 0},
                                  .work_size = {2400, 1500},
                                  .primary = false}};
    // No primary monitor: null, though one is available.
    EXPECT_EQ(call(glue, "plugin:window|primary_monitor", "{}").body, "null");
    // The empty name serialises as null. A fractional scale prints as 1.25E0, while the whole
    // scale in first_monitor prints as 1.
    EXPECT_EQ(call(glue, "plugin:window|available_monitors", "{}").body,
              R"([{"name":null,"position":{"x":0,"y":0},"size":{"width":2400,"height":1500},)"
              R"("scaleFactor":1.25E0,"workArea":{"position":{"x":0,"y":0},)"
              R"("size":{"width":2400,"height":1500}}}])");
}

// toggles is 1 or 0. It serves as the expected maximized flag and, doubled, as the expected
// maximize_toggles count.
struct ToggleCase {
    const char* name;
    bool resizable;
    bool maximizable;
    int toggles;
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowToggle : public testing::TestWithParam<ToggleCase> {};

// The drag region's double click maximises, the next one restores; a window
// that cannot be maximised stays as it is.
TEST_P(WindowToggle, MaximisesOnlyAResizableMaximizableWindow) {
    const ToggleCase& c = GetParam();
    Glue glue;
    glue.start();
    glue.main().states_value.resizable = c.resizable;
    glue.main().states_value.maximizable = c.maximizable;
    // The toggle answers ok even when the window refuses to maximise.
    EXPECT_TRUE(call(glue, "plugin:window|internal_toggle_maximize", "{}").ok);
    // The window maximises only when it is both resizable and maximizable.
    EXPECT_EQ(call(glue, "plugin:window|is_maximized", "{}").body, c.toggles ? "true" : "false");
    EXPECT_TRUE(call(glue, "plugin:window|internal_toggle_maximize", "{}").ok);
    // The second toggle restores, so the window ends unmaximised in all four cases.
    EXPECT_EQ(call(glue, "plugin:window|is_maximized", "{}").body, "false");
    // Expects 2 when both flags are set and 0 otherwise, so a refused toggle leaves the count
    // untouched.
    EXPECT_EQ(glue.main().maximize_toggles, 2 * c.toggles);
}

// Only the first combination maximises; each of the other three has a flag cleared.
INSTANTIATE_TEST_SUITE_P(Window, WindowToggle,
                         testing::Values(ToggleCase{"resizable_and_maximizable", true, true, 1},
                                         ToggleCase{"not_resizable", false, true, 0},
                                         ToggleCase{"not_maximizable", true, false, 0},
                                         ToggleCase{"neither", false, false, 0}),
                         [](const testing::TestParamInfo<ToggleCase>& info) {
                             return std::string(info.param.name);
                         });

// Substring search over every script the fake window has recorded. It returns false when there are
// none.
bool any_script_contains(const FakeWindow& window, std::string_view text) {
    for (const auto& script : window.scripts) {
        if (script.find(text) != std::string::npos) return true;
    }
    return false;
}

// A listener registered through the app extension hears the reopen run event
// as a page event, until it is removed.
TEST(AppListeners, ReopenReachesARegisteredListenerUntilItIsRemoved) {
    Glue glue;
    glue.start();
    // The answer body is the new listener's id, reused below to match the delivery and to remove
    // it.
    const Call registered =
        call(glue, "plugin:app|register_listener", R"({"event":"reopen","handler":7})");
    ASSERT_TRUE(registered.ok) << registered.body;
    // Registration alone already injects a script that mentions the reopen event into the page.
    EXPECT_TRUE(any_script_contains(glue.main(), "kavra://reopen"));
    // Cleared so that the size check below counts only the reopen delivery.
    glue.main().scripts.clear();

    // With the window minimised, the delivered payload carries hasVisibleWindows false and the
    // window is presented once.
    glue.main().states_value.minimized = true;
    glue.shell.reopen();
    // The delivery is queued. Draining puts its script into the window.
    glue.backend.drain();
    ASSERT_EQ(glue.main().scripts.size(), 1u);
    // Doubled braces are literal braces in fmt, and [{}] takes the id, so id 1 expects [1] as the
    // listener list.
    EXPECT_NE(
        glue.main().scripts[0].find(fmt::format(
            R"(deliver("kavra://reopen",{{"hasVisibleWindows":false}},[{}])", registered.body)),
        std::string::npos)
        << glue.main().scripts[0];
    EXPECT_EQ(glue.main().presents, 1);

    glue.main().scripts.clear();
    // The escaped braces produce a body such as {"event":"reopen","eventId":1}.
    EXPECT_TRUE(call(glue, "plugin:app|remove_listener",
                     fmt::format(R"({{"event":"reopen","eventId":{}}})", registered.body))
                    .ok);
    glue.shell.reopen();
    glue.backend.drain();
    EXPECT_FALSE(any_script_contains(glue.main(), "kavra://reopen"));
}

// A page that goes away takes its app listeners with it.
TEST(AppListeners, ANewDocumentDropsThem) {
    Glue glue;
    glue.start();
    ASSERT_TRUE(call(glue, "plugin:app|register_listener", R"({"event":"reopen","handler":7})").ok);
    // Committing a new document drops the page's app listeners, so the next reopen delivers
    // nothing.
    glue.main().commit(std::string(local_page));
    glue.main().scripts.clear();
    glue.shell.reopen();
    glue.backend.drain();
    EXPECT_FALSE(any_script_contains(glue.main(), "kavra://reopen"));
}

}  // namespace
}  // namespace larkspan::fake
