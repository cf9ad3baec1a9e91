#include "installer/package/bzip2_blocks.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <bzlib.h>

#include "installer/package/bzip2_allocations.h"
#include "installer/package/bzip2_layout.h"
#include "installer/package/parallel.h"

namespace {

// What one block's decode leaves to the next one on the same worker: the library's state
// and decode tables, and the wrapped block.
struct Room {
    bz2::KeptAllocations allocations;
    std::string input;
    Room* next_free = nullptr;  // guarded by the decoder's lock
};

// Blocks are taken in stream order, whatever index the loop hands out, so the blocks
// whose place in the output is not yet known are few. A block whose predecessors are all
// in place decodes straight into the output; another decodes into scratch room of twice
// what a block holds before its runs are expanded (blocks of binaries often decode to
// more than that), and waits for its place only when it outgrows that. Scratch rooms and
// rooms for the library are used again by later blocks.
//
// One lock guards the shared state; each member function that takes it holds it for its
// own scope only, and decoding runs outside it. Two conditions: `room_for_more_` for a
// worker waiting to claim a block while too many finished blocks wait for their place,
// `place_known_` for a block waiting for its place. Both are told of a failure.
class BlockDecoder {
public:
    BlockDecoder(const std::string& stream, const bz2::BlockLayout& layout, char* out, std::uint32_t size)
        : data_(reinterpret_cast<const unsigned char*>(stream.data())),
          data_size_(stream.size()),
          layout_(layout),
          out_(out),
          size_(size),
          scratch_room_(static_cast<std::size_t>(stream[3] - '0') * 200000 + 4096),
          blocks_(layout.checksums.size()) {
        // Never more scratch rooms than blocks: giving one back then needs no memory.
        spare_scratch_.reserve(blocks_.size());
    }

    void decode_next() noexcept {
        try {
            decode_one();
        } catch (...) {
            fail();  // e.g. no memory for scratch: the single call may still manage
        }
    }

    // Once the loop has ended.
    bool succeeded() const { return !failed_ && placed_count_ == blocks_.size() && offset_ == size_; }

private:
    struct Block {
        bool done = false;
        std::uint32_t size = 0;
        std::unique_ptr<char[]> scratch;  // none once in place
    };

    // Where a block's output goes when it starts: straight to `at` in the output when its
    // predecessors are all in place, else to a scratch room (a spare one, when there is).
    struct Start {
        bool in_place = false;
        std::uint32_t at = 0;
        std::unique_ptr<char[]> scratch;
    };

    // A room taken from the free ones for one block, given back when the block is done.
    class RoomLease {
    public:
        RoomLease(BlockDecoder& decoder, Room& room) : decoder_(decoder), room_(room) {}
        ~RoomLease() {
            std::lock_guard<std::mutex> guard(decoder_.lock_);
            room_.next_free = decoder_.free_rooms_;
            decoder_.free_rooms_ = &room_;
        }
        RoomLease(const RoomLease&) = delete;
        RoomLease& operator=(const RoomLease&) = delete;

    private:
        BlockDecoder& decoder_;
        Room& room_;
    };

    void decode_one() {
        std::size_t index = 0;
        Room* room = nullptr;
        if (!claim(index, room)) return;
        const RoomLease lease(*this, *room);
        decode_block(index, *room);
    }

    // The next block in stream order and a room for it, once the finished blocks waiting
    // for an earlier one are few, so memory stays near the output's. False when no block
    // is left or the decode has failed.
    bool claim(std::size_t& index, Room*& room) {
        std::unique_lock<std::mutex> guard(lock_);
        room_for_more_.wait(guard, [&] { return failed_ || pending_ <= 2 * scratch_room_; });
        if (failed_ || claimed_ == blocks_.size()) return false;
        index = claimed_++;
        room = &take_room();
        return true;
    }

    Start start(std::size_t index) {
        std::lock_guard<std::mutex> guard(lock_);
        Start s;
        s.in_place = placed_count_ == index;
        s.at = offset_;
        if (!s.in_place) s.scratch = take_scratch();
        return s;
    }

    // Waits until every block before `index` is in place; `at` is then where the block
    // goes. False when the decode failed meanwhile.
    bool wait_for_place(std::size_t index, std::uint32_t& at) {
        std::unique_lock<std::mutex> guard(lock_);
        place_known_.wait(guard, [&] { return failed_ || placed_count_ == index; });
        at = offset_;
        return !failed_;
    }

    void give_back(std::unique_ptr<char[]> scratch) {
        std::lock_guard<std::mutex> guard(lock_);
        spare_scratch_.push_back(std::move(scratch));
    }

    // Records block `index` as decoded (into `scratch` when it is not in place) and moves
    // the finished blocks that follow those in place to their place.
    void finish(std::size_t index, std::uint32_t produced, std::unique_ptr<char[]> scratch) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            Block& block = blocks_[index];
            block.done = true;
            block.size = produced;
            if (scratch) {
                pending_ += scratch_room_;
                block.scratch = std::move(scratch);
            }
            place_finished();
        }
        place_known_.notify_all();
        room_for_more_.notify_all();
    }

    void fail() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            failed_ = true;
        }
        place_known_.notify_all();
        room_for_more_.notify_all();
    }

    void decode_block(std::size_t index, Room& room) {
        bz2::wrap_block(data_, data_size_, layout_, index, room.input);
        bz_stream stream;
        std::memset(&stream, 0, sizeof stream);
        stream.bzalloc = &bz2::KeptAllocations::allocate;
        stream.bzfree = &bz2::KeptAllocations::release;
        stream.opaque = &room.allocations;
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return fail();
        bz2::DecompressorEnd owner(stream);
        stream.next_in = &room.input[0];
        stream.avail_in = static_cast<unsigned>(room.input.size());

        Start place = start(index);
        std::unique_ptr<char[]> scratch = std::move(place.scratch);
        std::uint32_t at = place.at;
        std::uint32_t produced = 0;
        int result = BZ_OK;
        if (!place.in_place) {
            // Not zero-filled: only what the block writes is touched.
            if (!scratch) scratch.reset(new char[scratch_room_]);
            stream.next_out = scratch.get();
            stream.avail_out = static_cast<unsigned>(scratch_room_);
            result = BZ2_bzDecompress(&stream);
            produced = static_cast<std::uint32_t>(scratch_room_ - stream.avail_out);
            if (result == BZ_OK && stream.avail_out == 0) {
                // Outgrown: the rest goes straight to the output once the block's place is known.
                if (!wait_for_place(index, at)) return;
                if (produced > size_ - at) return fail();
                std::memcpy(out_ + at, scratch.get(), produced);
                give_back(std::move(scratch));
                place.in_place = true;
            }
        }
        if (place.in_place) {
            stream.next_out = out_ + at + produced;
            stream.avail_out = size_ - at - produced;
            result = BZ2_bzDecompress(&stream);
            produced = size_ - at - stream.avail_out;
        }
        // Anything but the end marker right at the end of the input means the block did not
        // end where the next magic is (see find_blocks) or is damaged.
        if (result != BZ_STREAM_END || stream.avail_in != 0) return fail();
        finish(index, produced, std::move(scratch));
    }

    // Under the lock.
    Room& take_room() {
        if (!free_rooms_) {
            rooms_.push_back(std::make_unique<Room>());
            return *rooms_.back();
        }
        Room& room = *free_rooms_;
        free_rooms_ = room.next_free;
        return room;
    }

    // Under the lock; none when no spare one is left.
    std::unique_ptr<char[]> take_scratch() {
        if (spare_scratch_.empty()) return nullptr;
        std::unique_ptr<char[]> scratch = std::move(spare_scratch_.back());
        spare_scratch_.pop_back();
        return scratch;
    }

    // Under the lock.
    void place_finished() {
        while (!failed_ && placed_count_ < blocks_.size() && blocks_[placed_count_].done) {
            Block& block = blocks_[placed_count_];
            if (block.size > size_ - offset_) {
                failed_ = true;
                return;
            }
            if (block.scratch) {
                std::memcpy(out_ + offset_, block.scratch.get(), block.size);
                pending_ -= scratch_room_;
                spare_scratch_.push_back(std::move(block.scratch));
            }
            offset_ += block.size;
            ++placed_count_;
        }
    }

    const unsigned char* const data_;
    const std::size_t data_size_;
    const bz2::BlockLayout& layout_;
    char* const out_;
    const std::uint32_t size_;
    const std::size_t scratch_room_;

    std::mutex lock_;
    std::condition_variable room_for_more_;
    std::condition_variable place_known_;
    // Guarded by lock_:
    std::vector<Block> blocks_;
    bool failed_ = false;
    std::size_t claimed_ = 0;
    std::size_t placed_count_ = 0;  // blocks in place, all before any other
    std::uint32_t offset_ = 0;      // where the next block to place begins
    std::size_t pending_ = 0;       // scratch room held by finished blocks not in place
    std::vector<std::unique_ptr<Room>> rooms_;  // one for each block decoding at once
    Room* free_rooms_ = nullptr;
    std::vector<std::unique_ptr<char[]>> spare_scratch_;
};

}  // namespace

bool decode_bzip2_blocks(const std::string& stream, char* out, std::uint32_t size) {
    bz2::BlockLayout layout;
    if (!bz2::find_blocks(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), layout) ||
        !bz2::checksums_agree(layout))
        return false;
    BlockDecoder decoder(stream, layout, out, size);
    parallel::parallel_for(0, layout.checksums.size(), [&](std::size_t) { decoder.decode_next(); });
    return decoder.succeeded();
}
