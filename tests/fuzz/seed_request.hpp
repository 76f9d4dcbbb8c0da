#pragma once

#include <string_view>

#include "base/http.hpp"

namespace larkspan::fuzz {

// The input layout of the scheme fuzz target and its seeds: method, URI, then
// header lines "Name: value" up to an empty line, all separated by "\n";
// everything after the empty line is the body.
inline HttpRequest seed_request(std::string_view rest) {
    auto next_line = [&rest] {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return line;
    };
    HttpRequest request;
    request.method = next_line();
    request.uri = next_line();
    while (!rest.empty()) {
        const std::string_view line = next_line();
        if (line.empty()) break;
        const auto colon = line.find(':');
        std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
        if (value.starts_with(' ')) value.remove_prefix(1);
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    request.body = rest;
    return request;
}

}  // namespace larkspan::fuzz
