#include "extensions/event_extension.hpp"

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include "bridge/command_args.hpp"
#include "bridge/document_guard.hpp"
#include "bridge/page_scripts.hpp"
#include "shell/app_shell.hpp"

namespace larkspan::extensions {

namespace {

constexpr std::string_view kInvalidName =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Adds the listener to the page's registry, where the event dispatch finds it.
std::string registration_script(const std::string& event, std::uint32_t id, std::uint32_t handler) {
    return fmt::format(
        "(function () {{ const registry = window['__internal_unstable_listeners_object_id__'] "
        "|| (window['__internal_unstable_listeners_object_id__'] = Object.create(null)); "
        "const listeners = registry[{0}] || (registry[{0}] = Object.create(null)); "
        "listeners[{1}] = {{ event: {0}, id: {1}, handlerId: {2} }}; }})()",
        boost::json::serialize(boost::json::string(event)), id, handler);
}

// A target given as a label text or as an object with a "label".
std::optional<std::string> target_label(const boost::json::value& target) {
    if (target.is_string()) return std::string(target.get_string());
    if (const auto* object = target.if_object()) {
        if (const auto* label = object->if_contains("label"); label && label->is_string()) {
            return std::string(label->get_string());
        }
    }
    return std::nullopt;
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
    }
    return true;
}

std::optional<std::string> EventExtension::page_script() const {
    return std::string(bridge::event_extension_script());
}

bool EventExtension::invoke(shell::Shell&, shell::Invocation& call) {
    if (call.command == "listen") {
        listen(call);
    } else if (call.command == "unlisten") {
        unlisten(call);
    } else if (call.command == "emit") {
        emit(call, false);
    } else if (call.command == "emit_to") {
        emit(call, true);
    } else {
        return false;
    }
    return true;
}

void EventExtension::listen(shell::Invocation& call) {
    bridge::CommandArgs args(call.command, call.body);
    auto event = args.required_string("event");
    if (!event) return call.respond(bridge::Answer::error(event.error().message));
    auto handler = args.required_u32("handler");
    if (!handler) return call.respond(bridge::Answer::error(handler.error().message));
    if (!is_valid_event_name(*event)) return call.respond(bridge::Answer::error(kInvalidName));

    const std::uint32_t id = shell_.events().listen(*event, call.window_label, call.webview_label,
                                                    std::string(call.page_url.buffer()));
    if (auto* window = shell_.window(call.window_label)) {
        window->evaluate_script(
            bridge::only_in_origin_of(call.page_url, registration_script(*event, id, *handler)));
    }
    call.respond(bridge::Answer::ok_json(std::to_string(id)));
}

void EventExtension::unlisten(shell::Invocation& call) {
    bridge::CommandArgs args(call.command, call.body);
    auto event = args.required_string("event");
    if (!event) return call.respond(bridge::Answer::error(event.error().message));
    auto id = args.required_u32("eventId");
    if (!id) return call.respond(bridge::Answer::error(id.error().message));
    shell_.events().unlisten(*event, *id);
    call.respond(bridge::Answer::ok_null());
}

void EventExtension::emit(shell::Invocation& call, bool targeted) {
    bridge::CommandArgs args(call.command, call.body);
    auto event = args.required_string("event");
    if (!event) return call.respond(bridge::Answer::error(event.error().message));
    if (!is_valid_event_name(*event)) return call.respond(bridge::Answer::error(kInvalidName));
    auto payload = args.optional_value("payload");
    if (!payload) return call.respond(bridge::Answer::error(payload.error().message));
    const shell::PageEvent page_event{*event, boost::json::serialize(*payload)};
    if (targeted) {
        auto target = args.required_value("target");
        if (!target) return call.respond(bridge::Answer::error(target.error().message));
        if (auto label = target_label(*target)) {
            shell_.emit_to_window(*label, page_event);
        } else {
            shell_.emit_to_all(page_event);
        }
    } else {
        shell_.emit_to_all(page_event);
    }
    call.respond(bridge::Answer::ok_null());
}

}  // namespace larkspan::extensions
