/*
 * Builds origins from URLs parsed with Boost.URL and holds the one table of special schemes that
 * is_special_scheme, default_port and is_default_port read. Origin::of fills the host and port
 * first and sets the scheme last. Every early return therefore leaves the scheme empty, which is
 * what makes an origin opaque.
 */
#include "base/origin.hpp"

#include <array>
#include <charconv>
#include <utility>

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "base/text.hpp"

namespace larkspan {

namespace {

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

// The one table of special schemes and their default ports.
constexpr std::array<SpecialScheme, 6> special_schemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
    for (const auto& entry : special_schemes) {
        if (entry.name == scheme) return &entry;
    }
    return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    return find_special(scheme) != nullptr;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    const SpecialScheme* entry = find_special(scheme);
    return entry ? entry->port : std::nullopt;
}

bool is_default_port(std::string_view scheme, std::string_view port) {
    const auto standard = default_port(scheme);
    // Compared as text: for http, "80" matches and "080" does not.
    return standard && port == fmt::format("{}", *standard);
}

Origin Origin::of(std::string_view url) {
    const auto parsed = boost::urls::parse_uri(url);
    return parsed ? of(*parsed) : Origin();
}

Origin Origin::of(const boost::urls::url_view_base& url) {
    if (!url.has_scheme() || !url.has_authority()) return {};
    std::string scheme = ascii_lowercase(url.scheme());
    if (scheme == "data") return {};
    // The host stays percent-encoded as written and is lower-cased only for domain schemes.
    const std::string_view host = url.encoded_host();
    if (host.empty()) return {};

    Origin origin;
    const bool domain = is_special_scheme(scheme) || scheme == local_scheme;
    origin.host_ = domain ? ascii_lowercase(host) : std::string(host);
    const std::string_view port_text = url.port();
    if (!port_text.empty()) {
        unsigned port = 0;
        const auto [end, error] =
            std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
        // Anything after the digits, or a port above 65535, makes the origin opaque.
        if (error != std::errc() || end != port_text.data() + port_text.size() || port > 65535) {
            return {};
        }
        if (default_port(scheme) != port) origin.port_ = static_cast<std::uint16_t>(port);
    }
    origin.scheme_ = std::move(scheme);
    return origin;
}

std::string Origin::serialise() const {
    if (is_opaque()) return "null";
    std::string text;
    // Three bytes are for "://" and six for ":" plus at most five port digits.
    text.reserve(scheme_.size() + 3 + host_.size() + 6);
    text.append(scheme_).append("://").append(host_);
    if (port_) text.append(":").append(fmt::format("{}", *port_));
    return text;
}

bool Origin::same_scheme_and_host(const Origin& other) const {
    // An opaque other has an empty scheme, so it never matches a non-opaque origin.
    return !is_opaque() && scheme_ == other.scheme_ && host_ == other.host_;
}

}  // namespace larkspan
