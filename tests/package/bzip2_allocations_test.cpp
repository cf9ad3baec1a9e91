// The allocator that keeps the bzip2 library's tables from one block to the next: the
// same room for the same size, never one room twice, and streams decoded one after
// another on the same rooms as on fresh ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <bzlib.h>

#include "installer/package/bzip2_allocations.h"
#include "tests/package/bzip2_streams.h"

namespace {

void* kept_allocate(bz2::KeptAllocations& kept, std::size_t size) {
    return bz2::KeptAllocations::allocate(&kept, static_cast<int>(size), 1);
}

// One stream through the library with `kept` as its allocator; the code of the last call.
int decode_with(bz2::KeptAllocations& kept, const std::string& stream, std::string& out) {
    bz_stream s;
    std::memset(&s, 0, sizeof s);
    s.bzalloc = &bz2::KeptAllocations::allocate;
    s.bzfree = &bz2::KeptAllocations::release;
    s.opaque = &kept;
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return BZ_MEM_ERROR;
    bz2::DecompressorEnd owner(s);
    std::string input = stream;
    s.next_in = &input[0];
    s.avail_in = static_cast<unsigned>(input.size());
    s.next_out = &out[0];
    s.avail_out = static_cast<unsigned>(out.size());
    return BZ2_bzDecompress(&s);
}

}  // namespace

TEST(Bzip2KeptAllocations, GivesBackTheSameRoomForTheSameSize) {
    bz2::KeptAllocations kept;
    void* tables = kept_allocate(kept, 900000);
    void* state = kept_allocate(kept, 64000);
    ASSERT_NE(nullptr, tables);
    ASSERT_NE(nullptr, state);
    EXPECT_NE(tables, state);
    std::memset(tables, 1, 900000);
    std::memset(state, 2, 64000);
    bz2::KeptAllocations::release(&kept, tables);
    bz2::KeptAllocations::release(&kept, state);
    EXPECT_EQ(state, kept_allocate(kept, 64000));
    EXPECT_EQ(tables, kept_allocate(kept, 900000));
    // Taken rooms are never handed out twice.
    void* third = kept_allocate(kept, 900000);
    EXPECT_NE(tables, third);
    EXPECT_NE(state, third);
    bz2::KeptAllocations::release(&kept, third);
    bz2::KeptAllocations::release(&kept, tables);
    bz2::KeptAllocations::release(&kept, state);
}

TEST(Bzip2KeptAllocations, MoreAtOnceThanIsKeptAndOtherSizes) {
    bz2::KeptAllocations kept;
    std::vector<void*> taken;
    for (std::size_t k = 0; k < 7; ++k) {
        taken.push_back(kept_allocate(kept, 1000 + k));
        ASSERT_NE(nullptr, taken.back());
        std::memset(taken.back(), static_cast<int>(k), 1000 + k);
    }
    for (std::size_t k = 0; k < taken.size(); ++k) {
        for (std::size_t j = k + 1; j < taken.size(); ++j) EXPECT_NE(taken[k], taken[j]);
    }
    // Given back in another order; the ones not kept are freed (a leak or a double free
    // shows under the sanitizers).
    for (std::size_t k = taken.size(); k-- > 0;) bz2::KeptAllocations::release(&kept, taken[k]);
    // A size not kept replaces a kept room of another size that is not taken.
    void* other = kept_allocate(kept, 5000);
    ASSERT_NE(nullptr, other);
    std::memset(other, 3, 5000);
    bz2::KeptAllocations::release(&kept, other);
    EXPECT_EQ(nullptr, bz2::KeptAllocations::allocate(&kept, -1, 1));
}

TEST(Bzip2KeptAllocations, StreamsOneAfterAnotherOnTheSameRoomDecodeAlike) {
    const std::string plain = sample(250000, 11);
    const std::string intact = bzip2_stream(plain, 1);
    std::string damaged = intact;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
    bz2::KeptAllocations kept;
    std::string out(plain.size(), '\0');
    EXPECT_EQ(BZ_STREAM_END, decode_with(kept, intact, out));
    EXPECT_TRUE(out == plain);
    // A stream left half decoded leaves its tables behind for the next one.
    std::string partial(plain.size() / 3, '\0');
    EXPECT_EQ(BZ_OK, decode_with(kept, intact, partial));
    EXPECT_NE(BZ_STREAM_END, decode_with(kept, damaged, out));
    out.assign(plain.size(), '\0');
    EXPECT_EQ(BZ_STREAM_END, decode_with(kept, intact, out));
    EXPECT_TRUE(out == plain);
}
