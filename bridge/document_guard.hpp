#pragma once

#include <string>
#include <string_view>

#include <boost/url/url_view_base.hpp>

namespace larkspan::bridge {

// Wraps `script` so that it runs only while the web view shows a document of
// `page_url`'s origin: its scheme and its host with the port, as the page's
// (unforgeable) location reports them. The shell hears that a web view moved
// on to another document only after the engine has done so; a script sent in
// between would otherwise run in the successor, another site's page perhaps.
std::string only_in_origin_of(const boost::urls::url_view_base& page_url, std::string_view script);

}  // namespace larkspan::bridge
