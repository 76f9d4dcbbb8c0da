#pragma once

#include <cstdint>
#include <span>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "base/error.hpp"
#include "icons/icon_image.hpp"
#include "platform/glib_ptr.hpp"

namespace larkspan::platform::gtk {

// Decodes a PNG or ICO file's bytes into RGBA pixels (owned) with
// GdkPixbuf. An image of more than `max_pixels` pixels is refused as soon as
// its header names its size, before its pixels are allocated. Any thread.
Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                      std::uint64_t max_pixels);

// The RGBA pixels as a pixbuf (sharing a copy of them), or null when their
// count does not match the size.
GObjectPtr<GdkPixbuf> pixbuf_from_icon(const icons::IconImage& icon);

}  // namespace larkspan::platform::gtk
