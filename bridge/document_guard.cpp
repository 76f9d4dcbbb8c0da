/*
 * Wraps a script in a check that the page's current location protocol and host equal those of a
 * given URL, so the script runs only on a match.
 */
#include "bridge/document_guard.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

namespace larkspan::bridge {

namespace {

// JSON string escaping yields a quoted string literal that JavaScript can read.
std::string script_string(std::string_view text) {
    return boost::json::serialize(boost::json::string(text));
}

}  // namespace

std::string only_in_origin_of(const boost::urls::url_view_base& page_url, std::string_view script) {
    std::string protocol(page_url.scheme());
    // location.protocol is lowercase with a trailing colon, so "HTTPS" becomes "https:". The host
    // keeps its port, and a URL without an authority is compared against an empty host.
    std::ranges::transform(protocol, protocol.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    protocol += ':';
    const std::string_view host =
        page_url.has_authority() ? std::string_view(page_url.encoded_host_and_port()) : "";
    // The line break keeps a trailing line comment from swallowing the brace.
    return fmt::format(
        "if (window.location.protocol === {} && window.location.host === {}) {{ {}\n}}",
        script_string(protocol), script_string(host), script);
}

}  // namespace larkspan::bridge
