/*
 * Checks an icon image's dimensions against its RGBA buffer and returns the first failed check as
 * an error message.
 */
#include "icons/icon_check.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace larkspan::icons {

Result<void> check_icon_image(const IconImage& image) {
    const std::size_t byte_count = image.rgba().size();
    if (image.width == 0 || image.height == 0) {
        return fail(fmt::format("The specified dimensions ({}x{}) must be greater than zero.",
                                image.width, image.height));
    }
    // Example: 10 bytes leave a remainder of 2 and fail here, before any pixel count is compared.
    if (byte_count % 4 != 0) {
        return fail(
            fmt::format("The length of the `rgba` argument ({}) isn't divisible by 4, "
                        "making it impossible to interpret as 32bpp RGBA pixels.",
                        byte_count));
    }
    const std::size_t pixel_count = byte_count / 4;
    // 64-bit product: two 32-bit dimensions cannot overflow it.
    const std::uint64_t expected = std::uint64_t{image.width} * image.height;
    // Example: a 32 x 32 image needs 4096 bytes, that is 1024 pixels; 4092 bytes give 1023 and
    // fail.
    if (expected != pixel_count) {
        return fail(fmt::format(
            "The specified dimensions ({}x{}) don't match the number of pixels supplied by the "
            "`rgba` argument ({}). For those dimensions, the expected pixel count is {}.",
            image.width, image.height, pixel_count, expected));
    }
    return {};
}

}  // namespace larkspan::icons
