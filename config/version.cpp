/*
 * Writes a semantic version as major.minor.patch, adding "-pre" and "+build" only when set, e.g.
 * "1.2.3-rc.1+7".
 */
#include <fmt/format.h>

#include "config/config.hpp"

namespace larkspan::config {

std::string SemanticVersion::to_string() const {
    std::string text = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre_release.empty()) text += "-" + pre_release;
    if (!build.empty()) text += "+" + build;
    return text;
}

}  // namespace larkspan::config
