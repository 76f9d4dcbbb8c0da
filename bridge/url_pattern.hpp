#pragma once

#include <optional>
#include <string_view>

#include <boost/url/url_view.hpp>

namespace larkspan::bridge {

// Matches a URL against a URL pattern written as a constructor string
// ("https://*.example.com/app/*"). Supported: the components protocol,
// hostname, port, pathname, search ("?") and hash ("#"); in each, "*" (any
// run of characters), ":name" (one or more characters, not crossing a "." in
// the hostname or a "/" in the pathname) and "\x" (the character x).
// Components that the pattern leaves out match anything.
//
// Returns nullopt when the pattern cannot be evaluated: no "scheme://",
// user info, IPv6 literals, groups, regular expressions and modifiers
// ("(", ")", "{", "}", "+") are outside the supported subset.
std::optional<bool> url_pattern_matches(std::string_view pattern, boost::urls::url_view url);

}  // namespace larkspan::bridge
