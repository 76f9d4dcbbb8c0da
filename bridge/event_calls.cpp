/*
 * Builds JavaScript call expressions for the page's event dispatch, with event names JSON-quoted
 * and ids written as decimal numbers.
 */
#include "bridge/event_calls.hpp"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

namespace larkspan::bridge {

namespace {

// "window.__KAVRA_INTERNALS__?.events?.<function>(" with the arguments to follow.
std::string call_start(std::string_view function) {
    // Optional chaining makes the call do nothing when the internals or events object is absent.
    std::string call("window.__KAVRA_INTERNALS__?.events?.");
    call.append(function);
    call.push_back('(');
    return call;
}

std::string json_text(std::string_view text) {
    return boost::json::serialize(boost::json::string(text));
}

}  // namespace

std::string listener_registration_call(std::string_view event, std::uint32_t event_id,
                                       std::uint32_t handler_id) {
    std::string call = call_start("register");
    call.append(json_text(event));
    call.push_back(',');
    call.append(std::to_string(event_id));
    call.push_back(',');
    call.append(std::to_string(handler_id));
    call.push_back(')');
    return call;
}

std::string event_delivery_call(std::string_view event, std::string_view payload_json,
                                std::span<const std::uint32_t> event_ids) {
    std::string call = call_start("deliver");
    call.append(json_text(event));
    call.push_back(',');
    // Inserted verbatim, so the caller must pass well-formed JSON. For example, event "ready",
    // payload {} and ids {1,2} give ...deliver("ready",{},[1,2]).
    call.append(payload_json);
    call.push_back(',');
    call.append(boost::json::serialize(boost::json::array(event_ids.begin(), event_ids.end())));
    call.push_back(')');
    return call;
}

}  // namespace larkspan::bridge
