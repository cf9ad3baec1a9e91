#include "installer/package/bzip2_layout.h"

#include <algorithm>
#include <cstring>

namespace bz2 {
namespace {

constexpr std::uint64_t block_magic = 0x314159265359;
constexpr std::uint64_t end_magic = 0x177245385090;
constexpr std::size_t header_bytes = 4;  // "BZh" and the level digit

// `count` (at most 56) bits from bit `at` on, most significant first; bytes past the end
// read as zero.
std::uint64_t bits_at(const unsigned char* data, std::size_t size, std::uint64_t at, unsigned count) {
    const std::size_t first = static_cast<std::size_t>(at / 8);
    std::uint64_t word = 0;
    if (first + 8 <= size) {
        // Without the test for the end the compiler makes this one big-endian load.
        for (std::size_t k = 0; k < 8; ++k) word = word << 8 | data[first + k];
    } else {
        for (std::size_t k = 0; k < 8; ++k) word = word << 8 | (first + k < size ? data[first + k] : 0u);
    }
    return (word << (at % 8)) >> (64 - count);
}

void put_bits(std::string& out, std::uint64_t at, std::uint64_t value, unsigned count) {
    for (unsigned k = 0; k < count; ++k, ++at) {
        if (value >> (count - 1 - k) & 1)
            out[static_cast<std::size_t>(at / 8)] |= static_cast<char>(0x80u >> (at % 8));
    }
}

}  // namespace

// For each bit offset in a byte, the magic's second and third bytes are whole, so two
// table look-ups per byte rule out almost every place before the 48 bits are compared.
bool find_blocks(const unsigned char* data, std::size_t size, BlockLayout& layout) {
    if (size < header_bytes + 6 || std::memcmp(data, "BZh", 3) != 0 || data[3] < '1' || data[3] > '9')
        return false;
    unsigned char second[256] = {};
    unsigned char third[256] = {};
    for (unsigned shift = 0; shift < 8; ++shift) {
        for (std::uint64_t magic : {block_magic, end_magic}) {
            second[(magic >> (32 + shift)) & 0xFF] |= static_cast<unsigned char>(1u << shift);
            third[(magic >> (24 + shift)) & 0xFF] |= static_cast<unsigned char>(1u << shift);
        }
    }
    const std::uint64_t bit_size = std::uint64_t(size) * 8;
    // A magic needs 6 bytes from `byte` on: where there is no third byte there is no magic,
    // and the stream then ends without its end marker.
    for (std::size_t byte = header_bytes; byte + 2 < size; ++byte) {
        const unsigned shifts = second[data[byte + 1]] & third[data[byte + 2]];
        if (!shifts) continue;
        for (unsigned shift = 0; shift < 8; ++shift) {
            if (!(shifts & (1u << shift))) continue;
            const std::uint64_t at = std::uint64_t(byte) * 8 + shift;
            if (at + 48 > bit_size) return false;
            const std::uint64_t word = bits_at(data, size, at, 48);
            if (word == block_magic) {
                if (at + 80 > bit_size) return false;
                layout.starts.push_back(at);
                layout.checksums.push_back(static_cast<std::uint32_t>(bits_at(data, size, at + 48, 32)));
            } else if (word == end_magic) {
                if (at + 80 > bit_size || layout.starts.empty()) return false;
                layout.starts.push_back(at);
                layout.stream_checksum = static_cast<std::uint32_t>(bits_at(data, size, at + 48, 32));
                return layout.starts.front() == header_bytes * 8;
            }
        }
    }
    return false;
}

bool checksums_agree(const BlockLayout& layout) {
    std::uint32_t combined = 0;
    for (std::uint32_t checksum : layout.checksums) combined = (combined << 1 | combined >> 31) ^ checksum;
    return combined == layout.stream_checksum;
}

void wrap_block(const unsigned char* data, std::size_t size, const BlockLayout& layout, std::size_t index,
                std::string& out) {
    const std::uint64_t from = layout.starts[index];
    const std::uint64_t bits = layout.starts[index + 1] - from;
    const std::size_t body = static_cast<std::size_t>((bits + 7) / 8);
    out.resize(header_bytes + static_cast<std::size_t>((bits + 80 + 7) / 8));
    std::memcpy(&out[0], data, header_bytes);
    const unsigned char* source = data + from / 8;
    // At least `body` bytes: find_blocks leaves room for an end marker after every block.
    const std::size_t available = size - static_cast<std::size_t>(from / 8);
    const unsigned shift = static_cast<unsigned>(from % 8);
    unsigned char* target = reinterpret_cast<unsigned char*>(&out[header_bytes]);
    if (shift == 0) {
        std::memcpy(target, source, body);
    } else {
        // No bounds test inside the loop, so the compiler can widen it.
        const std::size_t whole = std::min(body, available - 1);
        for (std::size_t k = 0; k < whole; ++k)
            target[k] = static_cast<unsigned char>(source[k] << shift | source[k + 1] >> (8 - shift));
        for (std::size_t k = whole; k < body; ++k) target[k] = static_cast<unsigned char>(source[k] << shift);
    }
    if (bits % 8) target[body - 1] &= static_cast<unsigned char>(0xFF00u >> (bits % 8));
    // put_bits only sets bits.
    std::memset(target + body, 0, out.size() - header_bytes - body);
    const std::uint64_t tail = header_bytes * 8 + bits;
    put_bits(out, tail, end_magic, 48);
    put_bits(out, tail + 48, layout.checksums[index], 32);
}

}  // namespace bz2
