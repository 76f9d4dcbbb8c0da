#include "webview/capture_policy.hpp"

#include <optional>
#include <string>

#include <boost/url/parse.hpp>

#include "assets/asset_scheme.hpp"

namespace larkspan::webview {

namespace {

// A tuple origin: scheme, host and port, compared without regard to case and
// with the scheme's default port left out.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_default_port(std::string_view scheme, std::string_view port) {
    return (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
}

std::optional<Origin> origin_of(std::string_view url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) return std::nullopt;
    Origin origin{lower(parsed->scheme()), lower(parsed->encoded_host()),
                  std::string(parsed->port())};
    if (is_default_port(origin.scheme, origin.port)) origin.port.clear();
    // Only schemes with tuple origins: the web's own and the shell's asset scheme.
    if (origin.scheme != "http" && origin.scheme != "https" &&
        origin.scheme != assets::asset_scheme) {
        return std::nullopt;
    }
    return origin;
}

}  // namespace

bool is_trusted_origin(std::string_view page_url, std::string_view service_origin) {
    static const std::optional<Origin> local = origin_of(assets::asset_base_url);
    const std::optional<Origin> page = origin_of(page_url);
    if (!page) return false;
    if (page == local) return true;
    const std::optional<Origin> service = origin_of(service_origin);
    return service && page == service;
}

PermissionAnswer decide_capture(const CaptureRequest& request, std::string_view service_origin) {
    if (request.kinds.empty()) return PermissionAnswer::deny;
    return is_trusted_origin(request.page_url, service_origin) ? PermissionAnswer::grant
                                                               : PermissionAnswer::deny;
}

}  // namespace larkspan::webview
