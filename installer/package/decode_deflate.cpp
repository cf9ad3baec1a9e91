/*
 * Inflates a raw deflate entry from a private copy of its bytes straight into an output sized to
 * the recorded length, and succeeds only if the stream fills it exactly, with the CRC-32 on
 * request.
 */
#include <string>

#include <miniz.h>

#include "installer/package/crc32.h"
#include "installer/package/decoders.h"
#include "installer/package/large_buffer.h"

const char* decode_deflate(const char* input, std::size_t input_size, std::string& output,
                           std::uint32_t uncompressed_size, boost::system::error_code&, std::uint32_t* crc) {
    const std::string packed = large_copy(input, input_size);
    output.clear();
    output.resize(uncompressed_size);
    // Raw deflate into a buffer that is the whole output: it must fit exactly.
    const std::size_t produced = tinfl_decompress_mem_to_mem(
        &output[0], output.size(), packed.data(), packed.size(), TINFL_FLAG_USING_NON_WRAPPING_OUTPUT_BUF);
    if (produced == TINFL_DECOMPRESS_MEM_TO_MEM_FAILED) return "deflate.error";
    // A stream that stops short, say at 100 of 4096 bytes, ends here; the unwritten rest stays
    // zero from the resize.
    if (produced != uncompressed_size) return "deflate.size";
    if (crc) *crc = crc32_of(output.data(), output.size());
    return nullptr;
}
