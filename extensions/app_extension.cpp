#include "extensions/app_extension.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include <tuple>

#include <fmt/format.h>
#include <boost/json/object.hpp>

#include "base/ui_thread.hpp"
#include "bridge/command_args.hpp"
#include "bridge/event_calls.hpp"
#include "extensions/window_target.hpp"
#include "shell/event_bus.hpp"
#include "shell/shell.hpp"
#include "shell/window_events.hpp"

namespace larkspan::extensions {

namespace {
// The version of the window shell this application is built on.
constexpr std::string_view shell_version = "2.11.0";

Result<bridge::Answer> text_answer(std::string_view text) {
    return bridge::Answer::ok_json(boost::json::serialize(boost::json::string(text)));
}

// The run events a page may listen for, by the name it gives, and the page
// event each reaches it as. Start comes before any page runs and exit after
// the loop has stopped, when no page script runs any more.
struct PageRunEvent {
    std::string_view name;
    std::string_view page_event;
};
constexpr PageRunEvent page_run_events[] = {{"reopen", reopen_page_event}};

Result<std::string_view> page_event_of(std::string_view name) {
    for (const auto& event : page_run_events) {
        if (event.name == name) return event.page_event;
    }
    return fail(fmt::format("unknown application event `{}`: pages may listen for `reopen`", name));
}

struct RegisterArgs {
    std::string event;
    std::uint32_t handler = 0;
    static auto keys() {
        return std::tuple{bridge::arg("event", &RegisterArgs::event),
                          bridge::arg("handler", &RegisterArgs::handler)};
    }
};

struct RemoveArgs {
    std::string event;
    std::uint32_t event_id = 0;
    static auto keys() {
        return std::tuple{bridge::arg("event", &RemoveArgs::event),
                          bridge::arg("eventId", &RemoveArgs::event_id)};
    }
};
}  // namespace

AppExtension::AppExtension() {
    using shell::Invocation;
    using shell::Shell;
    commands_.add("name", [](Shell& shell, const Invocation&) {
        return text_answer(shell.context().package.name);
    });
    commands_.add("version", [](Shell& shell, const Invocation&) {
        return text_answer(shell.context().package.version.to_string());
    });
    commands_.add("identifier", [](Shell& shell, const Invocation&) {
        return text_answer(shell.context().config.identifier);
    });
    commands_.add("kavra_version",
                  [](Shell&, const Invocation&) { return text_answer(shell_version); });
    commands_.add("bundle_type", [](Shell&, const Invocation&) { return text_answer("app"); });
    commands_.add("supports_multiple_windows", [](Shell&, const Invocation&) {
        return Result<bridge::Answer>(bridge::Answer::ok_json("false"));
    });
    // The listener goes into the event bus under the run event's page event,
    // and its handler into the page's listener registry, as the event
    // extension's listen does; the run event then reaches it as a page event.
    commands_.add(
        "register_listener",
        [](Shell& shell, const Invocation& call, RegisterArgs args) -> Result<bridge::Answer> {
            LARKSPAN_ASSERT_UI_THREAD();
            auto page_event = page_event_of(args.event);
            if (!page_event) return std::unexpected(page_event.error());
            const std::uint32_t id =
                shell.events().listen(std::string(*page_event), call.window_label,
                                      call.webview_label, std::string(call.page_url.buffer()));
            shell.run_in_page(call.window_label, call.page_url,
                              bridge::listener_registration_call(*page_event, id, args.handler));
            return bridge::Answer::ok_json(std::to_string(id));
        });
    commands_.add("remove_listener",
                  [](Shell& shell, const Invocation&, RemoveArgs args) -> Result<bridge::Answer> {
                      LARKSPAN_ASSERT_UI_THREAD();
                      auto page_event = page_event_of(args.event);
                      if (!page_event) return std::unexpected(page_event.error());
                      shell.events().unlisten(std::string(*page_event), args.event_id);
                      return bridge::Answer::ok_null();
                  });
}

void AppExtension::on_run_event(shell::Shell& shell, shell::RunEventKind kind) {
    if (kind != shell::RunEventKind::reopen) return;
    // Told before the shell brings its window to the front.
    bool visible = false;
    for (const auto& label : open_window_labels(shell)) {
        const auto states = shell.window(label)->states();
        visible = visible || (states.visible && !states.minimized);
    }
    const boost::json::object payload{{"hasVisibleWindows", visible}};
    shell.emit_to_all({std::string(reopen_page_event), boost::json::serialize(payload)});
}

}  // namespace larkspan::extensions
