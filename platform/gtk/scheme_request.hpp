#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <string>

#include "base/error.hpp"
#include "base/http.hpp"
#include "platform/glib_ptr.hpp"

namespace larkspan::platform::gtk {

// Method, URI and headers of a private-scheme request. The body stays with the
// engine: see read_scheme_body.
HttpRequest read_scheme_request(WebKitURISchemeRequest* request);

// Reads the request's body at most 1 MiB a loop turn, the first turn at once
// and the others at idle priority, and hands it to `done` on the main thread:
// a body of up to 1 MiB before this returns. Over `limit` bytes it stops and
// fails with body_too_large(limit).
// The engine crashes while opening a body made from a Blob or a File (a NULL
// read inside webkit_uri_scheme_request_get_http_body, WebKitGTK 2.50): call
// it only for a request that the shell's own page script sent, which never
// sends one.
void read_scheme_body(WebKitURISchemeRequest* request, std::size_t limit,
                      std::function<void(Result<std::string>)> done);

// Completes the request. The body is lent to the engine as one GBytes, without
// a copy, through a stream that finishes the engine's reads at once: a small
// answer reaches the page's process before this returns, a large one 1 MiB a
// loop turn.
void finish_scheme_request(WebKitURISchemeRequest* request, HttpResponse response);

// Leaves the request unanswered without holding on to it: the engine is given
// a response whose body never starts, so the page's request stays pending (a
// fetch settles only once the first piece of the body is read). The engine
// cancels that read, and lets go of the request and its body, when the page
// gives the request up: it aborts it, navigates, reloads or is closed.
//
// Returns the cancellable of that read. Cancelling it ends the request with a
// network error (the page's request fails, with no answer of the bridge) and
// releases it; until then the engine keeps the request's body in this process.
GObjectPtr<GCancellable> leave_scheme_request_unanswered(WebKitURISchemeRequest* request);

}  // namespace larkspan::platform::gtk
