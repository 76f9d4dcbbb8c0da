#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Calls into the page's event dispatch (bridge/js/event_dispatch.js), which
// owns the listener registry and every name the page protocol uses; the shell
// writes only the entry point and JSON arguments. A page without the dispatch
// script ignores the calls.
namespace larkspan::bridge {

// Enters a listener the event extension accepted into the page's registry.
std::string listener_registration_call(std::string_view event, std::uint32_t event_id,
                                       std::uint32_t handler_id);

// Delivers an event to the listed listeners of the page; `payload_json` is
// JSON text.
std::string event_delivery_call(std::string_view event, std::string_view payload_json,
                                std::span<const std::uint32_t> event_ids);

}  // namespace larkspan::bridge
