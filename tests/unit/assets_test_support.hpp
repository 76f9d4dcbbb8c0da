#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace larkspan::assets::testing {

// Wraps bytes (at most 64 KiB) in a valid brotli stream made of one stored,
// uncompressed meta-block, so tests can build asset tables without an encoder.
inline std::string brotli_stored(std::string_view data) {
    if (data.empty()) return std::string(1, '\x06');  // window bits 0, last and empty
    // Bits from the least significant: window bits 0, not last, 4 length
    // nibbles, length - 1, uncompressed; padded to the byte boundary.
    const std::uint32_t header = ((static_cast<std::uint32_t>(data.size()) - 1) << 4) | (1u << 20);
    std::string stream;
    stream.push_back(static_cast<char>(header & 0xFF));
    stream.push_back(static_cast<char>((header >> 8) & 0xFF));
    stream.push_back(static_cast<char>((header >> 16) & 0xFF));
    stream.append(data);
    stream.push_back('\x03');  // last, empty
    return stream;
}

inline std::string read_source_file(std::string_view relative) {
    std::ifstream file(std::string(LARKSPAN_SOURCE_DIR) + "/" + std::string(relative),
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace larkspan::assets::testing
