#pragma once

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

// The answer to such a request.
struct HttpResponse {
    int status = 200;
    Headers headers;
    std::string body;
};

}  // namespace larkspan
