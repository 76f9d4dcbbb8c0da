#pragma once

#include <string>
#include <string_view>

#include "base/http.hpp"
#include "bridge/invoke.hpp"

namespace larkspan::bridge {

// How the "ipc" scheme handler treats a request, by its method.
enum class SchemeMethod { options, post, other };
SchemeMethod classify_scheme_method(std::string_view method);

// The answers of the "ipc" scheme handler. Each carries
// "Access-Control-Allow-Origin: *" and
// "Access-Control-Expose-Headers: Kavra-Response".

// OPTIONS: 200, empty, "Access-Control-Allow-Headers: *".
HttpResponse preflight_response();
// A handled POST: 200, the answer's body and type, "Kavra-Response" "ok" or
// "error". The answer's data is moved into the body.
HttpResponse answer_response(Answer answer);
// A POST that failed to decode, or whose web view is gone: 500, text/plain.
HttpResponse failure_response(std::string message);
// Any other method: 405 "only POST and OPTIONS are allowed".
HttpResponse method_not_allowed_response();

inline constexpr std::string_view webview_gone_message = "failed to acquire webview reference";

}  // namespace larkspan::bridge
