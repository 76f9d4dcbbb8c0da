/*
 * Gives pages named events: listen records a listener in the shell's event bus for the calling
 * window and web view and runs a registration call in that page so the page can route the event to
 * its handler; unlisten drops it by id; emit and emit_to send a page event with a JSON payload to
 * every window or to one. Names pass through is_valid_event_name, for emit and emit_to inside the
 * argument reader itself.
 */
#include "extensions/event_extension.hpp"

#include <cctype>
#include <tuple>

#include <boost/json/serialize.hpp>

#include "bridge/command_args.hpp"
#include "bridge/event_calls.hpp"
#include "bridge/page_scripts.hpp"
#include "shell/event_bus.hpp"
#include "shell/shell.hpp"
#include "shell/window_events.hpp"

namespace larkspan::extensions {

namespace {

constexpr std::string_view invalid_name =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// A target given as a label text or as an object with a "label".
std::optional<std::string> target_label(const boost::json::value& target) {
    // A bare string is the label itself; anything else that is not an object with a string "label"
    // yields no label, and emit_to then sends to every window.
    if (target.is_string()) return std::string(target.get_string());
    if (const auto* object = target.if_object()) {
        if (const auto* label = object->if_contains("label"); label && label->is_string()) {
            return std::string(label->get_string());
        }
    }
    return std::nullopt;
}

Result<void> checked_name(const std::string& event) {
    if (!is_valid_event_name(event)) return fail(std::string(invalid_name));
    return {};
}

// The name is checked after every argument is read.
struct ListenArgs {
    std::string event;
    std::uint32_t handler = 0;
    static auto keys() {
        return std::tuple{bridge::arg("event", &ListenArgs::event),
                          bridge::arg("handler", &ListenArgs::handler)};
    }
};

struct UnlistenArgs {
    std::string event;
    std::uint32_t event_id = 0;
    static auto keys() {
        return std::tuple{bridge::arg("event", &UnlistenArgs::event),
                          bridge::arg("eventId", &UnlistenArgs::event_id)};
    }
};

// The name is checked before the payload is read.
struct EmitArgs {
    std::string event;
    std::optional<boost::json::value> payload;
    static auto keys() {
        return std::tuple{bridge::arg("event", &EmitArgs::event, checked_name),
                          bridge::arg("payload", &EmitArgs::payload)};
    }
};

struct EmitToArgs {
    std::string event;
    std::optional<boost::json::value> payload;
    boost::json::value target;
    static auto keys() {
        return std::tuple{bridge::arg("event", &EmitToArgs::event, checked_name),
                          bridge::arg("payload", &EmitToArgs::payload),
                          bridge::arg("target", &EmitToArgs::target)};
    }
};

shell::PageEvent page_event_of(const std::string& event,
                               const std::optional<boost::json::value>& payload) {
    // An absent payload becomes the JSON text "null", so listeners get a payload that parses.
    return {event, payload ? boost::json::serialize(*payload) : std::string("null")};
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    // Bytes are tested one by one as unsigned char, so each byte of a multi-byte character is
    // judged alone by std::isalnum under the current C locale; in the default "C" locale only
    // ASCII letters and digits pass, and "a.b" or an empty name fail.
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
    }
    return true;
}

std::optional<std::string> EventExtension::page_script() const {
    return std::string(bridge::event_extension_script());
}

EventExtension::EventExtension() {
    using bridge::Answer;
    using shell::Invocation;
    using shell::Shell;

    commands_.add(
        "listen", [](Shell& shell, const Invocation& call, ListenArgs args) -> Result<Answer> {
            if (!is_valid_event_name(args.event)) return fail(std::string(invalid_name));
            // The bus id is also handed to the page's registration call, so a later unlisten can
            // name the same listener.
            const std::uint32_t id =
                shell.events().listen(args.event, call.window_label, call.webview_label,
                                      std::string(call.page_url.buffer()));
            shell.run_in_page(call.window_label, call.page_url,
                              bridge::listener_registration_call(args.event, id, args.handler));
            // Answered as a bare JSON number, e.g. 3.
            return Answer::ok_json(std::to_string(id));
        });
    commands_.add("unlisten",
                  [](Shell& shell, const Invocation&, UnlistenArgs args) -> Result<Answer> {
                      // The event name and id go to the bus as given, without the name check
                      // listen applies.
                      shell.events().unlisten(args.event, args.event_id);
                      return Answer::ok_null();
                  });
    commands_.add("emit", [](Shell& shell, const Invocation&, EmitArgs args) -> Result<Answer> {
        shell.emit_to_all(page_event_of(args.event, args.payload));
        return Answer::ok_null();
    });
    commands_.add("emit_to",
                  [](Shell& shell, const Invocation&, EmitToArgs args) -> Result<Answer> {
                      const auto event = page_event_of(args.event, args.payload);
                      if (auto label = target_label(args.target)) {
                          shell.emit_to_window(*label, event);
                      } else {
                          shell.emit_to_all(event);
                      }
                      return Answer::ok_null();
                  });
}

}  // namespace larkspan::extensions
