/*
 * Classifies the page a request came from as local or remote, first by its stated URL alone and
 * then, in judged_origin, by also requiring the web view's committed document to classify as
 * local.
 */
#include "bridge/request_origin.hpp"

#include "base/origin.hpp"

namespace larkspan::bridge {

RequestOrigin classify_origin(boost::urls::url_view page_url, boost::urls::url_view base_url) {
    static const Origin local_pages = Origin::of(local_base_url);
    const Origin page = Origin::of(page_url);
    // Any port of the local scheme's host is local; the base URL's port must match.
    const bool local = page.same_scheme_and_host(local_pages) || page == Origin::of(base_url);
    return local ? RequestOrigin::local() : RequestOrigin::remote(page_url);
}

RequestOrigin judged_origin(boost::urls::url_view page_url,
                            const std::optional<boost::urls::url>& shown,
                            boost::urls::url_view base_url) {
    RequestOrigin origin = classify_origin(page_url, base_url);
    if (!origin.is_local()) return origin;
    // A local claim with no committed document is still remote, attributed to the stated URL.
    if (!shown) return RequestOrigin::remote(page_url);
    if (!classify_origin(*shown, base_url).is_local()) return RequestOrigin::remote(*shown);
    return origin;
}

}  // namespace larkspan::bridge
