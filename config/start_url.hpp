#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "config/config.hpp"

namespace larkspan::config {

// Sorts a configured start URL text into its kind: an absolute http(s) URL is
// external, another absolute URL a private-scheme URL, anything else a path
// inside the application's own content.
StartUrl classify_start_url(std::string_view text);

// The URL the web view loads first. Fails for data URLs.
Result<std::string> resolve_start_url(const StartUrl& url, std::string_view app_base_url);

// The base of application paths: the frontend location when it is a URL,
// otherwise the private asset scheme's root.
std::string app_base_url(const std::optional<std::string>& frontend_location);

}  // namespace larkspan::config
