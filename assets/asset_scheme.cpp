/*
 * Serves the asset scheme. The request URL is cut down to a path under the local base URL and
 * looked up among the embedded assets. The result becomes a 200 response with Content-Type and
 * Access-Control-Allow-Origin, or a 500 plain-text response carrying the error text. Header values
 * that do not come from the fixed type tables first pass a check that rejects line breaks and
 * control bytes.
 */
#include "assets/asset_scheme.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "assets/asset_lookup.hpp"
#include "base/error.hpp"

namespace larkspan::assets {

namespace {

// Tab, visible ASCII, space and bytes past ASCII, as HTTP field values allow;
// no line breaks or other control bytes that could split the header block.
bool is_valid_header_value(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
    });
}

Result<void> add_header(Headers& headers, std::string_view name, std::string_view value) {
    if (!is_valid_header_value(value)) {
        return fail(fmt::format("invalid value for header {}", name));
    }
    headers.emplace_back(name, value);
    return {};
}

std::string_view request_path(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    if (!url.starts_with(local_base_url)) return {};
    return url.substr(local_base_url.size());
}

Result<HttpResponse> build_response(std::span<const EmbeddedAsset> table, std::string_view path,
                                    std::string_view window_origin) {
    HttpResponse response;
    // The origin header is checked first, so a bad origin fails the response before any asset is
    // decompressed.
    if (auto added = add_header(response.headers, "Access-Control-Allow-Origin", window_origin);
        !added) {
        return std::unexpected(added.error());
    }
    auto asset = lookup_asset(table, path);
    if (!asset) return std::unexpected(asset.error());
    // The MIME type is one of mime_type_for's fixed strings, so it skips the value check.
    response.headers.emplace_back("Content-Type", asset->mime_type);
    if (asset->csp) {
        if (auto added = add_header(response.headers, "Content-Security-Policy", *asset->csp);
            !added) {
            return std::unexpected(added.error());
        }
    }
    response.status = 200;
    response.body = std::move(asset->bytes);
    return response;
}

}  // namespace

HttpResponse answer_asset_request(std::span<const EmbeddedAsset> table, const HttpRequest& request,
                                  std::string_view window_origin) {
    auto response = build_response(table, request_path(request.uri), window_origin);
    if (response) return std::move(*response);

    HttpResponse failure;
    // Every failure, a missing asset included, answers 500.
    failure.status = 500;
    failure.headers.emplace_back("Content-Type", "text/plain");
    // The origin is left out only when it is itself what made the answer fail.
    (void)add_header(failure.headers, "Access-Control-Allow-Origin", window_origin);
    failure.body = std::move(response.error().message);
    return failure;
}

}  // namespace larkspan::assets
