#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assets/asset_table.hpp"
#include "bridge/capability_set.hpp"
#include "config/config.hpp"
#include "icons/icon_image.hpp"

namespace larkspan::shell {

// Everything the application is made of, assembled once from compiled-in data.
struct Context {
    config::Config config;
    std::span<const assets::EmbeddedAsset> assets;
    icons::IconImage default_window_icon;
    config::PackageInfo package;
    std::string pattern = "brownfield";
    bridge::CapabilitySet capabilities;
};

// Builds the context. Reads nothing from the disk or the environment.
Context build_context();

}  // namespace larkspan::shell
