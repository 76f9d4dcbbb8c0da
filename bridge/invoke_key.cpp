/*
 * Makes and checks the per-process invoke key. The key's bytes come from a fill function
 * (getrandom by default) and are Z85-encoded; keys are compared without stopping at the first
 * difference.
 */
#include "bridge/invoke_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "bridge/z85.hpp"

namespace larkspan::bridge {

Result<void> system_random_fill(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop reads
    // again at the filled offset and retries on EINTR. Any other error stops the fill.
    while (filled < buffer.size()) {
        const ssize_t n = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(
                fmt::format("failed to read the system random source: {}", std::strerror(errno)));
        }
        filled += static_cast<std::size_t>(n);
    }
    return {};
}

Result<std::string> make_invoke_key(RandomFill fill) {
    std::array<std::uint8_t, 16> bytes{};
    if (auto filled = fill(bytes); !filled) return std::unexpected(filled.error());
    return z85_encode(bytes);
}

bool same_invoke_key(std::string_view expected, std::string_view given) {
    // A length mismatch returns at once. Equal-length keys are checked by OR-ing the XOR of every
    // byte pair, so each byte is read whatever the contents.
    if (expected.size() != given.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    }
    return difference == 0;
}

}  // namespace larkspan::bridge
