// Feeds arbitrary "ipc" scheme requests to the decoder and the answer builder.
//
// Input layout: see tests/fuzz/seed_request.hpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/http.hpp"
#include "bridge/decode_scheme.hpp"
#include "bridge/scheme_answer.hpp"
#include "tests/fuzz/seed_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    larkspan::HttpRequest request =
        larkspan::fuzz::seed_request(std::string_view(reinterpret_cast<const char*>(data), size));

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
