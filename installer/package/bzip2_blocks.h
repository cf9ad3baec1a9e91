#pragma once
// A bzip2 stream decoded block by block on the workers of the parallel loop (the blocks'
// places in the stream: bzip2_layout.h), and the entry decoder that tries it first.
#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/system/error_code.hpp>

// Fills `out` (room for exactly `size` bytes) with the decoded stream and answers true
// only when a single-call decode of `stream` would succeed with these very bytes: every
// block found by its magic decodes to its end and its checksum, nothing is left between
// blocks, the stream's checksum matches and the sizes add up to `size`. Anything else
// (a magic pattern inside block data, a damaged or cut stream, other sizes, no memory
// for a block's scratch room) answers false, and `out` holds nothing of use. Blocks are
// taken in stream order; a block whose predecessors are all in place decodes straight
// into `out`, a later one into scratch room until its place is known.
bool decode_bzip2_blocks(const std::string& stream, char* out, std::uint32_t size);

// decode_bzip2 with the compressed size from which the blocks are tried on several
// workers first (when more than one worker is there); any doubt falls back to the
// single call, so identifiers, codes and bytes are always the single call's.
const char* decode_bzip2_from(const char* input, std::size_t input_size, std::string& output,
                              std::uint32_t uncompressed_size, boost::system::error_code& code, std::uint32_t* crc,
                              std::size_t blocks_from);

// The compressed size from which decode_bzip2 tries the blocks on several workers.
constexpr std::size_t bzip2_blocks_from = std::size_t(1) << 20;
