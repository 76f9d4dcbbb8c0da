#pragma once

#include "bridge/invoke_request.hpp"
#include "shell/error.hpp"
#include "shell/http.hpp"

namespace larkspan::bridge {

// Decodes a POST to the "ipc" scheme. Checks run in a fixed order and the
// first failure is the error (its message becomes the 500 answer's body):
// command name, Content-Type, Kavra-Invoke-Key, Origin, Kavra-Callback,
// Kavra-Error, body. The request's headers and body are moved into the result.
Result<InvokeRequest> decode_scheme_request(HttpRequest request);

}  // namespace larkspan::bridge
