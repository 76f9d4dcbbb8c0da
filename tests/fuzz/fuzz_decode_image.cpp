// Feeds arbitrary bytes to the image decoder of the GTK backend, as a page's
// image|from_bytes does, with a small pixel limit; a decoded image must hold
// exactly its RGBA pixels.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/gtk/image_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t image_pixel_limit = 1 << 16;
    const auto image = larkspan::platform::gtk::decode_image(
        std::span<const std::uint8_t>(data, size), image_pixel_limit);
    if (image) {
        const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
        if (pixels == 0 || pixels > image_pixel_limit || image->owned.size() != pixels * 4)
            std::abort();
    }
    return 0;
}
