#pragma once

#include <span>
#include <string_view>

#include "assets/asset_table.hpp"
#include "base/http.hpp"
#include "base/origin.hpp"

namespace larkspan::assets {

// Answers one request of the asset scheme. Only the URL is read: the query and
// fragment are dropped, any other host than "localhost" serves the root, and
// the path is looked up with its fallbacks. Every answer carries
// Access-Control-Allow-Origin with the origin of the web view's start URL. A
// lookup failure answers 500 "text/plain" with the failure text; nothing throws.
HttpResponse answer_asset_request(std::span<const EmbeddedAsset> table, const HttpRequest& request,
                                  std::string_view window_origin);

}  // namespace larkspan::assets
