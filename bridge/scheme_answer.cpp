/*
 * Builds the fixed HTTP responses of the "ipc" scheme handler; every builder goes through
 * response(), which appends the two cross-origin headers after the caller's own headers.
 */
#include "bridge/scheme_answer.hpp"

#include <utility>

namespace larkspan::bridge {

namespace {

HttpResponse response(int status, Headers headers, std::string body) {
    headers.emplace_back("Access-Control-Allow-Origin", "*");
    headers.emplace_back("Access-Control-Expose-Headers", "Kavra-Response");
    return HttpResponse{status, std::move(headers), std::move(body)};
}

HttpResponse plain_text(int status, std::string body) {
    return response(status, {{"Content-Type", "text/plain"}}, std::move(body));
}

}  // namespace

SchemeMethod classify_scheme_method(std::string_view method) {
    if (method == "OPTIONS") return SchemeMethod::options;
    if (method == "POST") return SchemeMethod::post;
    // Methods compare case-sensitively, so "post" falls into other.
    return SchemeMethod::other;
}

HttpResponse preflight_response() {
    return response(200, {{"Access-Control-Allow-Headers", "*"}}, {});
}

HttpResponse answer_response(Answer answer) {
    const bool failed = answer.kind == Answer::Kind::failure;
    // Bytes answers are sent as octet-stream; every other kind, failure included, is sent as JSON.
    const char* type =
        answer.kind == Answer::Kind::bytes ? "application/octet-stream" : "application/json";
    // A failed answer still has status 200; only the Kavra-Response header marks it as an error.
    return response(200, {{"Content-Type", type}, {"Kavra-Response", failed ? "error" : "ok"}},
                    std::move(answer.data));
}

HttpResponse failure_response(std::string message) {
    return plain_text(500, std::move(message));
}

HttpResponse method_not_allowed_response() {
    return plain_text(405, "only POST and OPTIONS are allowed");
}

}  // namespace larkspan::bridge
