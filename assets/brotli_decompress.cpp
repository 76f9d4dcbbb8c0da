/*
 * Decompresses a whole brotli stream in memory with the reference decoder. The output grows in 16
 * KiB steps until the decoder reports the end of the stream. Each decoder outcome becomes either
 * the finished output or an error text.
 */
#include "assets/brotli_decompress.hpp"

#include <cstdint>
#include <memory>

#include <brotli/decode.h>

namespace larkspan::assets {

namespace {
struct DecoderDeleter {
    // The unique_ptr releases the decoder on every return path out of the loop below.
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

constexpr std::size_t chunk_size = 16 * 1024;
}  // namespace

Result<std::string> brotli_decompress(std::string_view compressed) {
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return fail("cannot create a brotli decoder");

    auto available_in = compressed.size();
    auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
    std::string output;
    for (;;) {
        const auto used = output.size();
        // Each round opens 16 KiB of room past the bytes written so far. The resize after the call
        // trims back to what was written: if the decoder writes 5000 bytes, the size becomes used
        // + 5000.
        output.resize(used + chunk_size);
        auto available_out = chunk_size;
        auto next_out = reinterpret_cast<std::uint8_t*>(output.data() + used);
        const auto status = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        output.resize(used + chunk_size - available_out);
        switch (status) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (available_in != 0) return fail("trailing bytes after the brotli stream");
                return output;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            // All input is handed over at once, so a request for more input means the stream ended
            // early.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                return fail("truncated brotli stream");
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return fail(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
        }
    }
}

}  // namespace larkspan::assets
