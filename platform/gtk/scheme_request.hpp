#pragma once

#include <webkit2/webkit2.h>

#include "shell/http.hpp"

namespace larkspan::platform::gtk {

// Method, URI, headers and the whole body of a private-scheme request.
HttpRequest read_scheme_request(WebKitURISchemeRequest* request);

// Completes the request; the body is handed to the engine without a copy.
void finish_scheme_request(WebKitURISchemeRequest* request, HttpResponse response);

}  // namespace larkspan::platform::gtk
