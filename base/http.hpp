#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace larkspan {

// Header names keep the case they were sent in; lookups ignore case.
using Headers = std::vector<std::pair<std::string, std::string>>;

// Finds a header by case-insensitive name; null when absent.
const std::string* find_header(const Headers& headers, std::string_view name);

// A request to one of the private URL schemes, as the web view hands it over.
struct HttpRequest {
    std::string method;
    std::string uri;
    Headers headers;
    std::string body;
};

// The most a private-scheme request's body, or a message posted to the
// bridge, may hold: 64 MiB, four times the largest payload that the shell's
// own pages send (the 16 MiB echo of the bridge benchmark).
inline constexpr std::size_t max_request_body = 64 * 1024 * 1024;

// "request body is larger than {} bytes": the failure of a body over `limit`.
std::string body_too_large(std::size_t limit);

// The answer to such a request.
struct HttpResponse {
    int status = 200;
    Headers headers;
    std::string body;
};

}  // namespace larkspan
