#pragma once
// Where the blocks of a bzip2 stream lie, found without decoding them, and one block cut
// out as a stream of its own. Each block starts with its own 48-bit magic at some bit
// offset and carries its own checksum, so a block given a stream header and an end marker
// of its own decodes alone. Pure functions over the stream's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bz2 {

struct BlockLayout {
    std::vector<std::uint64_t> starts;  // bit offsets: each block's magic, then the end marker's
    std::vector<std::uint32_t> checksums;  // each block's
    std::uint32_t stream_checksum = 0;
};

// Every place the block magic occurs after the header "BZh1" to "BZh9", up to the first
// end marker, into `layout` (empty before). False when the header is missing, the first
// block does not follow it at once, there is no end marker, or the stream ends less than
// 80 bits after a magic (no room for the checksum). A magic pattern inside a block's data
// is taken for a block start as well: decoding the blocks then fails, and the caller
// decides from that.
bool find_blocks(const unsigned char* data, std::size_t size, BlockLayout& layout);

// Whether the blocks' checksums, combined as the format does (rotate left by one, then
// exclusive or), give the stream's checksum.
bool checksums_agree(const BlockLayout& layout);

// Block `index` of a layout that find_blocks gave for [data, + size) as a stream of its
// own in `out`: the stream's header, the block's bits moved to a byte boundary, the end
// marker and, as the stream's checksum, the block's own. `out` keeps its room from one
// call to the next.
void wrap_block(const unsigned char* data, std::size_t size, const BlockLayout& layout, std::size_t index,
                std::string& out);

}  // namespace bz2
