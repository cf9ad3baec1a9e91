#pragma once
// The compression methods the reader decodes, one row each (compression_methods.cpp):
// adding a method is its decoder's file and its row.
#include <cstdint>

#include "installer/package/decoders.h"

struct CompressionMethod {
    std::uint16_t id;  // the central directory's method field
    const char* name;  // as reports list it
    // The most a stream of the method decodes to: `output_per_unit` bytes for each whole
    // `unit_bits` bits of compressed data.
    std::uint64_t output_per_unit;
    unsigned unit_bits;
    // The content is the compressed bytes themselves: both sizes of an entry must agree.
    bool output_is_input;
    // The decoder holds a copy of the compressed bytes beside the output while it runs:
    // the memory estimate counts it.
    bool packed_copy_kept;
    EntryDecoder* decode;
};

// The row of method `id`, or null for a method the reader does not decode.
const CompressionMethod* compression_method(std::uint16_t id);

// The most that `compressed` bytes of the method's data can decode to.
std::uint64_t most_output(const CompressionMethod& method, std::uint64_t compressed);
