#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url_view_base.hpp>

namespace larkspan {

// The scheme of the shell's own local pages and the address they live under.
inline constexpr std::string_view local_scheme = "kavra";
inline constexpr std::string_view local_base_url = "kavra://localhost";

// The schemes whose hosts are domains and whose default port is left out of
// an origin, as browsers treat them: http, https, ws, wss, ftp and file.
bool is_special_scheme(std::string_view scheme);

// The default port of a scheme (lower case): 80 for http, 443 for https...;
// nullopt for a scheme without one.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Whether `port`, as written in a URL, is the default port of `scheme` (lower
// case). Compared as text: "080" is not 80.
bool is_default_port(std::string_view scheme, std::string_view port);

// The origin of a URL: its scheme, host and port. The scheme is kept in lower
// case; so is the host of a special scheme or of the local scheme, whose
// hosts are domains; a host of another scheme is kept as written. A port
// equal to the scheme's default is no port.
//
// An opaque origin belongs to a URL without a host (data:, about:blank,
// file:///, mailto:), to a port beyond 65535 and to text that is no URL. It
// serialises as "null" and equals no origin, not even another opaque one.
class Origin {
  public:
    // An opaque origin.
    Origin() = default;

    static Origin of(std::string_view url);
    static Origin of(const boost::urls::url_view_base& url);

    bool is_opaque() const { return scheme_.empty(); }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    // Only a port other than the scheme's default.
    std::optional<std::uint16_t> port() const { return port_; }

    // "scheme://host" then ":port" when there is a port; "null" when opaque.
    std::string serialise() const;

    // Same scheme and host, whatever the port.
    bool same_scheme_and_host(const Origin& other) const;

    friend bool operator==(const Origin& a, const Origin& b) {
        return !a.is_opaque() && a.scheme_ == b.scheme_ && a.host_ == b.host_ && a.port_ == b.port_;
    }

  private:
    std::string scheme_;
    std::string host_;
    std::optional<std::uint16_t> port_;
};

}  // namespace larkspan
