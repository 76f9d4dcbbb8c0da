// Feeds arbitrary "ipc" scheme requests to the decoder and the answer builder.
//
// Input layout: method, URI, then header lines "Name: value" up to an empty
// line, all separated by "\n"; everything after the empty line is the body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/http.hpp"
#include "bridge/decode_scheme.hpp"
#include "bridge/scheme_answer.hpp"

namespace {

std::string_view next_line(std::string_view& rest) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    larkspan::HttpRequest request;
    request.method = next_line(rest);
    request.uri = next_line(rest);
    while (!rest.empty()) {
        const std::string_view line = next_line(rest);
        if (line.empty()) break;
        const auto colon = line.find(':');
        std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
        if (value.starts_with(' ')) value.remove_prefix(1);
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    request.body = rest;

    using namespace larkspan::bridge;
    using larkspan::HttpRequest;
    switch (classify_scheme_method(request.method)) {
        case SchemeMethod::options:
            (void)preflight_response();
            break;
        case SchemeMethod::other:
            (void)method_not_allowed_response();
            break;
        case SchemeMethod::post: {
            // The head is decoded without the body (the handler compares the
            // key in between): it must fail exactly where the whole does,
            // whatever the body holds.
            HttpRequest without_body{request.method, request.uri, request.headers, {}};
            const auto head = decode_scheme_head(std::move(without_body));
            auto decoded = decode_scheme_request(std::move(request));
            if (!head && (decoded || decoded.error().message != head.error().message)) {
                __builtin_trap();
            }
            if (!decoded) {
                (void)failure_response(std::move(decoded.error().message));
            } else if (decoded->command.size() > 1 << 20) {
                __builtin_trap();  // the command can never outgrow the URI
            }
            break;
        }
    }
    return 0;
}
