/*
 * Checks icon pixel data and the bundled icon files. check_icon_image is run on synthetic owned
 * RGBA buffers to fix the order and wording of its errors. default_window_icon is checked for
 * size, opacity, a shared borrowed buffer and the placement of its colours. The bundle files are
 * read from the source tree: the PNGs' IHDR sizes are read directly, and the ICNS and ICO
 * containers are walked entry by entry to check the PNG inside each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "icons/icon_check.hpp"
#include "icons/icon_image.hpp"

namespace larkspan::icons {
namespace {

// Fills byte_count bytes of 0xFF into the owned buffer and leaves the borrowed one empty.
IconImage owned_image(std::uint32_t width, std::uint32_t height, std::size_t byte_count) {
    IconImage image;
    image.owned.assign(byte_count, 0xFF);
    image.width = width;
    image.height = height;
    return image;
}

TEST(IconsCheck, ChecksRunInOrderWithTheirMessages) {
    // The checks run in order: zero dimensions first, even when the byte count is also not a
    // multiple of 4 ({0, 4, 3}), then divisibility, then pixel count. For example, 4x4 with 60
    // bytes gives 15 pixels against 16. 65536x65536 expects 4294967296, which is only correct if
    // the product does not wrap at 32 bits.
    const struct {
        std::uint32_t width, height;
        std::size_t byte_count;
        std::string_view message;
    } cases[] = {
        {0, 4, 64, "The specified dimensions (0x4) must be greater than zero."},
        {0, 4, 3, "The specified dimensions (0x4) must be greater than zero."},
        {4, 0, 0, "The specified dimensions (4x0) must be greater than zero."},
        {2, 2, 15,
         "The length of the `rgba` argument (15) isn't divisible by 4, making it impossible to "
         "interpret as 32bpp RGBA pixels."},
        {4, 4, 60,
         "The specified dimensions (4x4) don't match the number of pixels supplied by the `rgba` "
         "argument (15). For those dimensions, the expected pixel count is 16."},
        {4, 4, 0,
         "The specified dimensions (4x4) don't match the number of pixels supplied by the `rgba` "
         "argument (0). For those dimensions, the expected pixel count is 16."},
        {65536, 65536, 4,
         "The specified dimensions (65536x65536) don't match the number of pixels supplied by the "
         "`rgba` argument (1). For those dimensions, the expected pixel count is 4294967296."},
    };
    for (const auto& [width, height, byte_count, message] : cases) {
        const auto checked = check_icon_image(owned_image(width, height, byte_count));
        ASSERT_FALSE(checked) << width << "x" << height << " " << byte_count;
        EXPECT_EQ(checked.error().message, message);
    }
    // Matching sizes pass: 4x4 with 64 bytes, and 1x3 with 12 bytes.
    EXPECT_TRUE(check_icon_image(owned_image(4, 4, 64)));
    EXPECT_TRUE(check_icon_image(owned_image(1, 3, 12)));
}

std::uint32_t rgb_at(const IconImage& icon, std::uint32_t x, std::uint32_t y) {
    // Rows are stored one after another at 4 bytes per pixel, so (1, 2) in a 32-wide icon starts
    // at byte (2*32+1)*4 = 260. Alpha is dropped, and red, green and blue are packed as 0xRRGGBB.
    const auto pixel = icon.rgba().subspan((y * icon.width + x) * 4, 4);
    return (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
}

TEST(IconsDefaultWindowIcon, IsAnOpaqueBorrowed32x32ImageThatPassesTheChecks) {
    const IconImage icon = default_window_icon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    EXPECT_TRUE(icon.owned.empty());
    // 32 * 32 pixels * 4 bytes = 4096.
    ASSERT_EQ(icon.borrowed.size(), 4096u);
    // Two calls return the same data pointer, so the pixels live in one shared buffer.
    EXPECT_EQ(icon.borrowed.data(), default_window_icon().borrowed.data());
    // Starting at index 3 and stepping by 4 visits exactly the alpha bytes.
    for (std::size_t i = 3; i < icon.borrowed.size(); i += 4) {
        ASSERT_EQ(icon.borrowed[i], 255) << "alpha of pixel " << i / 4;
    }
    EXPECT_TRUE(check_icon_image(icon));
}

TEST(IconsDefaultWindowIcon, ShowsAWhiteMonogramOnVioletWithLighterCorners) {
    const IconImage icon = default_window_icon();
    for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
        EXPECT_EQ(rgb_at(icon, x, y), 0x5738A7u) << x << "," << y;
    }
    int white = 0, violet = 0;
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const auto rgb = rgb_at(icon, x, y);
            // The middle 16x16 square; white must appear only inside it.
            const bool centre = x >= 8 && x < 24 && y >= 8 && y < 24;
            if (rgb == 0xFFFFFFu) {
                EXPECT_TRUE(centre) << "white outside the middle at " << x << "," << y;
                ++white;
            }
            // Violet: blue strongest, red above green, within the gradient's span.
            const auto r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            if (b > r && r > g && b >= 0x8F && b <= 0xAF) ++violet;
        }
    }
    // At least 40 white pixels, and violet covering at least half of the 1024.
    EXPECT_GE(white, 40);
    EXPECT_GE(violet, 32 * 32 / 2);
}

std::string read_icon_file(std::string_view name) {
    // A file that cannot be opened yields an empty string, which png_size then reports as {0, 0}.
    std::ifstream file(std::string(LARKSPAN_SOURCE_DIR) + "/icons/" + std::string(name),
                       std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::uint32_t big_endian_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Big-endian order: the first byte is most significant, so 00 00 01 00 reads as 256.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

// Width and height from a PNG's IHDR chunk; zero when the signature is wrong.
std::pair<std::uint32_t, std::uint32_t> png_size(std::string_view png) {
    // An 8-byte signature, then the IHDR chunk with its type at 12, width at 16 and height at 20;
    // 24 bytes are needed for those reads.
    if (png.size() < 24 || !png.starts_with("\x89PNG\r\n\x1A\n") || png.substr(12, 4) != "IHDR") {
        return {0, 0};
    }
    return {big_endian_u32(png, 16), big_endian_u32(png, 20)};
}

TEST(IconsBundleFiles, PngFilesHaveTheirNamedSizes) {
    const struct {
        std::string_view name;
        std::uint32_t side;
    } cases[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
    for (const auto& [name, side] : cases) {
        EXPECT_EQ(png_size(read_icon_file(name)), std::pair(side, side)) << name;
    }
}

TEST(IconsBundleFiles, IcnsAndIcoHoldPngEntriesOfTheArtwork) {
    const std::string icns = read_icon_file("icon.icns");
    ASSERT_TRUE(icns.starts_with("icns"));
    // The ICNS header is the magic text followed by a big-endian total length, which must equal
    // the file size.
    ASSERT_EQ(big_endian_u32(icns, 4), icns.size());
    std::vector<std::pair<std::string, std::uint32_t>> icns_entries;
    // Entries follow the 8-byte header. Each one holds a 4-byte type and a 4-byte length that
    // counts those 8 bytes. The loop ends once fewer than 8 bytes remain.
    for (std::size_t at = 8; at + 8 <= icns.size();) {
        const auto length = big_endian_u32(icns, at + 4);
        // A length of at least 8 keeps the loop advancing and stops length - 8 from wrapping.
        ASSERT_GE(length, 8u);
        ASSERT_LE(at + length, icns.size());
        icns_entries.emplace_back(
            icns.substr(at, 4), png_size(std::string_view(icns).substr(at + 8, length - 8)).first);
        at += length;
    }
    const std::vector<std::pair<std::string, std::uint32_t>> expected_icns = {
        {"icp4", 16}, {"icp5", 32}, {"ic07", 128}, {"ic08", 256}};
    EXPECT_EQ(icns_entries, expected_icns);

    const std::string ico = read_icon_file("icon.ico");
    ASSERT_GE(ico.size(), 6u);
    // The ICO header: a zero reserved field, then type 1, each as a little-endian 16-bit value.
    ASSERT_EQ(ico.substr(0, 4), std::string("\0\0\1\0", 4));
    const std::size_t count = std::uint8_t(ico[4]) | (std::uint8_t(ico[5]) << 8);
    ASSERT_EQ(count, 4u);
    const auto little_u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        // Counting i from 3 down to 0 takes the last byte first, giving a little-endian read.
        for (std::size_t i = 4; i-- > 0;) value = (value << 8) | std::uint8_t(ico[at + i]);
        return value;
    };
    for (std::size_t i = 0; i < count; ++i) {
        // Directory entries are 16 bytes each, starting at offset 6. A width byte of 0 means 256,
        // the data size is at +8 and its offset at +12.
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t side = std::uint8_t(ico[entry]) == 0 ? 256 : std::uint8_t(ico[entry]);
        const auto size = little_u32(entry + 8), offset = little_u32(entry + 12);
        // The bounds are checked before substr, so a bad offset fails the test instead of
        // throwing.
        ASSERT_LE(std::size_t{offset} + size, ico.size());
        EXPECT_EQ(png_size(std::string_view(ico).substr(offset, size)), std::pair(side, side));
    }
}

}  // namespace
}  // namespace larkspan::icons
