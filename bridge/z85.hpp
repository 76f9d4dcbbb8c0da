#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/error.hpp"

namespace larkspan::bridge {

// Z85 (ZeroMQ RFC 32): each group of four bytes, read as a big-endian 32-bit
// number, becomes five base-85 digits, most significant first. Fails when the
// length is not a multiple of four.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace larkspan::bridge
