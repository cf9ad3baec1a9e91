/*
 * Copies the entry's bytes unchanged into the output, with their CRC-32 on request; it ignores the
 * recorded size and never fails.
 */
#include "installer/package/crc32.h"
#include "installer/package/decoders.h"
#include "installer/package/large_buffer.h"

const char* decode_stored(const char* input, std::size_t input_size, std::string& output, std::uint32_t,
                          boost::system::error_code&, std::uint32_t* crc) {
    output = large_copy(input, input_size);
    if (crc) *crc = crc32_of(output.data(), output.size());
    return nullptr;
}
