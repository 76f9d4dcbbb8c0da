/*
 * Encodes bytes as Z85 with a fixed 85-character alphabet, five characters for each four-byte
 * group.
 */
#include "bridge/z85.hpp"

#include <string_view>

namespace larkspan::bridge {

namespace {
constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(alphabet.size() == 85);
}  // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    // An empty span passes and yields an empty string.
    if (bytes.size() % 4 != 0) return fail("Z85 input length must be a multiple of 4");
    std::string out(bytes.size() / 4 * 5, '\0');
    for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[group * 4 + i];
        // Digits are filled from the last position backwards with the remainder mod 85; the value
        // 85 gives "00010".
        for (std::size_t digit = 5; digit-- > 0;) {
            out[group * 5 + digit] = alphabet[value % 85];
            value /= 85;
        }
    }
    return out;
}

}  // namespace larkspan::bridge
