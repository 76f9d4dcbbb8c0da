#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url.hpp>
#include <boost/url/url_view_base.hpp>

namespace larkspan::bridge {

// Reads the URL of a page as the engine reports it. The engine leaves some
// characters raw that a URL may not hold ("|", "^", "{", "}", "`", a "%" that
// starts no escape, bytes outside ASCII...), as in "/page?a|b^c"; those are
// percent-escaped first, so that such a page is classified like any other.
// nullopt only for text that is no absolute URL even then.
std::optional<boost::urls::url> parse_page_url(std::string_view text);

}  // namespace larkspan::bridge
