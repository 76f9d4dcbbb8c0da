#include "bridge/request_origin.hpp"

#include <algorithm>
#include <cctype>

namespace larkspan::bridge {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view effective_port(boost::urls::url_view url) {
    const std::string_view port = url.port();
    const auto scheme = url.scheme_id();
    using boost::urls::scheme;
    if ((scheme == scheme::http || scheme == scheme::ws) && port == "80") return {};
    if ((scheme == scheme::https || scheme == scheme::wss) && port == "443") return {};
    if (scheme == scheme::ftp && port == "21") return {};
    return port;
}

bool same_scheme_and_host(boost::urls::url_view a, boost::urls::url_view b) {
    return a.has_scheme() && b.has_scheme() && equal_ignoring_case(a.scheme(), b.scheme()) &&
           equal_ignoring_case(a.encoded_host(), b.encoded_host());
}

}  // namespace

RequestOrigin classify_origin(boost::urls::url_view page_url, boost::urls::url_view base_url) {
    static const boost::urls::url_view asset_url(asset_base_url);
    const bool local = same_scheme_and_host(page_url, asset_url) ||
                       (same_scheme_and_host(page_url, base_url) &&
                        effective_port(page_url) == effective_port(base_url));
    return local ? RequestOrigin::local() : RequestOrigin::remote(page_url);
}

RequestOrigin judged_origin(boost::urls::url_view page_url,
                            const std::optional<boost::urls::url>& shown,
                            boost::urls::url_view base_url) {
    RequestOrigin origin = classify_origin(page_url, base_url);
    if (!origin.is_local()) return origin;
    if (!shown) return RequestOrigin::remote(page_url);
    if (!classify_origin(*shown, base_url).is_local()) return RequestOrigin::remote(*shown);
    return origin;
}

}  // namespace larkspan::bridge
