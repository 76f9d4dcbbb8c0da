/*
 * Builds the fixed configuration and package description the application runs with: one main
 * window whose start URL comes from start_url_setting and is sorted by classify_start_url, plus
 * build, bundle and identity values.
 */
#include <cstdlib>

#include "config/build_settings.hpp"
#include "config/config.hpp"
#include "config/start_url.hpp"

namespace larkspan::config {

namespace {

constexpr std::string_view user_agent_text =
    "Mozilla/5.0 (Kavra/2; LarkspanDesktop/0.1.0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Larkspan/0.1.0";

WindowDefinition main_window() {
    WindowDefinition main;
    main.label = "main";
    main.url = classify_start_url(start_url_setting());
    main.user_agent = std::string(user_agent_text);
    main.title = "Larkspan";
    // Opening size 1440 x 900; the window may not be shrunk below 960 x 600.
    main.width = 1440;
    main.height = 900;
    main.min_width = 960;
    main.min_height = 600;
    return main;
}

}  // namespace

Config make_config() {
    Config config;
    config.product_name = "Larkspan";
    config.version = "0.1.0";
    config.identifier = "ru.orvane.larkspan";
    config.windows.push_back(main_window());
    config.build.dev_url = "http://localhost:3000/";
    config.build.frontend_dist = "../static";
    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
    return config;
}

PackageInfo make_package_info() {
    // Empty pre-release and build parts, so the version reads "0.1.0" through
    // SemanticVersion::to_string.
    return PackageInfo{
        .name = "Larkspan",
        .version = SemanticVersion{0, 1, 0, {}, {}},
        .authors = "Orvane",
        .description = "Kavra 2 wrapper для Larkspan",
        .package_name = "larkspan-desktop",
    };
}

}  // namespace larkspan::config
