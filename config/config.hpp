/*
 * Declares the compiled-in application configuration: make_config fills a Config of windows,
 * security, build, bundle and extension settings, and make_package_info gives the package
 * identity.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "config/window_definition.hpp"

namespace larkspan::config {

// Holds the three version numbers as unsigned values, zero by default, with the pre-release and
// build suffixes as separate texts.
struct SemanticVersion {
    unsigned major = 0, minor = 0, patch = 0;
    std::string pre_release;
    std::string build;
    std::string to_string() const;
};

struct PackageInfo {
    // These views refer to storage they do not own, so the texts must outlive the PackageInfo.
    std::string_view name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

struct SecuritySettings {
    std::optional<std::string> csp;
    bool freeze_prototype = false;
    // "brownfield": no isolation frame.
    std::string pattern = "brownfield";
};

struct BuildSettings {
    std::optional<std::string> dev_url;
    // A directory: application paths resolve against "kavra://localhost".
    std::optional<std::string> frontend_dist;
};

struct BundleSettings {
    bool active = true;
    std::optional<std::string> publisher;
    std::optional<std::string> homepage;
    std::optional<std::string> copyright;
    std::vector<std::string> icons;
};

struct Config {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;

    std::vector<WindowDefinition> windows;
    SecuritySettings security;
    bool with_global_api = false;

    BuildSettings build;
    BundleSettings bundle;
    // Extension name -> its settings value.
    boost::json::object plugins;
};

// The compiled-in record and package information.
Config make_config();
PackageInfo make_package_info();

}  // namespace larkspan::config
