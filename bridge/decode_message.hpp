#pragma once

#include <string_view>

#include <boost/url/url_view.hpp>

#include "base/error.hpp"
#include "bridge/invoke_request.hpp"

namespace larkspan::bridge {

// Decodes a message posted to the "ipc" script message handler: a JSON
// object with "cmd", "callback", "error", "payload", optional "options"
// ("headers", "customProtocolIpcBlocked") and "__KAVRA_INVOKE_KEY__".
// `frame_url` is the URL of the frame that posted it; a message whose frame
// URL does not parse is to be dropped by the caller before this.
Result<InvokeRequest> decode_post_message(std::string_view text, boost::urls::url_view frame_url);

}  // namespace larkspan::bridge
