#pragma once
// In-memory reader of the launcher package: a one-disk ZIP archive with 32-bit sizes and
// offsets, entries in the methods of compression_methods.h (stored, deflate, bzip2,
// LZMA), names in UTF-8.
//
// Failure contract (errors.h step form: identifier returned, code in `code`; the codes
// are zip_code's below, in the system category, unless named otherwise):
//   open:
//     "zip.tail.seek"     INVALID_PARAMETER  the package is empty
//     "zip.tail.read"     HANDLE_EOF         the tail window cannot be copied in full
//     "zip.eocd"          BAD_FORMAT         no end record (with a fitting comment) in the
//                                            last 66560 bytes; the one nearest the end is
//                                            taken
//     "zip.zip64"         NOT_SUPPORTED      a zip64 locator precedes the end record: the
//                                            real counts and offsets live in records this
//                                            reader does not read, so it refuses instead
//                                            of installing part of the files
//     "zip.cd.seek"       INVALID_PARAMETER  the directory start (end record position minus
//                                            the recorded directory size) lies outside the
//                                            package
//     "zip.cd.read"       HANDLE_EOF         the directory runs past the end of the package
//     "zip.cd.signature"  BAD_FORMAT         a directory record lacks its signature
//     "zip.cd.truncated"  BAD_FORMAT         the end record counts more records than the
//                                            directory holds (a record's fixed part passes
//                                            its end)
//   check_entries (first resets `code` to 0 system), every entry before any is decoded:
//     the local header and data checks of read_entry, from "zip.hdr.seek" to
//     "zip.data.read", then
//     "zip.size"          BAD_FORMAT         an uncompressed size that no stream of the
//                                            entry's method can decode to from its
//                                            compressed size (a stored entry's two sizes
//                                            differ; the other methods' bounds are their
//                                            rows' in compression_methods.cpp)
//     "zip.overlap"       BAD_FORMAT         two entries share bytes: a local header, or
//                                            data that runs into the next entry
//   read_entry (first resets `code` to 0 system and empties `output`):
//     "zip.idx"           generic invalid_argument (22): index outside the entry list
//     "zip.hdr.seek"      INVALID_PARAMETER  local header offset (bias added) outside the
//                                            package
//     "zip.hdr.read"      HANDLE_EOF         fewer than 30 bytes at the local header offset
//     "zip.hdr.signature" BAD_FORMAT         local header lacks its signature
//     "zip.data.seek"     INVALID_PARAMETER  the data would start outside the package
//     "zip.data.read"     HANDLE_EOF         the compressed data runs past the end
//     "zip.size"          BAD_FORMAT         as in check_entries; nothing is allocated for it
//     "zip.method"        0 system           a method without a row (compression_methods.h)
//     the decoders' identifiers (decoders.h), then
//     "zip.crc"           CRC                the decoded content does not have the CRC-32
//                                            that the central directory records
// Bytes in front of the archive are allowed: every local header offset is corrected by
// the difference between where the directory is and where it says it is. Flags
// (encryption, data descriptor, UTF-8) and timestamps are not looked at; sizes and CRCs
// come from the central directory.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

// The reader's codes, numbered as Windows numbers the same errors so that a message on
// Windows names the cause.
namespace zip_code {
constexpr int INVALID_PARAMETER = 87;  // ERROR_INVALID_PARAMETER
constexpr int HANDLE_EOF = 38;         // ERROR_HANDLE_EOF
constexpr int BAD_FORMAT = 11;         // ERROR_BAD_FORMAT
constexpr int NOT_SUPPORTED = 50;      // ERROR_NOT_SUPPORTED
constexpr int CRC = 23;                // ERROR_CRC
}  // namespace zip_code

// The end-of-central-directory record that ZipReader::open reads: in the last 66560
// bytes, the one nearest the end whose comment fits before the package's end. Sets
// `position` to its offset in `package`. Fails as open does: "zip.tail.seek",
// "zip.tail.read", "zip.eocd". For the signature check (signature_block.h), which must
// find the record the reader reads.
const char* find_end_record(const std::string& package, std::uint64_t& position,
                            boost::system::error_code& code);

class ZipReader {
public:
    // `package` must outlive the reader and stay unchanged.
    explicit ZipReader(const std::string& package);

    // Reads the end record and the central directory. Called once; after a failure the
    // reader is unusable.
    const char* open(boost::system::error_code& code);

    int entry_count() const;

    // The entry's name as stored, converted from UTF-8 to UTF-16 code units (invalid
    // sequences become U+FFFD, '/' kept). Throws std::out_of_range for a bad index.
    std::wstring entry_name(int index) const;

    // Checks every entry's local header, sizes and place in the package without decoding.
    const char* check_entries(boost::system::error_code& code) const;

    // What decoding every entry takes, from the central directory's sizes.
    struct ContentSize {
        std::uint64_t decoded = 0;         // all entries' uncompressed sizes
        std::uint64_t largest_entry = 0;   // the largest uncompressed size
        std::uint64_t largest_packed = 0;  // the largest compressed size of an entry whose
                                           // method keeps a packed copy (held beside its
                                           // content meanwhile)
    };
    ContentSize content_size() const;

    // Replaces `output` with the entry's decoded content, checked against the entry's
    // CRC-32. Thread-safe for concurrent calls (each with its own output and code) once
    // open succeeded.
    const char* read_entry(int index, std::string& output, boost::system::error_code& code) const;

private:
    // The central directory's fields of one entry.
    struct Record {
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressed = 0;
        std::uint32_t uncompressed = 0;
        std::int64_t header = 0;  // local header offset, bias added
    };
    Record record(std::size_t index) const;
    // Checks the local header and that the compressed data lies inside the package.
    const char* locate_data(const Record& record, std::int64_t& data_start,
                            boost::system::error_code& code) const;
    static const char* check_size(const Record& record, boost::system::error_code& code);

    const std::string& source_;
    std::int32_t bias_ = 0;
    std::string directory_;                   // local header offsets rewritten with bias
    std::vector<std::uint32_t> entries_;      // start of each record inside directory_
    std::vector<std::wstring> names_;
};
