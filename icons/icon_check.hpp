#pragma once

#include "base/error.hpp"
#include "icons/icon_image.hpp"

namespace larkspan::icons {

// Checks, in this order, that an icon image can become a window icon: both
// dimensions above zero, a byte count that makes whole RGBA pixels, and exactly
// width x height pixels. The failure carries the message the window build reports.
Result<void> check_icon_image(const IconImage& image);

}  // namespace larkspan::icons
