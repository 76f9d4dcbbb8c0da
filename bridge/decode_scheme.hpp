#pragma once

#include "base/error.hpp"
#include "base/http.hpp"
#include "bridge/invoke_request.hpp"

namespace larkspan::bridge {

// Decodes a POST to the "ipc" scheme. Checks run in a fixed order and the
// first failure is the error (its message becomes the 500 answer's body):
// command name, Content-Type, Kavra-Invoke-Key, Origin, Kavra-Callback,
// Kavra-Error, the body's media type, the body.
//
// Everything but the body is decoded first, by decode_scheme_head, so that the
// handler can compare the invoke key before it reads or parses a body: a page
// without the key never gets its body read.

// The request without its body: `body` is still to be read.
struct SchemeHead {
    enum class BodyKind { raw, json };
    InvokeRequest request;  // body not yet set
    BodyKind body_kind = BodyKind::raw;
};

// Every check but the body's own; the headers are moved into the result.
Result<SchemeHead> decode_scheme_head(HttpRequest request);

// The body by the media type: raw bytes, or JSON (empty is an empty object;
// a parse failure fails with the parser's message).
Result<InvokeRequest> decode_scheme_body(SchemeHead head, std::string body);

// Both steps in one, for a request that holds its body.
Result<InvokeRequest> decode_scheme_request(HttpRequest request);

}  // namespace larkspan::bridge
