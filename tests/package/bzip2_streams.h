#pragma once
// bzip2 streams made by the library's own compressor, text to make them of, and where a
// stream's second block starts, for the decoder tests.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

inline std::string bzip2_stream(const std::string& plain, int block_size = 9) {
    unsigned int length = static_cast<unsigned int>(plain.size() + plain.size() / 50 + 1024);
    std::string out(length, '\0');
    const int result = BZ2_bzBuffToBuffCompress(&out[0], &length, const_cast<char*>(plain.data()),
                                                static_cast<unsigned int>(plain.size()), block_size, 0, 0);
    EXPECT_EQ(BZ_OK, result);
    out.resize(length);
    return out;
}

// Words with now and then a run of one byte, so blocks differ in how much they expand.
inline std::string sample(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    const char* words[] = {"launcher ", "package ", "entry ", "stream ", "block ", "file\n", "0x3141 ", "5926 "};
    std::string out;
    while (out.size() < size) {
        out += words[rng() % 8];
        if (rng() % 64 == 0) out.append(rng() % 300, static_cast<char>('a' + rng() % 3));
        if (rng() % 16 == 0) out += static_cast<char>(rng());
    }
    out.resize(size);
    return out;
}

// The first block magic after the stream header, as a bit offset.
inline std::size_t second_block_bit(const std::string& stream) {
    for (std::size_t bit = 33; bit + 48 <= stream.size() * 8; ++bit) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 48; ++k) {
            const std::size_t at = bit + k;
            word = word << 1 | ((static_cast<unsigned char>(stream[at / 8]) >> (7 - at % 8)) & 1u);
        }
        if (word == 0x314159265359) return bit;
    }
    return 0;
}
