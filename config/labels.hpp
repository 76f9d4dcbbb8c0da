#pragma once

#include <string_view>

#include "base/error.hpp"

namespace larkspan::config {

// A label may hold letters and digits of any script and "-", "/", ":", "_".
Result<void> check_label(std::string_view label);

}  // namespace larkspan::config
