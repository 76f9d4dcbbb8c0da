#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/capability_set.hpp"
#include "bridge/grant.hpp"
#include "bridge/request_origin.hpp"

namespace larkspan::bridge {

// The grants of `capabilities` that let a page call `command` from the given
// window and web view, in stored order; nullopt when the call is refused. A
// denial for the command whose origin kind matches refuses before any
// grant is looked at. Never returns an empty list.
std::optional<std::vector<CommandGrant>> check_access(const CapabilitySet& capabilities,
                                                      std::string_view command,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const RequestOrigin& origin);

// The failure text of a refused call, naming the command as it was sent.
std::string refusal_message(std::string_view command);

}  // namespace larkspan::bridge
