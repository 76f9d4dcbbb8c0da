#pragma once

#include <string_view>

namespace larkspan::config {

// Values chosen when the application is configured (CMake cache variables);
// defined in a source generated per application variant.
std::string_view start_url_setting();
std::string_view frontend_dir_setting();

}  // namespace larkspan::config
