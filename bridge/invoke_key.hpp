#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace larkspan::bridge {

// Fills the buffer from a random source.
using RandomFill = Result<void> (*)(std::span<std::uint8_t> buffer);

// The operating system's random source, getrandom(2).
Result<void> system_random_fill(std::span<std::uint8_t> buffer);

// The per-process invoke key: 16 random bytes in Z85, 20 characters. The key
// has no quote or backslash, so it can be placed in a script as it is.
// Never write it to a log, an error text or test output.
Result<std::string> make_invoke_key(RandomFill fill = system_random_fill);

// Compares a request's key with the process key in time independent of
// where they differ.
bool same_invoke_key(std::string_view expected, std::string_view given);

}  // namespace larkspan::bridge
