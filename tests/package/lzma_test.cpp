// The LZMA decoder against streams from independent encoders (Python's lzma module and
// zipfile, 7-Zip; made by make_lzma_fixtures.py at build time) and against hand-made
// streams for the corner cases no encoder writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "installer/package/crc32.h"
#include "installer/package/decoders.h"
#include "installer/package/lzma/branch_free.h"
#include "installer/package/lzma/decoder.h"
#include "installer/package/lzma/model.h"
#include "installer/package/zip_reader.h"
#include "tests/support/fixtures.h"

namespace {

using lzma::Decoder;
using lzma::FinishMode;
using lzma::Status;

// Every path below is built by appending a file name straight to this string, so it has to end in
// a path separator.
std::string fixture_dir() { return test_support::fixture_dir("tests/package/lzma_fixtures"); }
using test_support::read_file;

// One row of the manifest. `marker` records whether the stream ends in an end marker, which
// decides the status a piecewise decode must end with.
struct Fixture {
    std::string name;
    std::string entry;  // 9-byte header + stream
    std::string plain;
    bool marker;
};

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = [] {
        std::vector<Fixture> list;
        std::istringstream manifest(read_file(fixture_dir() + "manifest.txt"));
        std::string name;
        std::size_t size;
        int marker;
        // Reading stops at the first row that does not parse as a word, a number and an integer. A
        // damaged manifest therefore gives a short list, which the count check in
        // EveryEntryDecodesByteForByte catches.
        while (manifest >> name >> size >> marker) {
            list.push_back({name, read_file(fixture_dir() + name + ".entry"),
                            read_file(fixture_dir() + name + ".out"), marker != 0});
        }
        return list;
    }();
    return all;
}

// A linear search by name. An unknown name throws, and gtest reports that as a failure of the
// calling test rather than crashing the run.
const Fixture& fixture(const std::string& name) {
    for (const Fixture& f : fixtures())
        if (f.name == name) return f;
    throw std::runtime_error("no fixture " + name);
}

// The five property bytes start at offset 4 of an entry, after the 4-byte prefix that `entry()`
// below also writes. A fixture whose properties do not parse throws instead of yielding a default.
lzma::Properties properties_of(const std::string& entry) {
    lzma::Properties properties;
    if (!lzma::parse_properties(reinterpret_cast<const unsigned char*>(entry.data()) + 4, properties))
        throw std::runtime_error("bad properties in fixture");
    return properties;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Decodes a stream into a buffer of `size` bytes, handing the input over in pieces of
// `piece` bytes (0: all at once); returns the last status.
Status decode_in_pieces(const lzma::Properties& properties, const std::string& stream, std::string& out,
                        std::size_t piece, FinishMode mode = FinishMode::finish_end) {
    // The decoder writes straight into `out`, which serves as its dictionary, so `out.size()` is
    // both the output limit and all the room there is.
    Decoder decoder(properties);
    decoder.set_dictionary(reinterpret_cast<unsigned char*>(&out[0]), out.size());
    std::size_t offset = 0;
    Status status = Status::none;
    do {
        // `length` goes in as the number of bytes offered and comes back as the number consumed.
        // Example: a 10-byte stream with `piece` 7 is offered as 7 bytes, then as the 3 that
        // remain.
        const std::size_t available = stream.size() - offset;
        std::size_t length = piece == 0 || piece > available ? available : piece;
        const std::size_t offered = length;
        decoder.decode_to_dictionary(out.size(), bytes(stream) + offset, length, mode, status);
        EXPECT_LE(length, offered);
        offset += length;
        // The loop also ends once every input byte has been offered. In that case the returned
        // status can still be needs_more_input.
        if (status != Status::needs_more_input || offset == stream.size()) break;
    } while (true);
    return status;
}

TEST(LzmaFixtures, EveryEntryDecodesByteForByte) {
    // Without this floor, an empty or misplaced fixture directory would pass vacuously.
    ASSERT_GE(fixtures().size(), 20u) << "fixtures missing in " << fixture_dir();
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        std::string data;
        // The code starts as a non-zero generic error. The checks below then show that a success
        // overwrites it with a cleared system-category code.
        boost::system::error_code code(5, boost::system::generic_category());
        const char* result = decode_lzma(f.entry.data(), f.entry.size(), data, std::uint32_t(f.plain.size()), code,
                                         nullptr);
        EXPECT_EQ(result, nullptr) << result;
        EXPECT_EQ(code.value(), 0);
        EXPECT_EQ(&code.category(), &boost::system::system_category());
        EXPECT_TRUE(data == f.plain);
    }
}

TEST(LzmaFixtures, InputInPiecesGivesTheSameResult) {
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        // The `decode_in_pieces` helper takes the bare stream, so the 9-byte entry header is cut
        // off first.
        const std::string stream = f.entry.substr(9);
        const Status whole_expected = f.marker ? Status::finished_with_mark : Status::maybe_finished_without_mark;
        // Pieces of 1 and 7 bytes split the input at almost every possible point, including inside
        // the range coder's 5-byte start.
        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
            std::string out(f.plain.size(), '\0');
            EXPECT_EQ(decode_in_pieces(properties_of(f.entry), stream, out, piece), whole_expected) << piece;
            EXPECT_TRUE(out == f.plain) << piece;
        }
    }
}

// finish_any stops at every limit; the next call goes on, including in a cut match.
TEST(LzmaFixtures, GrowingLimitsResumeWhereTheyStopped) {
    // One raw stream, one with lc 3, and one 7-Zip stream without a marker.
    for (const char* name : {"raw_repeat", "raw_lc3_lp0_pb2", "7z_noeos_text_txt"}) {
        SCOPED_TRACE(name);
        const Fixture& f = fixture(name);
        std::string out(f.plain.size(), '\0');
        Decoder decoder(properties_of(f.entry));
        decoder.set_dictionary(reinterpret_cast<unsigned char*>(&out[0]), out.size());
        std::size_t offset = 9;
        Status status = Status::none;
        // The limits run 0, 997, 1994, … and are capped at the output size. For a 2500-byte output
        // they are 0, 997, 1994 and 2500, after which the loop breaks. A limit of 0 must produce
        // nothing.
        for (std::size_t limit = 0;; limit = std::min(out.size(), limit + 997)) {
            // Each call is offered all the input that remains, so only the limit can stop it
            // early.
            std::size_t length = f.entry.size() - offset;
            decoder.decode_to_dictionary(limit, bytes(f.entry) + offset, length, FinishMode::finish_any, status);
            offset += length;
            // The limit must be hit exactly, even when it falls inside a match; the next call then
            // finishes that match.
            ASSERT_EQ(decoder.dictionary_position(), limit);
            if (limit == out.size()) break;
        }
        EXPECT_TRUE(out == f.plain);
    }
}

// The whole entry path: 7-Zip's archives through the ZIP reader, which hands method-14
// entries to decode_lzma.
TEST(LzmaFixtures, SevenZipArchivesReadThroughTheZipReader) {
    for (const std::string tag : {"7z_eos", "7z_noeos", "7z_lc8"}) {
        SCOPED_TRACE(tag);
        const std::string package = read_file(fixture_dir() + tag + ".zip");
        ZipReader reader(package);
        boost::system::error_code code;
        ASSERT_EQ(reader.open(code), nullptr);
        ASSERT_EQ(reader.entry_count(), 4);
        int compared = 0;
        for (int i = 0; i < reader.entry_count(); ++i) {
            const std::wstring wide = reader.entry_name(i);
            // Narrowing each wide character one by one is enough here, because the archive names
            // compare equal only if they are ASCII.
            std::string name(wide.begin(), wide.end());
            std::string content;
            const char* result = reader.read_entry(i, content, code);
            ASSERT_EQ(result, nullptr) << name << ": " << result;
            // Fixture names use underscores for dots. For example, entry "text.txt" of the
            // "7z_noeos" archive is matched to fixture "7z_noeos_text_txt".
            for (char& c : name)
                if (c == '.') c = '_';
            for (const Fixture& f : fixtures()) {
                if (f.name != tag + "_" + name) continue;
                EXPECT_TRUE(content == f.plain) << name;
                ++compared;
            }
        }
        EXPECT_EQ(compared, 2);  // the two others are stored: 7-Zip found them incompressible
    }
}

// The conditional-move steps of a tree bit agree with their portable forms, for valid
// coder states and for the arbitrary ones a corrupt stream can bring.
TEST(LzmaDecoder, BranchFreeStepsMatchTheirPortableForms) {
    // The fixed seed makes any failing state reproducible.
    std::mt19937 random(11);
    const unsigned char next[1] = {0xA5};
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds force the top_value bits on, as in a normalized coder; even rounds allow any
        // range.
        const std::uint32_t range = i % 2 ? random() | lzma::model::top_value : random();
        // Two rounds in three keep `code` below `range`, as a valid stream does. The modulo guards
        // against a range of 0.
        const std::uint32_t code = i % 3 ? random() % (range ? range : 1) : random();
        // The probability is drawn from 0 to 2047, the full 11-bit span, so the bound covers every
        // value the model can produce.
        const std::uint32_t bound = (range >> lzma::model::probability_bits) * (random() % 2048);
        std::uint32_t range_a = range, code_a = code, range_b = range, code_b = code;
        ASSERT_EQ(lzma::detail::split(range_a, code_a, bound), lzma::detail::split_portable(range_b, code_b, bound));
        ASSERT_EQ(range_a, range_b);
        ASSERT_EQ(code_a, code_b);

        // Both forms read from the same one-byte input. Equal pointers afterwards prove that they
        // consume input in the same cases.
        const unsigned char* in_a = next;
        const unsigned char* in_b = next;
        lzma::detail::normalize_always_reading(range_a, code_a, in_a);
        lzma::detail::normalize_portable(range_b, code_b, in_b);
        ASSERT_EQ(range_a, range_b);
        ASSERT_EQ(code_a, code_b);
        ASSERT_EQ(in_a, in_b);
    }
}

// A minimal LZMA encoder for hand-made streams: range coder and the symbols the tests
// need, over the decoder's own table layout.
class StreamWriter {
public:
    // All probabilities start at 1024, half of the 11-bit 2048. Only one literal coder of 0x300
    // entries is allocated, enough for lc = lp = 0. With the default pb 0 the mask is 0, so
    // pos_state is always 0.
    explicit StreamWriter(unsigned pb = 0) : probs_(lzma::model::literal + 0x300, 1024), pb_mask_((1u << pb) - 1) {}

    void literal(unsigned char byte) {  // lc = lp = 0, state below 7
        // A 0 on is_match selects a literal. Its eight bits then follow most significant first,
        // through a tree whose node index starts at 1.
        bit(probs_[lzma::model::is_match + (state_ << 4) + pos_state()], 0);
        unsigned m = 1;
        for (int i = 7; i >= 0; --i) {
            const unsigned b = (byte >> i) & 1;
            bit(probs_[lzma::model::literal + m], b);
            m = (m << 1) | b;
        }
        // This is the LZMA state transition after a literal. For example, state 7 goes to 4, state
        // 10 goes to 4, and state 11 goes to 5.
        state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
        ++position_;
    }

    // A match of `length` (2..273) at `distance` (0-based); 0xFFFFFFFF is the end marker.
    void match(std::uint32_t distance, unsigned length = 2) {
        // An is_match bit of 1 followed by an is_rep bit of 0 encodes a match with a new distance,
        // not a repeated one.
        bit(probs_[lzma::model::is_match + (state_ << 4) + pos_state()], 1);
        bit(probs_[lzma::model::is_rep + state_], 0);
        std::uint32_t* len = &probs_[lzma::model::len_coder];
        // Lengths are coded in three bands. Coded values 0–7 use a 3-bit low tree per pos_state (8
        // entries each, hence `<< 3`), 8–15 use the mid tree, and 16–271 use one shared 8-bit high
        // tree. Example: length 100 is coded 98, which goes into the high tree as 82.
        const unsigned coded = length - 2;
        if (coded < 8) {
            bit(len[lzma::model::length::choice], 0);
            tree(len + lzma::model::length::low + (pos_state() << 3), 3, coded);
        } else if (coded < 16) {
            bit(len[lzma::model::length::choice], 1);
            bit(len[lzma::model::length::choice2], 0);
            tree(len + lzma::model::length::mid + (pos_state() << 3), 3, coded - 8);
        } else {
            bit(len[lzma::model::length::choice], 1);
            bit(len[lzma::model::length::choice2], 1);
            tree(len + lzma::model::length::high, 8, coded - 16);
        }
        // The state after a match is 7 if the previous symbol was literal-like, and 10 otherwise.
        state_ = state_ < 7 ? 7 : 10;
        unsigned slot = 0;
        // Distances 0–3 are their own slot. Otherwise the slot is twice the top set bit plus the
        // bit below it. Example: 4 (100b) gives slot 4, 6 (110b) gives slot 5, and 0xFFFFFFFF
        // gives slot 63.
        if (distance < 4) {
            slot = distance;
        } else {
            unsigned top = 31;
            while (!(distance >> top)) --top;
            slot = (top << 1) | ((distance >> (top - 1)) & 1);
        }
        // Each slot tree has 64 entries. Coded lengths 0, 1 and 2 each select their own tree; all
        // longer lengths share the fourth.
        tree(&probs_[lzma::model::pos_slot + ((coded < 3 ? coded : 3) << 6)], 6, slot);
        if (slot >= 4) {
            // Example: slot 4 has 1 direct bit and base 4, so distance 5 leaves rest 1. For the
            // marker, slot 63 has 30 direct bits and base 3 << 30.
            const unsigned direct_bits = (slot >> 1) - 1;
            const std::uint32_t base = (2 | (slot & 1)) << direct_bits;
            const std::uint32_t rest = distance - base;
            if (slot < 14) {
                // Slots below 14 code the whole remainder LSB first with the special position
                // probabilities, at the offset the decoder's layout gives them.
                reverse_tree(&probs_[lzma::model::spec_pos + base - slot - 1], direct_bits, rest);
            } else {
                // Larger slots send their high bits without a model and their low 4 bits through
                // the align tree. The marker thus writes 26 one-bits directly, then 15 as its
                // align value.
                for (int i = int(direct_bits) - 5; i >= 0; --i) direct((rest >> (i + 4)) & 1);
                reverse_tree(&probs_[lzma::model::align], 4, rest & 15);
            }
        }
        // Advancing the position keeps pos_state in step with the decoder for any pb.
        position_ += length;
    }

    void short_rep() {
        // The bits 1, 1, 0, 0 select a one-byte repeat of the last distance, rep0. The decoder
        // refuses this symbol when nothing has been output yet.
        bit(probs_[lzma::model::is_match + (state_ << 4) + pos_state()], 1);
        bit(probs_[lzma::model::is_rep + state_], 1);
        bit(probs_[lzma::model::is_rep_g0 + state_], 0);
        bit(probs_[lzma::model::is_rep0_long + (state_ << 4) + pos_state()], 0);
        state_ = state_ < 7 ? 9 : 11;
        ++position_;
    }

    std::string finish() {
        // Five shifts push out the cached byte and the four bytes still held in `low_`, so the
        // decoder's 5-byte start and its reads past the last symbol find real bytes.
        for (int i = 0; i < 5; ++i) shift_low();
        return out_;
    }

private:
    unsigned pos_state() const { return position_ & pb_mask_; }

    // `bound` splits the range in proportion to p out of 2048. A 0 bit keeps the lower part and
    // raises p by a 1/32 step; a 1 bit keeps the upper part and lowers p. Each loop below the 2^24
    // floor shifts out one byte.
    void bit(std::uint32_t& p, unsigned b) {
        const std::uint32_t bound = (range_ >> 11) * p;
        if (b == 0) {
            range_ = bound;
            p += (2048 - p) >> 5;
        } else {
            low_ += bound;
            range_ -= bound;
            p -= p >> 5;
        }
        while (range_ < (1u << 24)) {
            range_ <<= 8;
            shift_low();
        }
    }

    // A direct bit halves the range with no probability, as used for the high bits of large
    // distances.
    void direct(unsigned b) {
        range_ >>= 1;
        if (b) low_ += range_;
        while (range_ < (1u << 24)) {
            range_ <<= 8;
            shift_low();
        }
    }

    // A tree codes the most significant bit first. Node m's children are 2m and 2m+1, so `bits`
    // bits use entries 1 to 2^bits − 1.
    void tree(std::uint32_t* p, unsigned bits, std::uint32_t value) {
        unsigned m = 1;
        for (int i = int(bits) - 1; i >= 0; --i) {
            const unsigned b = (value >> i) & 1;
            bit(p[m], b);
            m = (m << 1) | b;
        }
    }

    // This is the same tree walked from the least significant bit, as the distance remainders and
    // the align bits require.
    void reverse_tree(std::uint32_t* p, unsigned bits, std::uint32_t value) {
        unsigned m = 1;
        for (unsigned i = 0; i < bits; ++i) {
            const unsigned b = (value >> i) & 1;
            bit(p[m], b);
            m = (m << 1) | b;
        }
    }

    void shift_low() {
        // A byte is final once bits 24–31 of `low_` are not 0xFF, or once a carry has reached bit
        // 32. The carry then goes into the cached byte, and each pending 0xFF turns into 0x00 when
        // the char is truncated.
        if (std::uint32_t(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const unsigned carry = unsigned(low_ >> 32);
            if (have_cache_) out_ += char(cache_ + carry);
            for (; pending_ > 0; --pending_) out_ += char(0xFF + carry);
            cache_ = (low_ >> 24) & 0xFF;
            have_cache_ = true;
        } else {
            // A 0xFF top byte may still be raised by a later carry, so only its count is kept.
            ++pending_;
        }
        // The carry bit and the top byte have been dealt with; the lower 24 bits move up by one
        // byte.
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    // One flat table is indexed with the decoder's lzma::model offsets, so every context the
    // writer updates is the one the decoder reads.
    std::vector<std::uint32_t> probs_;
    std::uint32_t pb_mask_;
    unsigned state_ = 0;
    std::uint32_t position_ = 0;
    // The 64-bit value has room for the carry out of bit 31 that `shift_low` looks for.
    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    unsigned char cache_ = 0;
    bool have_cache_ = true;  // the first output byte is the zero the decoder checks
    // This is the count of 0xFF bytes held back until it is known whether a carry reaches them.
    std::size_t pending_ = 0;
    std::string out_;
};

// The three context settings are 0, matching the writer's single literal coder and its default pb,
// with a 64 KiB dictionary.
const lzma::Properties plain_properties{0, 0, 0, 1u << 16};

Status decode_whole(const std::string& stream, std::string& out, FinishMode mode = FinishMode::finish_end) {
    return decode_in_pieces(plain_properties, stream, out, 0, mode);
}

TEST(LzmaDecoder, HandMadeStreamsDecode) {
    StreamWriter w;
    for (char c : std::string("abc")) w.literal((unsigned char)c);
    // Distance 2 means 3 back. With "abc" decoded, that copies "ab".
    w.match(2);     // "ab", from 3 back
    w.short_rep();  // "c", from 3 back again
    w.match(0xFFFFFFFFu);
    const std::string stream = w.finish();
    std::string out(6, '\0');
    EXPECT_EQ(decode_whole(stream, out), Status::finished_with_mark);
    EXPECT_EQ(out, "abcabc");
}

// Matches of every short period and of lengths around the copy's chunk sizes give the
// byte-by-byte result and write nothing past their end.
TEST(LzmaDecoder, MatchCopiesAreExact) {
    // All 40 distances are shorter than the 46-byte prefix, so every match is valid. Lengths sit
    // around 8, 16 and 32 and go up to the 273 maximum.
    const std::string prefix = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
    for (std::uint32_t distance = 1; distance <= 40; ++distance) {
        for (unsigned length : {2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 100u, 273u}) {
            StreamWriter w;
            for (char c : prefix) w.literal((unsigned char)c);
            w.match(distance - 1, length);
            w.match(0xFFFFFFFFu);
            std::string expected = prefix;
            // Building the expected bytes one at a time reproduces the overlap. For example,
            // distance 1 with length 5 after "…J" gives "JJJJJ".
            for (unsigned i = 0; i < length; ++i) expected += expected[expected.size() - distance];
            // The limit is 40 bytes past the real end, so the marker stops the decode. The
            // untouched '#' bytes then show that no copy wrote beyond its length.
            std::string out(expected.size() + 40, '#');
            Decoder decoder(plain_properties);
            decoder.set_dictionary(reinterpret_cast<unsigned char*>(&out[0]), out.size());
            const std::string stream = w.finish();
            std::size_t consumed = stream.size();
            Status status;
            decoder.decode_to_dictionary(out.size(), bytes(stream), consumed, FinishMode::finish_end, status);
            EXPECT_EQ(status, Status::finished_with_mark) << distance << " " << length;
            EXPECT_EQ(out, expected + std::string(40, '#')) << distance << " " << length;
        }
    }
}

TEST(LzmaDecoder, EndOfStreamCases) {
    StreamWriter with_mark;
    with_mark.literal('x');
    with_mark.literal('y');
    with_mark.match(0xFFFFFFFFu);
    const std::string marked = with_mark.finish();

    // With exactly two bytes of room, the marker is read right at the limit.
    std::string exact(2, '\0');
    EXPECT_EQ(decode_whole(marked, exact), Status::finished_with_mark);
    EXPECT_EQ(exact, "xy");

    // Marker before the limit: the rest of the output is left as it was.
    std::string longer(5, '#');
    Decoder early(plain_properties);
    early.set_dictionary(reinterpret_cast<unsigned char*>(&longer[0]), longer.size());
    std::size_t length = marked.size();
    Status status;
    early.decode_to_dictionary(longer.size(), bytes(marked), length, FinishMode::finish_end, status);
    EXPECT_EQ(status, Status::finished_with_mark);
    // All the input, the marker included, is consumed even though the limit was not reached.
    EXPECT_EQ(length, marked.size());
    EXPECT_EQ(longer, "xy###");
    EXPECT_EQ(early.dictionary_position(), 2u);

    StreamWriter without_mark;
    without_mark.literal('x');
    without_mark.literal('y');
    std::string clean(2, '\0');
    // Without a marker the decoder cannot tell whether more symbols were meant, hence "maybe".
    EXPECT_EQ(decode_whole(without_mark.finish(), clean), Status::maybe_finished_without_mark);
    EXPECT_EQ(clean, "xy");

    // More data than room: code is not 0 at the limit and a literal follows, not a marker.
    StreamWriter too_long;
    for (char c : std::string("xyz")) too_long.literal((unsigned char)c);
    const std::string overlong = too_long.finish();
    std::string small(2, '\0');
    EXPECT_THROW(decode_whole(overlong, small), lzma::BadStream);
    std::string any(2, '\0');
    EXPECT_EQ(decode_whole(overlong, any, FinishMode::finish_any), Status::not_finished);
    EXPECT_EQ(any, "xy");

    // A match that would run past the limit.
    StreamWriter cut;
    cut.literal('a');
    // Distance 0 with length 2 needs bytes 2 and 3, but the limit is 2.
    cut.match(0);
    std::string two(2, '\0');
    EXPECT_THROW(decode_whole(cut.finish(), two), lzma::BadStream);

    // A real match (not the marker) right at the limit.
    StreamWriter at_limit;
    at_limit.literal('a');
    at_limit.match(0);
    std::string one(1, '\0');
    // With one byte of room the limit is reached after 'a'. Under finish_end, anything other than
    // the marker at that point is refused.
    EXPECT_THROW(decode_whole(at_limit.finish(), one), lzma::BadStream);
}

TEST(LzmaDecoder, CorruptStreamsThrow) {
    std::string out(4, '\0');
    StreamWriter good;
    good.literal('a');
    std::string first_byte = good.finish();
    // A valid stream's first byte is always 0, since the writer's cache starts there; a 1 must be
    // refused before any symbol is decoded.
    first_byte[0] = 1;
    EXPECT_THROW(decode_whole(first_byte, out), lzma::BadStream);

    StreamWriter rep_first;
    rep_first.short_rep();
    EXPECT_THROW(decode_whole(rep_first.finish(), out), lzma::BadStream);

    StreamWriter too_far;
    too_far.literal('a');
    too_far.literal('b');
    // After "ab", distance 1 (2 back) is the farthest valid match. It fills the 4-byte output
    // exactly, which is why the last case ends without a marker.
    too_far.match(2);  // 3 back with 2 decoded
    EXPECT_THROW(decode_whole(too_far.finish(), out), lzma::BadStream);

    StreamWriter just_far_enough;
    just_far_enough.literal('a');
    just_far_enough.literal('b');
    just_far_enough.match(1);
    EXPECT_EQ(decode_whole(just_far_enough.finish(), out), Status::maybe_finished_without_mark);
    EXPECT_EQ(out, "abab");
}

// Once the dictionary size is reached, distances are held to it, not to the output.
TEST(LzmaDecoder, DistancesBeyondTheDictionaryThrow) {
    const lzma::Properties small_dictionary{0, 0, 0, 4096};
    for (std::uint32_t distance : {4095u, 4096u}) {
        StreamWriter w;
        // The 5000 literals push the output past the 4096-byte dictionary, so the output alone
        // would allow either distance.
        for (int i = 0; i < 5000; ++i) w.literal((unsigned char)(i * 7));
        w.match(distance);
        const std::string stream = w.finish();
        std::string out(5002, '\0');
        if (distance < 4096) {
            EXPECT_EQ(decode_in_pieces(small_dictionary, stream, out, 0), Status::maybe_finished_without_mark);
            // The two matched bytes must be those 4096 back, at offsets 904 and 905.
            EXPECT_EQ(out.substr(5000), out.substr(5000 - 4096, 2));
        } else {
            EXPECT_THROW(decode_in_pieces(small_dictionary, stream, out, 0), lzma::BadStream);
        }
    }
}

TEST(LzmaDecoder, PropertiesAndTableSize) {
    // 93 = lc + 9·lp + 45·pb = 3 + 0 + 90. The four dictionary bytes are 0.
    const unsigned char p93[5] = {93, 0, 0, 0, 0};
    lzma::Properties p;
    ASSERT_TRUE(lzma::parse_properties(p93, p));
    EXPECT_EQ(p.lc, 3u);
    EXPECT_EQ(p.lp, 0u);
    EXPECT_EQ(p.pb, 2u);
    EXPECT_EQ(p.dictionary_size, 4096u);  // raised from 0
    // 1846 fixed entries plus 0x300 literal entries for each of the 2^(lc+lp) = 8 contexts, that
    // is 6144.
    EXPECT_EQ(Decoder(p).probabilities().size(), 1846u + 6144u);
    static_assert(sizeof(Decoder(p).probabilities()[0]) == 4, "the table holds unsigned 32-bit values");

    // 224 = 8 + 9·4 + 45·4 is the largest valid byte. The dictionary bytes 00 00 01 00, read
    // little-endian, give 65536.
    const unsigned char p224[5] = {224, 0x00, 0x00, 0x01, 0x00};
    ASSERT_TRUE(lzma::parse_properties(p224, p));
    EXPECT_EQ(p.lc, 8u);
    EXPECT_EQ(p.lp, 4u);
    EXPECT_EQ(p.pb, 4u);
    EXPECT_EQ(p.dictionary_size, 65536u);
    const unsigned char p225[5] = {225, 0, 0, 1, 0};
    EXPECT_FALSE(lzma::parse_properties(p225, p));
    EXPECT_EQ(p.lc, 8u);  // untouched
}

// Four prefix bytes with the property size at offsets 2–3 little-endian, then the property byte
// and a 64 KiB dictionary, then the stream. The property sizes 4 and 0x0705 are both refused.
std::string entry(unsigned char props, const std::string& stream, std::uint16_t props_size = 5) {
    std::string e = {char(9), char(20), char(props_size & 0xFF), char(props_size >> 8), char(props),
                     0, 0, 1, 0};
    return e + stream;
}

// The code starts as a generic 5 and must come back as a cleared system-category code on every
// outcome. Failures are reported only through the returned identifier.
const char* run_decode_lzma(const std::string& entry, std::uint32_t size, std::string* out = nullptr) {
    boost::system::error_code code(5, boost::system::generic_category());
    std::string data;
    const char* result = decode_lzma(entry.data(), entry.size(), data, size, code, nullptr);
    EXPECT_EQ(code.value(), 0);
    EXPECT_EQ(&code.category(), &boost::system::system_category());
    if (out) *out = data;
    return result;
}

// Turning null into "(success)" lets the results compare as strings and print readably in failure
// messages.
std::string id(const char* result) { return result ? result : "(success)"; }

TEST(DecodeLzma, HeaderAndStreamFailures) {
    EXPECT_EQ(id(run_decode_lzma(std::string(8, '\0'), 0)), "lzma.header_size");
    EXPECT_EQ(id(run_decode_lzma(entry(93, std::string(5, '\0'), 4), 0)), "lzma.props_size");
    EXPECT_EQ(id(run_decode_lzma(entry(93, std::string(5, '\0'), 0x0705), 0)), "lzma.props_size");
    EXPECT_EQ(id(run_decode_lzma(entry(225, std::string(5, '\0')), 0)), "lzma.props");
    EXPECT_EQ(id(run_decode_lzma(entry(224, std::string(5, '\0')), 0)), "(success)");
    // Even a size of 0 needs the 5-byte range coder start. Without it the entry runs out of input,
    // while five zero bytes with size 0 succeed.
    EXPECT_EQ(id(run_decode_lzma(entry(93, ""), 0)), "lzma.eof");
    EXPECT_EQ(id(run_decode_lzma(entry(93, ""), 100)), "lzma.eof");
    std::string out = "junk";
    EXPECT_EQ(id(run_decode_lzma(entry(93, std::string(5, '\0')), 0, &out)), "(success)");
    EXPECT_EQ(out, "");
    // A first stream byte of 1 is refused as a bad stream, not as running out of input.
    EXPECT_EQ(id(run_decode_lzma(entry(93, std::string("\x01\0\0\0\0", 5)), 3)), "lzma.bad_stream");

    const Fixture& f = fixture("raw_text");
    EXPECT_EQ(id(run_decode_lzma(f.entry.substr(0, f.entry.size() / 2), std::uint32_t(f.plain.size()))), "lzma.eof");
}

// The end marker before the recorded size must not pass as a complete, zero-padded file.
TEST(DecodeLzma, EndMarkerBeforeTheSizeFails) {
    StreamWriter w;
    w.literal('o');
    w.literal('k');
    w.match(0xFFFFFFFFu);
    std::string out;
    // The output keeps the full recorded size of 10: "ok" followed by eight zero bytes, even
    // though the result is a failure.
    EXPECT_EQ(id(run_decode_lzma(entry(0, w.finish()), 10, &out)), "lzma.short");
    EXPECT_EQ(out, std::string("ok") + std::string(8, '\0'));

    const Fixture& f = fixture("raw_text");
    EXPECT_EQ(id(run_decode_lzma(f.entry, std::uint32_t(f.plain.size() + 1))), "lzma.short");
    // Without a marker the same entry with a larger size runs out of input instead.
    const Fixture& g = fixture("7z_noeos_text_txt");
    // This stream has no marker, so a larger size makes the decoder keep reading past the data.
    EXPECT_EQ(id(run_decode_lzma(g.entry, std::uint32_t(g.plain.size() + 1))), "lzma.eof");
}

// The output grows in pieces ahead of the decoder (256 KiB): a match cut by a piece's end
// goes on in the next, and a marker right at a piece's end is still an early end.
TEST(DecodeLzma, PieceEndsChangeNoOutcome) {
    constexpr std::uint32_t piece = 256 << 10;
    const auto repeated_z = [](std::uint32_t length, bool marker) {
        StreamWriter w;
        w.literal('z');
        // Matches of 2 to 273 bytes; 274 left is taken as 272 + 2, so 1 is never left.
        for (std::uint32_t left = length - 1; left > 0;) {
            // Example: for length 262144, left starts at 262143 = 960·273 + 63. That gives 960
            // matches of 273 bytes, then one of 63.
            const unsigned now = left == 274 ? 272 : left > 273 ? 273 : unsigned(left);
            w.match(0, now);
            left -= now;
        }
        if (marker) w.match(0xFFFFFFFFu);
        return entry(0, w.finish());
    };
    // The lengths cover exactly one piece, a match cut by the end of the first piece, and a single
    // byte past three pieces.
    for (std::uint32_t length : {piece, piece + 100, 3 * piece + 1}) {
        std::string out;
        EXPECT_EQ(id(run_decode_lzma(repeated_z(length, true), length, &out)), "(success)") << length;
        EXPECT_TRUE(out == std::string(length, 'z')) << length;
        EXPECT_EQ(id(run_decode_lzma(repeated_z(length, false), length, &out)), "(success)") << length;
        EXPECT_TRUE(out == std::string(length, 'z')) << length;
    }
    std::string out;
    // The marker falls exactly at the end of a piece while the size asks for one byte more. The
    // output is still the full size, its last byte 0.
    EXPECT_EQ(id(run_decode_lzma(repeated_z(piece, true), piece + 1, &out)), "lzma.short");
    EXPECT_TRUE(out == std::string(piece, 'z') + '\0');
    // Without a marker the decoder needs input for the second piece, runs out, and still leaves an
    // output of the full 2-piece size.
    EXPECT_EQ(id(run_decode_lzma(repeated_z(piece, false), 2 * piece, &out)), "lzma.eof");
    EXPECT_EQ(out.size(), 2 * piece);
}

// The reader decodes LZMA straight from the package's bytes and gets the CRC-32 from the
// decoder, which big entries work out on a second worker behind the decode. Both must
// give what the copying form gives, on every outcome, and leave the bytes they read alone.
TEST(DecodeLzma, FromThePackageBytesAsFromACopy) {
    // Random bytes, then copies of random stretches of them.
    const auto shuffled_random_bytes = [](std::uint32_t length) {
        // Seeding with the length makes each stream the same on every run.
        std::mt19937 random(length);
        StreamWriter w;
        const std::uint32_t literals = std::min<std::uint32_t>(length, 4096);
        for (std::uint32_t i = 0; i < literals; ++i) w.literal(static_cast<unsigned char>(random()));
        for (std::uint32_t left = length - literals; left > 0;) {
            // Runs are 2–273 bytes. A remainder of 274 or 275 takes 200 first, so a 1-byte
            // remainder, which no match can code, never occurs. Distances below `literals` always
            // reach back into written bytes. At length 1000 there are only literals.
            const unsigned run = left <= 273 ? unsigned(left) : left < 276 ? 200u : 2 + random() % 272;
            w.match(random() % literals, run);
            left -= run;
        }
        return w.finish();
    };
    const auto from_bytes = [](const std::string& data, std::uint32_t size, std::string& out, bool want_crc,
                               std::uint32_t& crc) {
        boost::system::error_code code(5, boost::system::generic_category());
        // The copy shows afterwards that decoding from these bytes left them unchanged.
        const std::string before = data;
        out = "junk";
        // The CRC starts at a sentinel, so a call that asks for no CRC can be seen to write none.
        crc = 0x5EEDu;
        const char* result =
            decode_lzma(data.data(), data.size(), out, size, code, want_crc ? &crc : nullptr);
        EXPECT_EQ(code.value(), 0);
        EXPECT_TRUE(data == before);
        return result;
    };
    // Below the size where a second worker joins, at it (8 MiB), and past it.
    for (const std::uint32_t length : {1000u, 8u << 20, (9u << 20) + 12345u}) {
        const std::string whole = entry(0, shuffled_random_bytes(length));
        std::string expected;
        // Decoding without a CRC gives the reference output that both variants below must
        // reproduce.
        ASSERT_EQ(id(run_decode_lzma(whole, length, &expected)), "(success)") << length;
        ASSERT_EQ(expected.size(), length);
        std::string out;
        std::uint32_t crc = 0;
        EXPECT_EQ(id(from_bytes(whole, length, out, true, crc)), "(success)") << length;
        EXPECT_TRUE(out == expected) << length;
        EXPECT_EQ(crc, crc32_of(expected.data(), expected.size())) << length;
        EXPECT_EQ(id(from_bytes(whole, length, out, false, crc)), "(success)") << length;
        EXPECT_EQ(crc, 0x5EEDu) << "no CRC asked for, none written";
        EXPECT_TRUE(out == expected) << length;

        // Failures while the second worker waits behind the decode: it must be let go.
        const std::string cut = whole.substr(0, whole.size() / 2);
        // The output keeps its full length even though decoding failed halfway.
        EXPECT_EQ(id(from_bytes(cut, length, out, true, crc)), "lzma.eof") << length;
        EXPECT_EQ(out.size(), length);
        EXPECT_EQ(id(run_decode_lzma(cut, length)), "lzma.eof") << length;
        // These streams have no marker, so one byte more than recorded ends in running out of
        // input.
        EXPECT_EQ(id(from_bytes(whole, length + 1, out, true, crc)), "lzma.eof") << length;
        std::string broken = whole;
        // Whether the flipped bit decodes, fails, or stops early cannot be predicted. The run is
        // therefore held to the reference outcome and output, not to a fixed result.
        broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x40);
        std::string copied;
        const std::string outcome = id(run_decode_lzma(broken, length, &copied));
        EXPECT_EQ(id(from_bytes(broken, length, out, true, crc)), outcome) << length;
        EXPECT_TRUE(out == copied) << length;
        if (outcome == "(success)") {
            EXPECT_EQ(crc, crc32_of(copied.data(), copied.size()));
        }
    }
    std::string out;
    std::uint32_t crc = 0;
    // The output was preset to "junk" and must come back empty.
    EXPECT_EQ(id(from_bytes(std::string(8, '\0'), 0, out, true, crc)), "lzma.header_size");
    EXPECT_EQ(out, "") << "a header failure leaves nothing behind";
    EXPECT_EQ(id(from_bytes(entry(225, std::string(5, '\0')), 0, out, true, crc)), "lzma.props");
}

// Every truncation and every single bit flip of a small stream ends in an identifier or
// (when the damage happens to decode) in a full-size result, never in a crash.
TEST(DecodeLzma, DamagedStreamsFailCleanly) {
    const Fixture& f = fixture("raw_one");
    const Fixture& g = fixture("7z_noeos_mixed_bin");
    for (const Fixture* source : {&f, &g}) {
        const std::string& e = source->entry;
        const std::uint32_t size = std::uint32_t(source->plain.size());
        // Every cut of the small raw stream is tried, but only the last 150 cuts of the larger
        // one.
        const std::size_t shortest = source == &f ? 0 : e.size() - 150;
        for (std::size_t cut = shortest; cut < e.size(); ++cut) {
            std::string out;
            const std::string result = id(run_decode_lzma(e.substr(0, cut), size, &out));
            if (result == "(success)") EXPECT_EQ(out.size(), size);
            else EXPECT_TRUE(result == "lzma.eof" || result == "lzma.bad_stream" || result == "lzma.header_size" ||
                             result == "lzma.props_size" || result == "lzma.short") << result << " at " << cut;
        }
    }
    std::mt19937 random(7);
    const std::string& e = g.entry;
    for (int i = 0; i < 600; ++i) {
        std::string damaged = e;
        // Flips fall only after the 9-byte header, so the header checks always pass and the output
        // is always sized.
        const std::size_t at = 9 + random() % (e.size() - 9);
        damaged[at] = char(damaged[at] ^ (1 << (random() % 8)));
        std::string out;
        const std::string result = id(run_decode_lzma(damaged, std::uint32_t(g.plain.size()), &out));
        EXPECT_TRUE(result == "(success)" || result == "lzma.eof" || result == "lzma.bad_stream" ||
                    result == "lzma.short") << result;
        // The output has the full plain size on every outcome, failures included.
        EXPECT_EQ(out.size(), g.plain.size());
    }
}

}  // namespace
