/*
 * Wraps the one-shot Brotli decoder, which needs the exact output size up front because the buffer
 * is allocated once and not grown.
 */
#include "lib/brotli_stream.h"

#include <brotli/decode.h>

namespace teskar::desktop {

Result<std::string> decompress_brotli(const unsigned char* bytes, std::size_t size,
                                      std::size_t decompressed_size) {
    std::string output(decompressed_size, '\0');
    // Holds the buffer capacity on entry and the byte count produced on return.
    std::size_t written = output.size();
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        size, bytes, &written, reinterpret_cast<std::uint8_t*>(output.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || written != decompressed_size) {
        return make_error("the embedded file is not a valid Brotli stream of the expected size");
    }
    return output;
}

}  // namespace teskar::desktop
