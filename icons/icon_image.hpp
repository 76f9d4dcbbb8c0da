#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace larkspan::icons {

// RGBA pixels, 4 bytes per pixel, rows from the top. Either borrowed from data
// that lives as long as the program, or owned.
struct IconImage {
    std::span<const std::uint8_t> borrowed;
    std::vector<std::uint8_t> owned;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::span<const std::uint8_t> rgba() const {
        return owned.empty() ? borrowed : std::span<const std::uint8_t>(owned);
    }
};

// The compiled-in 32 x 32 window icon (borrowed).
IconImage default_window_icon();

}  // namespace larkspan::icons
