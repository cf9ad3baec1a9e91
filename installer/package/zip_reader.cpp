/*
 * Reads a ZIP archive held in a string. open must run first: it finds the end record through
 * find_end_record, copies the central directory, shifts each local header offset in that copy by
 * the gap between where the directory lies and where the record says it lies, and collects the
 * names. check_entries then confirms each entry's header, data bounds, plausible sizes and that no
 * two entries share bytes, and read_entry decodes one entry and compares its CRC. Each failure
 * returns a step identifier and sets a code.
 */
#include "installer/package/zip_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "installer/base/utf8.h"
#include "installer/package/compression_methods.h"

namespace {

constexpr std::uint32_t end_signature = 0x06054B50;
constexpr std::uint32_t directory_signature = 0x02014B50;
constexpr std::uint32_t local_signature = 0x04034B50;
constexpr std::uint32_t zip64_locator_signature = 0x07064B50;

// The longest comment, 65535 bytes, plus the 22-byte record fits inside this window, so any end
// record whose comment reaches the package's end is in it.
constexpr std::int64_t tail_window = 65536 + 1024;
constexpr std::size_t end_record_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t directory_record_size = 46;
constexpr std::size_t local_header_size = 30;

// Field offsets within the records.
namespace end_record {
constexpr std::size_t entry_count = 10, directory_size = 12, directory_offset = 16, comment_length = 20;
}
namespace directory_record {
constexpr std::size_t method = 10, crc = 16, compressed_size = 20, uncompressed_size = 24, name_length = 28,
                      extra_length = 30, comment_length = 32, local_header_offset = 42;
}
namespace local_header {
constexpr std::size_t name_length = 26, extra_length = 28;
}

// Little-endian reads, as ZIP fields are stored; bytes go through unsigned char so none
// sign-extends.
std::uint16_t read16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t read32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

void write32(char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Two's complement reinterpretation without relying on implementation-defined narrowing.
std::int32_t as_signed(std::uint32_t value) {
    std::int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

void fail(boost::system::error_code& code, int value) {
    code.assign(value, boost::system::system_category());
}

// Copies `length` bytes at `offset`; the bounds are compared in 64 bits so that no sum
// wraps. On failure the destination is left empty.
bool read_at(const std::string& source, std::uint64_t offset, std::uint64_t length,
             std::string& destination) {
    destination.clear();
    // offset is checked first so the subtraction cannot wrap: size 100, offset 90, length 20 fails
    // as 20 > 10.
    if (offset > source.size() || length > source.size() - offset) return false;
    destination.assign(source, static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    return true;
}

}  // namespace

ZipReader::ZipReader(const std::string& package) : source_(package) {}

const char* find_end_record(const std::string& package, std::uint64_t& position,
                            boost::system::error_code& code) {
    const std::int64_t size = static_cast<std::int64_t>(package.size());
    const std::int64_t window_length = std::min(size, tail_window);
    const std::int64_t window_start = size - window_length;
    // Only an empty package reaches this: size 0 gives start 0, which is not below size.
    if (window_start < 0 || window_start >= size) {
        fail(code, zip_code::INVALID_PARAMETER);
        return "zip.tail.seek";
    }
    std::string window;
    if (!read_at(package, std::uint64_t(window_start), std::uint64_t(window_length), window)) {
        fail(code, zip_code::HANDLE_EOF);
        return "zip.tail.read";
    }

    // Backwards: the record nearest the end whose comment fits in the window wins.
    for (std::int64_t n = window_length - std::int64_t(end_record_size); n >= 0; --n) {
        const char* p = window.data() + n;
        if (read32(p) == end_signature &&
            n + std::int64_t(end_record_size) + read16(p + end_record::comment_length) <= window_length) {
            position = static_cast<std::uint64_t>(window_start + n);
            return nullptr;
        }
    }
    fail(code, zip_code::BAD_FORMAT);
    return "zip.eocd";
}

const char* ZipReader::open(boost::system::error_code& code) {
    const std::int64_t size = static_cast<std::int64_t>(source_.size());
    std::uint64_t found = 0;
    if (const char* identifier = find_end_record(source_, found, code)) return identifier;
    const std::int64_t end_position = static_cast<std::int64_t>(found);
    const char* record = source_.data() + end_position;

    // The zip64 records sit between the directory and this end record, and the 32-bit
    // fields here are only markers; reading on would install part of the package.
    if (end_position >= std::int64_t(zip64_locator_size) &&
        read32(record - zip64_locator_size) == zip64_locator_signature) {
        fail(code, zip_code::NOT_SUPPORTED);
        return "zip.zip64";
    }

    const std::uint16_t count = read16(record + end_record::entry_count);
    const std::uint32_t directory_size = read32(record + end_record::directory_size);
    const std::uint32_t directory_offset = read32(record + end_record::directory_offset);
    // The directory is taken to end where the end record begins, whatever its recorded
    // offset says; the difference corrects every local header offset.
    bias_ = as_signed(static_cast<std::uint32_t>(end_position) - directory_size - directory_offset);
    // Never above end_position, so only a directory size larger than end_position fails here.
    const std::int64_t directory_start = end_position - std::int64_t(directory_size);
    if (directory_start < 0 || directory_start >= size) {
        fail(code, zip_code::INVALID_PARAMETER);
        return "zip.cd.seek";
    }
    // directory_ is a writable copy so the offsets can be patched in place.
    if (!read_at(source_, std::uint64_t(directory_start), directory_size, directory_)) {
        fail(code, zip_code::HANDLE_EOF);
        return "zip.cd.read";
    }

    entries_.assign(count, 0);
    names_.assign(count, std::wstring());
    std::size_t position = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // position may already be past the copy after a long previous record; min clamps the room
        // to 0 so the subtraction never wraps and the check fails.
        if (directory_record_size > directory_.size() - std::min(position, directory_.size())) {
            fail(code, zip_code::BAD_FORMAT);
            return "zip.cd.truncated";
        }
        char* p = &directory_[position];
        if (read32(p) != directory_signature) {
            fail(code, zip_code::BAD_FORMAT);
            return "zip.cd.signature";
        }
        const std::size_t name_length = read16(p + directory_record::name_length);
        const std::size_t extra_length = read16(p + directory_record::extra_length);
        const std::size_t comment_length = read16(p + directory_record::comment_length);
        // The patched offset wraps modulo 2^32; record reads it back as signed, so an offset
        // pushed below zero reaches locate_data negative and fails there.
        write32(p + directory_record::local_header_offset,
                read32(p + directory_record::local_header_offset) + static_cast<std::uint32_t>(bias_));
        entries_[i] = static_cast<std::uint32_t>(position);
        // A name that runs past the directory copy is cut at its end.
        const std::size_t name_start = position + directory_record_size;
        // The check above keeps name_start within the copy, so available cannot wrap.
        const std::size_t available = directory_.size() - name_start;
        names_[i] = utf8_to_utf16(directory_.data() + name_start, std::min(name_length, available));
        // The next record may start beyond the copy; the next iteration's check catches it, and
        // after the last entry nothing reads there.
        position = name_start + name_length + extra_length + comment_length;
    }
    return nullptr;
}

int ZipReader::entry_count() const { return static_cast<int>(entries_.size()); }

std::wstring ZipReader::entry_name(int index) const {
    // at() throws std::out_of_range for an index outside the entries.
    return names_.at(static_cast<std::size_t>(index));
}

ZipReader::Record ZipReader::record(std::size_t index) const {
    // index is not checked here; the callers in this file pass values below entries_.size().
    const char* p = directory_.data() + entries_[index];
    Record r;
    r.method = read16(p + directory_record::method);
    r.crc = read32(p + directory_record::crc);
    r.compressed = read32(p + directory_record::compressed_size);
    r.uncompressed = read32(p + directory_record::uncompressed_size);
    r.header = as_signed(read32(p + directory_record::local_header_offset));
    return r;
}

const char* ZipReader::locate_data(const Record& record, std::int64_t& data_start,
                                   boost::system::error_code& code) const {
    const std::int64_t size = static_cast<std::int64_t>(source_.size());
    const std::int64_t header = record.header;
    // record.header is the biased offset, so a negative one fails here too.
    if (header < 0 || header >= size) {
        fail(code, zip_code::INVALID_PARAMETER);
        return "zip.hdr.seek";
    }
    if (header + std::int64_t(local_header_size) > size) {
        fail(code, zip_code::HANDLE_EOF);
        return "zip.hdr.read";
    }
    const char* local = source_.data() + header;
    if (read32(local) != local_signature) {
        fail(code, zip_code::BAD_FORMAT);
        return "zip.hdr.signature";
    }
    // The local header's own name and extra lengths, not the directory's, decide where the data
    // starts.
    data_start = header + std::int64_t(local_header_size) + read16(local + local_header::name_length) +
                 read16(local + local_header::extra_length);
    // Data starting exactly at the package's end fails here, even with a compressed size of 0.
    if (data_start >= size) {
        fail(code, zip_code::INVALID_PARAMETER);
        return "zip.data.seek";
    }
    // Compared as the room left after data_start so no sum can overflow.
    if (std::int64_t(record.compressed) > size - data_start) {
        fail(code, zip_code::HANDLE_EOF);
        return "zip.data.read";
    }
    return nullptr;
}

const char* ZipReader::check_size(const Record& record, boost::system::error_code& code) {
    const CompressionMethod* method = compression_method(record.method);
    if (!method) return nullptr;  // refused when read
    // A method whose output is its input needs equal sizes; others may not claim more output than
    // most_output allows for the compressed size.
    const bool possible = method->output_is_input ? record.uncompressed == record.compressed
                                                  : record.uncompressed <= most_output(*method, record.compressed);
    if (possible) return nullptr;
    fail(code, zip_code::BAD_FORMAT);
    return "zip.size";
}

const char* ZipReader::check_entries(boost::system::error_code& code) const {
    code.assign(0, boost::system::system_category());
    // Each entry's span: its local header, name, extra field and data.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    spans.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Record r = record(i);
        std::int64_t data_start = 0;
        if (const char* identifier = locate_data(r, data_start, code)) return identifier;
        if (const char* identifier = check_size(r, code)) return identifier;
        spans.emplace_back(r.header, data_start + std::int64_t(r.compressed));
    }
    // Entries that share bytes let a small package claim the same data many times over.
    std::sort(spans.begin(), spans.end());
    std::int64_t end = 0;
    for (const auto& span : spans) {
        if (span.first < end) {
            fail(code, zip_code::BAD_FORMAT);
            return "zip.overlap";
        }
        end = std::max(end, span.second);
    }
    return nullptr;
}

// Totals over all entries: decoded sums the uncompressed sizes, and only methods marked
// packed_copy_kept count towards largest_packed.
ZipReader::ContentSize ZipReader::content_size() const {
    ContentSize total;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Record r = record(i);
        total.decoded += r.uncompressed;
        total.largest_entry = std::max<std::uint64_t>(total.largest_entry, r.uncompressed);
        const CompressionMethod* method = compression_method(r.method);
        if (method && method->packed_copy_kept)
            total.largest_packed = std::max<std::uint64_t>(total.largest_packed, r.compressed);
    }
    return total;
}

const char* ZipReader::read_entry(int index, std::string& output,
                                  boost::system::error_code& code) const {
    code.assign(0, boost::system::system_category());
    output.clear();
    if (index < 0 || index >= entry_count()) {
        // An index outside the entries fails with invalid_argument in the generic category rather
        // than a system code.
        code = boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
        return "zip.idx";
    }
    const Record r = record(static_cast<std::size_t>(index));
    std::int64_t data_start = 0;
    if (const char* identifier = locate_data(r, data_start, code)) return identifier;
    // Checked again here so a single read is bounded even without check_entries.
    if (const char* identifier = check_size(r, code)) return identifier;
    const CompressionMethod* method = compression_method(r.method);
    // Reached with code still 0 from the start of the call, since check_size lets an unknown
    // method through.
    if (!method) return "zip.method";
    std::uint32_t crc = 0;
    // decode is given the expected output size and returns the CRC of what it produced through
    // crc.
    if (const char* identifier =
            method->decode(source_.data() + data_start, r.compressed, output, r.uncompressed, code, &crc))
        return identifier;
    // Compared with the directory's CRC, not the local header's.
    if (crc != r.crc) {
        fail(code, zip_code::CRC);
        return "zip.crc";
    }
    return nullptr;
}
