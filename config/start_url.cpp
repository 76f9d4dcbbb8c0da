/*
 * Turns the configured start URL into the text the first web view loads. classify_start_url sorts
 * text by whether it parses as an absolute URI and by its scheme, app_base_url picks the base that
 * application paths hang from, and resolve_start_url joins an application path onto that base or
 * normalises an absolute URL, then refuses a data URL whatever kind it came in as.
 */
#include "config/start_url.hpp"

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <iterator>

#include "base/origin.hpp"

namespace larkspan::config {

namespace {

bool is_web_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

// The serialised form of an absolute URL: a special URL with an empty path
// gets its "/" as a browser would write it.
std::string serialise(std::string_view text) {
    auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed) return std::string(text);
    const auto& url = *parsed;
    if (!is_web_scheme(url.scheme()) || !url.has_authority() || !url.encoded_path().empty()) {
        return std::string(text);
    }
    // Appended in place: a temporary built with "?" + std::string(...) makes
    // GCC 12 at -O3 report an overlapping copy (-Wrestrict) that cannot happen.
    std::string serialised = fmt::format("{}://{}/", url.scheme(), url.encoded_authority());
    auto out = std::back_inserter(serialised);
    if (url.has_query()) fmt::format_to(out, "?{}", url.encoded_query());
    if (url.has_fragment()) fmt::format_to(out, "#{}", url.encoded_fragment());
    return serialised;
}

std::string join_onto(std::string_view base_text, std::string_view path) {
    auto base = boost::urls::parse_absolute_uri(base_text);
    auto reference = boost::urls::parse_relative_ref(path);
    if (!base || !reference) {
        std::string joined(base_text);
        if (!joined.ends_with('/')) joined += '/';
        joined += path;
        return joined;
    }
    boost::urls::url base_url(*base);
    if (base_url.encoded_path().empty()) base_url.set_encoded_path("/");
    boost::urls::url result;
    // If resolution fails, the base is loaded instead of the path.
    if (!boost::urls::resolve(base_url, *reference, result)) return std::string(base_text);
    return std::string(result.buffer());
}

}  // namespace

StartUrl classify_start_url(std::string_view text) {
    if (auto parsed = boost::urls::parse_absolute_uri(text)) {
        if (is_web_scheme(parsed->scheme())) return ExternalUrl{std::string(text)};
        return CustomSchemeUrl{std::string(text)};
    }
    return AppPath{std::string(text)};
}

std::string app_base_url(const std::optional<std::string>& frontend_location) {
    if (frontend_location) {
        if (auto parsed = boost::urls::parse_absolute_uri(*frontend_location);
            parsed && is_web_scheme(parsed->scheme())) {
            return std::string(*frontend_location);
        }
    }
    return std::string(local_base_url);
}

Result<std::string> resolve_start_url(const StartUrl& url, std::string_view base_url) {
    std::string resolved;
    if (const auto* app_path = std::get_if<AppPath>(&url)) {
        resolved = app_path->path == "index.html" ? std::string(base_url)
                                                  : join_onto(base_url, app_path->path);
    } else if (const auto* external = std::get_if<ExternalUrl>(&url)) {
        resolved = serialise(external->url);
    } else {
        resolved = serialise(std::get<CustomSchemeUrl>(url).url);
    }
    // The check runs on the resolved text, so a "data:" text classified as a private-scheme URL is
    // refused here too.
    if (auto parsed = boost::urls::parse_absolute_uri(resolved);
        parsed && parsed->scheme() == "data") {
        return fail(
            fmt::format("invalid window url: {}",
                        "data URLs are not supported without the `webview-data-url` feature."));
    }
    return resolved;
}

}  // namespace larkspan::config
