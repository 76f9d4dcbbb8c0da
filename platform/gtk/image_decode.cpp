/*
 * Turns PNG or ICO bytes into a padding-free RGBA image, and turns such an image back into a
 * pixbuf for drawing. decode_image picks a loader from the leading bytes and feeds all of the data
 * to a GdkPixbufLoader. Its size-prepared handler records the announced size in a SizeLimit and
 * shrinks the target to 0 x 0 when the image is too large. The size check is repeated on the
 * finished pixbuf, and rgba_pixels then copies the rows out, adding alpha when the source has
 * none. pixbuf_from_icon does the reverse for menu icons.
 */
#include "platform/gtk/image_decode.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/glib_ptr.hpp"

namespace larkspan::platform::gtk {

namespace {

// The loader type for the format the bytes start with; only the formats
// pages are promised are handed to GdkPixbuf, not every module it has.
const char* loader_type(std::span<const std::uint8_t> bytes) {
    const auto starts_with = [&](std::string_view magic) {
        // The size test comes first, so memcmp never reads past a buffer shorter than the
        // signature; an empty span matches nothing and is reported as unsupported.
        return bytes.size() >= magic.size() &&
               std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
    };
    if (starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "png";
    // An icon directory: reserved 0, type 1 (icon), at least one image.
    if (bytes.size() >= 6 && starts_with(std::string_view("\0\0\1\0", 4)) &&
        (bytes[4] != 0 || bytes[5] != 0)) {
        return "ico";
    }
    return nullptr;
}

// Shared with the size-prepared handler through a pointer: max_pixels goes in, and the announced
// size and the refusal come out, so the error can name the size.
struct SizeLimit {
    std::uint64_t max_pixels = 0;
    int width = 0;
    int height = 0;
    bool refused = false;
};

// Answers the pixbuf's pixels as RGBA rows without padding.
icons::IconImage rgba_pixels(GdkPixbuf* decoded) {
    // Retained so that both branches end holding one owned reference; gdk_pixbuf_add_alpha returns
    // a new pixbuf that replaces it, and a null one is caught just below.
    GObjectPtr<GdkPixbuf> pixbuf = GObjectPtr<GdkPixbuf>::retain(decoded);
    if (!gdk_pixbuf_get_has_alpha(decoded)) {
        pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    }
    icons::IconImage image;
    if (!pixbuf) return image;
    const int width = gdk_pixbuf_get_width(pixbuf.get());
    const int height = gdk_pixbuf_get_height(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
    // Rows are copied one at a time because the rowstride may be wider than width * 4; a width of
    // 3 gives 12-byte rows, taken from rows that may lie further apart.
    const std::size_t row = std::size_t(width) * 4;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.owned.resize(row * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels + std::size_t(y) * std::size_t(stride), row,
                    image.owned.begin() + static_cast<std::ptrdiff_t>(row * std::size_t(y)));
    }
    return image;
}

}  // namespace

Result<icons::IconImage> decode_image(std::span<const std::uint8_t> bytes,
                                      std::uint64_t max_pixels) {
    const char* type = loader_type(bytes);
    if (type == nullptr) {
        return fail("cannot decode the image: unsupported format (PNG or ICO expected)");
    }
    GErrorPtr error;
    auto loader =
        GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type(type, error.out()));
    if (!loader) {
        return fail(fmt::format("cannot decode the image: {}",
                                error.get() ? error.get()->message : "no decoder for it"));
    }
    SizeLimit limit{max_pixels};
    // A size of 0 x 0 makes the decoder stop with an error before it
    // allocates the image.
    const auto connection = connect(
        loader.get(), "size-prepared",
        [](GdkPixbufLoader* self, int width, int height, SizeLimit* limit) {
            limit->width = width;
            limit->height = height;
            // A nonpositive size is refused as well; the product is taken in 64 bits, so 70000 x
            // 70000 (4.9e9) cannot overflow before the comparison.
            if (width <= 0 || height <= 0 ||
                std::uint64_t(width) * std::uint64_t(height) > limit->max_pixels) {
                limit->refused = true;
                gdk_pixbuf_loader_set_size(self, 0, 0);
            }
        },
        &limit);
    const bool written =
        gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), error.out()) != FALSE;
    // Closed in any case: a loader finalized open complains on the terminal.
    GErrorPtr close_error;
    const bool closed = gdk_pixbuf_loader_close(loader.get(), close_error.out()) != FALSE;
    // Checked before the write and close results, because the shrunken 0 x 0 target makes those
    // fail too, and the size message says more.
    if (limit.refused) {
        return fail(fmt::format(
            "cannot decode the image: it is {}x{} pixels, more than the {} pixels an image may "
            "have",
            limit.width, limit.height, max_pixels));
    }
    if (!written || !closed) {
        // The write's error is preferred; the close error covers data that was written without
        // error but ends before the image is whole.
        const GError* cause = error.get() ? error.get() : close_error.get();
        return fail(fmt::format("cannot decode the image: {}",
                                cause ? cause->message : "the data is not a whole image"));
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (pixbuf == nullptr) return fail("cannot decode the image: the data holds no image");
    const std::uint64_t pixels =
        std::uint64_t(gdk_pixbuf_get_width(pixbuf)) * std::uint64_t(gdk_pixbuf_get_height(pixbuf));
    // Repeats the limit on the finished pixbuf, which also catches a size the handler never saw or
    // let through.
    if (pixels == 0 || pixels > max_pixels) {
        return fail(fmt::format(
            "cannot decode the image: it is {}x{} pixels, more than the {} pixels an image may "
            "have",
            gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), max_pixels));
    }
    auto image = rgba_pixels(pixbuf);
    // rgba_pixels returns an empty image when adding alpha failed.
    if (image.owned.empty()) return fail("cannot decode the image: out of memory");
    return image;
}

GObjectPtr<GdkPixbuf> pixbuf_from_icon(const icons::IconImage& icon) {
    auto pixels = icon.rgba();
    // The buffer must hold exactly width x height x 4 bytes (16 for 2 x 2), so the pixbuf never
    // reads past the data.
    if (icon.width == 0 || icon.height == 0 ||
        pixels.size() != std::size_t{icon.width} * icon.height * 4) {
        return {};
    }
    // g_bytes_new copies the pixels, so the pixbuf does not depend on the icon staying alive; the
    // rowstride is width * 4, with no padding.
    GBytesPtr bytes(g_bytes_new(pixels.data(), pixels.size()));
    return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
}

}  // namespace larkspan::platform::gtk
