#include "installer/package/compression_methods.h"

namespace {

// Deflate: every code is at least one bit long, and the longest copy (258 bytes) takes a
// length code and a distance code: 258 bytes per 2 bits.
//
// bzip2: a block decodes to at most 46,620,000 bytes: 900,000 symbols at the largest
// block size, each 5 of them (a run of 4 and its count up to 255) giving 259 bytes. Its
// header, tables and end-of-block code take at least 173 bits: magic 48, checksum 32,
// randomised flag 1, origin 24, used-bytes map 16 + 16, group count 3, selector count
// 15, one selector 1, two code tables of 5 + 3 bits, and one code of at least 1 bit.
// Only whole blocks give output.
//
// LZMA: the range decoder reads a byte whenever its range falls below 2^24; a bit whose
// probability is as sure as the model lets it get (2017 of 2048) shrinks the range
// least, so at most 364 bits are decoded per byte read. The most output per bit is a
// repeated match of the longest length, 273 bytes for 14 bits: 364 / 14 * 273 bytes for
// each byte read.
// clang-format off
constexpr CompressionMethod methods[] = {
  // id  name       output per unit   unit bits  output is input  packed copy kept  decoder
    {0,  "stored",  1,                8,         true,            false,            decode_stored},
    {8,  "deflate", 258,              2,         false,           true,             decode_deflate},
    {12, "bzip2",   900000 / 5 * 259, 173,       false,           true,             decode_bzip2},
    {14, "lzma",    364 / 14 * 273,   8,         false,           false,            decode_lzma},
};
// clang-format on

}  // namespace

const CompressionMethod* compression_method(std::uint16_t id) {
    for (const CompressionMethod& method : methods)
        if (method.id == id) return &method;
    return nullptr;
}

std::uint64_t most_output(const CompressionMethod& method, std::uint64_t compressed) {
    return compressed * 8 / method.unit_bits * method.output_per_unit;
}
