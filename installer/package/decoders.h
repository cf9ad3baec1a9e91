#pragma once
// Entry decoders, all of one form (EntryDecoder): the entry's compressed bytes in,
// [input, + input_size), read where they lie in the package and unchanged until the
// decoder returns; `output`'s content replaced by exactly `uncompressed_size` bytes
// (bytes the stream did not produce stay zero); on success, `crc` (when not null) holds
// the CRC-32 of the output. Step convention: returns nullptr on success, else a static
// error identifier after storing the code in `code`. compression_methods.h names the
// decoder of each method.
#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/system/error_code.hpp>

using EntryDecoder = const char*(const char* input, std::size_t input_size, std::string& output,
                                 std::uint32_t uncompressed_size, boost::system::error_code& code,
                                 std::uint32_t* crc);

// Method 0: the content is the input itself (the reader has checked that both sizes
// agree). Never fails; `code` is not written.
EntryDecoder decode_stored;
// Method 8, raw deflate through miniz, from a copy of the input; `code` is not written:
//   "deflate.error" corrupt data or more output than the size
//   "deflate.size"  the stream ends before the size is filled
EntryDecoder decode_deflate;
// Method 12, through libbz2, from a copy of the input: "bz2.open" with the library's
// code when it cannot start; "bz2.unpack" with the library's code: BZ_DATA_ERROR for a
// block or stream checksum that does not match (once the size is filled the library is
// let on to the end of the block and the end marker it may reach), BZ_UNEXPECTED_EOF
// when the data ends before the size is filled, BZ_STREAM_END when the stream ends with
// fewer bytes. A stream cut after the size is filled succeeds; what a stream holds
// beyond the size is not kept (the entry's CRC-32 then tells).
EntryDecoder decode_bzip2;
// Method 14: a 9-byte header (versions, properties size 5, properties) then the raw
// LZMA stream, decoded by lzma::Decoder straight from the input. Every identifier
// carries code 0 (system):
//   "lzma.header_size" fewer than 9 bytes     "lzma.props_size" properties size not 5
//   "lzma.props"       properties byte > 224   "lzma.eof"        the data ends first
//   "lzma.bad_stream"  corrupt stream          "lzma.short"      the end marker comes
//                                                                before the size is filled
// A stream that fills the size succeeds with or without an end marker; input left over
// after it is not looked at. A big entry's CRC-32 is worked out on another worker behind
// the decoder.
EntryDecoder decode_lzma;
