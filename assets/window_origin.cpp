/*
 * Computes the serialised origin of a start URL with Boost.URL. The scheme is lower-cased, and so
 * is the host for the schemes in the local table. An explicit port is kept only when it differs
 * from that scheme's default. A parse failure, data URL, missing authority, empty host or port
 * above 65535 gives "null".
 */
#include "assets/window_origin.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace larkspan::assets {

namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), ascii_lower);
    return text;
}

// Schemes whose hosts are domains (compared without case) and whose default
// port is left out of the origin, as browsers treat them.
constexpr std::array<std::pair<std::string_view, int>, 6> special_schemes = {{
    {"ftp", 21},
    {"file", -1},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

std::optional<int> default_port(std::string_view scheme) {
    for (const auto& [name, port] : special_schemes) {
        if (name == scheme) return port;
    }
    return std::nullopt;
}

}  // namespace

std::string window_origin(std::string_view start_url) {
    const auto parsed = boost::urls::parse_uri(start_url);
    if (!parsed) return "null";
    const boost::urls::url_view url = *parsed;

    const std::string scheme = lowered(std::string(url.scheme()));
    if (scheme == "data" || !url.has_authority()) return "null";
    const auto special_port = default_port(scheme);
    std::string host = url.host();
    if (host.empty()) return "null";
    // Hosts of schemes outside the table, the local scheme among them, keep the case they were
    // written in.
    if (special_port) host = lowered(std::move(host));

    std::string origin = scheme + "://" + host;
    const std::string_view port_text = url.port();
    if (!port_text.empty()) {
        unsigned port = 0;
        const auto [end, error] =
            std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
        if (error != std::errc() || port > 65535) return "null";
        if (!special_port || static_cast<int>(port) != *special_port) {
            origin += ':' + std::to_string(port);
        }
    }
    return origin;
}

}  // namespace larkspan::assets
