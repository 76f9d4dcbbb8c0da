#pragma once

#include <cstdint>

#include "shell/extension.hpp"

namespace larkspan::extensions {

// Images that pages make: from RGBA pixels (new), from the bytes of a PNG or
// ICO file (from_bytes) or from such a file (from_path); each lives in the
// page's resource table as an icons::IconImage and is answered as its
// resource id, which rgba and size read and resources|close frees. Decoding
// and reading files run on the worker pool.
class ImageExtension final : public shell::Extension {
  public:
    // The largest image a page may have decoded: 16 Mi pixels (64 MiB of
    // RGBA, e.g. 4096 x 4096).
    static constexpr std::uint64_t image_pixel_limit = std::uint64_t{1} << 24;
    // The largest image file from_path reads.
    static constexpr std::uint64_t max_file_bytes = std::uint64_t{64} << 20;

    ImageExtension();
    std::string_view name() const override { return "image"; }
};

}  // namespace larkspan::extensions
