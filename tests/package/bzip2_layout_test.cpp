// The blocks of a bzip2 stream found by their magic without decoding, and each block cut
// out as a stream of its own that the library decodes alone: together they give the
// whole stream's content. Streams without a header, a first block or an end marker have
// no layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <bzlib.h>

#include "installer/package/bzip2_layout.h"
#include "tests/package/bzip2_streams.h"

namespace {

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// One stream through the library in one call; the output it made, or "<code>" on failure.
std::string decode_alone(std::string stream, std::size_t room) {
    bz_stream s;
    std::memset(&s, 0, sizeof s);
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return "<init>";
    std::string out(room, '\0');
    s.next_in = &stream[0];
    s.avail_in = static_cast<unsigned>(stream.size());
    s.next_out = &out[0];
    s.avail_out = static_cast<unsigned>(out.size());
    const int result = BZ2_bzDecompress(&s);
    out.resize(room - s.avail_out);
    BZ2_bzDecompressEnd(&s);
    return result == BZ_STREAM_END && s.avail_in == 0 ? out : "<" + std::to_string(result) + ">";
}

}  // namespace

TEST(Bzip2Layout, EveryBlockWrappedAloneDecodesToItsPartOfTheContent) {
    const std::string plain = sample(700000, 21);
    const std::string stream = bzip2_stream(plain, 1);
    bz2::BlockLayout layout;
    ASSERT_TRUE(bz2::find_blocks(bytes(stream), stream.size(), layout));
    ASSERT_GE(layout.checksums.size(), 3u);
    ASSERT_EQ(layout.checksums.size() + 1, layout.starts.size());
    EXPECT_EQ(32u, layout.starts[0]);
    EXPECT_EQ(second_block_bit(stream), layout.starts[1]);
    EXPECT_NE(0u, layout.starts[1] % 8) << "blocks should start off byte boundaries";
    EXPECT_TRUE(bz2::checksums_agree(layout));

    std::string joined, wrapped;
    for (std::size_t i = 0; i < layout.checksums.size(); ++i) {
        bz2::wrap_block(bytes(stream), stream.size(), layout, i, wrapped);
        joined += decode_alone(wrapped, 1000000);
    }
    EXPECT_TRUE(joined == plain);

    // A block checksum that does not belong to the stream's.
    bz2::BlockLayout changed = layout;
    changed.checksums[2] ^= 1;
    EXPECT_FALSE(bz2::checksums_agree(changed));
}

TEST(Bzip2Layout, StreamsWithoutHeaderFirstBlockOrEndMarkerHaveNone) {
    const std::string stream = bzip2_stream(sample(250000, 22), 1);
    const auto found = [](const std::string& s) {
        bz2::BlockLayout layout;
        return bz2::find_blocks(bytes(s), s.size(), layout);
    };
    EXPECT_TRUE(found(stream));
    EXPECT_FALSE(found(stream.substr(0, stream.size() - 8))) << "end marker cut";
    EXPECT_FALSE(found(stream.substr(0, stream.size() / 2))) << "no end marker";
    EXPECT_FALSE(found("BZh0" + stream.substr(4))) << "level 0";
    EXPECT_FALSE(found("BZx1" + stream.substr(4))) << "not bzip2";
    EXPECT_FALSE(found("BZh1" + std::string(6, '\0') + stream.substr(4))) << "first block not at the header";
    EXPECT_FALSE(found(stream.substr(0, 9)));
    // An empty stream: the end marker right after the header, no block.
    EXPECT_FALSE(found(bzip2_stream("", 1)));
}
