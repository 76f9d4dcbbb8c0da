#pragma once

#include <string>
#include <string_view>

namespace larkspan::assets {

// The origin text of a web view's start URL: scheme "://" host, then ":" port
// only when the URL names a port other than its scheme's default. "null" for
// data URLs, URLs without a host and text that is no URL.
std::string window_origin(std::string_view start_url);

}  // namespace larkspan::assets
