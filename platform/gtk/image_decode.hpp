#pragma once

#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "icons/icon_image.hpp"

namespace larkspan::platform::gtk {

// Decodes a PNG or ICO file's bytes into RGBA pixels (owned) with
// GdkPixbuf. An image of more than `max_pixels` pixels is refused as soon as
// its header names its size, before its pixels are allocated. Any thread.
Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                      std::uint64_t max_pixels);

}  // namespace larkspan::platform::gtk
