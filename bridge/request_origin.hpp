#pragma once

#include <optional>
#include <string_view>

#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>

#include "base/origin.hpp"

namespace larkspan::bridge {

// The kind of page a request came from: the shell's own local pages, or a
// remote page with its URL.
struct RequestOrigin {
    enum class Kind { local, remote };
    Kind kind = Kind::local;
    boost::urls::url url;  // remote only: the page URL

    static RequestOrigin local() { return {}; }
    static RequestOrigin remote(boost::urls::url_view page_url) {
        return {Kind::remote, boost::urls::url(page_url)};
    }
    bool is_local() const { return kind == Kind::local; }
};

// Local when the page URL has the scheme and host of the local pages
// (local_base_url), or the origin of `base_url`; remote otherwise.
RequestOrigin classify_origin(boost::urls::url_view page_url, boost::urls::url_view base_url);

// The origin a request is judged by. The page URL it states (the Origin
// header, the posting frame's URL) is supplied by the engine on behalf of the
// renderer; a local page also has to be what the web view shows when the
// request is handled. A request that claims a local page while the web view
// shows another document (or none) is taken as coming from that document:
// remote. `shown` is the URL of the web view's committed document.
RequestOrigin judged_origin(boost::urls::url_view page_url,
                            const std::optional<boost::urls::url>& shown,
                            boost::urls::url_view base_url);

}  // namespace larkspan::bridge
