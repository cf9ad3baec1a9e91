#pragma once
// The publisher's signature of a package. It travels inside the package as the whole
// comment of the ZIP end record, which the reader finds and otherwise ignores: one
// download, no second URL, and a signed package is still an ordinary ZIP archive for
// every other tool.
//
// Block, version 1: 82 bytes, all of the end record's comment.
//   offset size  field
//        0    8  magic: the ASCII text "VELKSIGN"
//        8    1  version: 1
//        9    1  algorithm: 1 = ECDSA over NIST P-256 with SHA-256
//       10    8  key id: the first 8 bytes of SHA-256 over the signer's public point in
//                its uncompressed form (0x04 || X || Y, 65 bytes)
//       18   64  signature: r || s, 32 bytes each, big-endian (the form that CNG's
//                BCryptVerifySignature takes; OpenSSL's DER form converted)
// Signed: every byte of the package before the comment, the end record's own 22 bytes
// included (its comment length field reads 82), hashed once with SHA-256.
// The end record is the one the reader reads (find_end_record, zip_reader.h), its comment
// must be exactly one block, and nothing may follow it: the bytes verified are the bytes
// the reader reads, with no second end record hidden in the comment or after it.
//
// Failure contract of verify (errors.h step form), in the order checked:
//   "zip.tail.seek" 87, "zip.tail.read" 38, "zip.eocd" 11 (system): no end record, with
//       the reader's own identifier and code, so a package without one reads as before
//   "pkg.signature.missing"  system 0x800B0100 (TRUST_E_NOSIGNATURE): the end record's
//       comment does not begin with the magic (an unsigned package)
//   "pkg.signature.trailing" system 11 (ERROR_BAD_FORMAT): bytes follow the comment
//       (a block followed by anything, a second block after the first)
//   "pkg.signature.block"    system 11 (ERROR_BAD_FORMAT): the comment begins with the
//       magic but is not one version-1 block (another length, version or algorithm)
//   "pkg.signature.key"      system 0x8009000D (NTE_NO_KEY): the block names a key that
//       is none of the trusted keys
//   "pkg.signature"          system 0x80090006 (NTE_BAD_SIGNATURE): the signature does
//       not verify with the trusted key of that id
//   "pkg.crypto"             the platform's status (signature_crypto.h)
// The values are signed 32-bit, so the outcome texts end in ":system:-2146762496",
// ":system:-2146893811" and ":system:-2146893818".
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

#include "installer/package/signature_crypto.h"

class HashAhead;

namespace package_signature {

using signature_crypto::PublicKey;
using signature_crypto::Signature;
using KeyId = std::array<unsigned char, 8>;

constexpr char MAGIC[] = "VELKSIGN";  // 8 characters, without the terminating zero
constexpr std::size_t MAGIC_SIZE = sizeof MAGIC - 1;
constexpr std::uint8_t VERSION = 1;
constexpr std::uint8_t ALGORITHM_P256_SHA256 = 1;
constexpr std::size_t BLOCK_SIZE = MAGIC_SIZE + 2 + sizeof(KeyId) + sizeof(Signature);  // 82

// An HRESULT as the signed 32-bit value of an error code.
constexpr int code_of_hresult(std::uint32_t value) {
    return value < 0x80000000u ? static_cast<int>(value) : -static_cast<int>(0xFFFFFFFFu - value) - 1;
}
constexpr int NO_SIGNATURE = code_of_hresult(0x800B0100u);   // TRUST_E_NOSIGNATURE
constexpr int NO_KEY = code_of_hresult(0x8009000Du);         // NTE_NO_KEY
constexpr int BAD_SIGNATURE = code_of_hresult(0x80090006u);  // NTE_BAD_SIGNATURE
static_assert(NO_SIGNATURE == -2146762496 && NO_KEY == -2146893811 && BAD_SIGNATURE == -2146893818, "HRESULTs");

struct Block {
    KeyId key_id{};
    Signature signature{};
};

// The 82 bytes of a version-1 block.
std::string serialize(const Block& block);

// Reads a comment as a block: "pkg.signature.missing" or "pkg.signature.block" as above.
const char* parse(const char* comment, std::size_t size, Block& block, boost::system::error_code& code);

// The key id of a public key (SHA-256, so it may fail with "pkg.crypto").
const char* key_id_of(const PublicKey& key, KeyId& id, boost::system::error_code& code);

// The bytes a signer signs for `package`: everything up to its end record's end, with the
// record's comment length set to BLOCK_SIZE (the comment and whatever followed it are
// dropped; the reader reads the package as before). Fails as the end record search.
// The signed package is then prefix + serialize(block).
const char* signing_prefix(const std::string& package, std::string& prefix, boost::system::error_code& code);

// Checks the package's block against `keys` (several while keys rotate); on success
// `key_index` is the index of the key that verified. SHA-256 reads the package once, in
// place: all of it here, or, given the HashAhead that watched the package arrive, what
// that has not hashed yet (hash_ahead.h).
const char* verify(const std::string& package, const std::vector<PublicKey>& keys, std::size_t& key_index,
                   boost::system::error_code& code, HashAhead* ahead = nullptr);

// The same, throwing the coded error (errors.h); returns the index of the key.
std::size_t verify_or_throw(const std::string& package, const std::vector<PublicKey>& keys,
                            HashAhead* ahead = nullptr);

// A public key from text: the 130 hex digits of the uncompressed point (white space
// ignored), or a PEM "PUBLIC KEY" (SubjectPublicKeyInfo) of a P-256 key, as
// `openssl pkey -pubout` writes it. False for anything else.
bool parse_public_key(const std::string& text, PublicKey& key);

// Keys separated by ';' or ',', each as parse_public_key takes it. False if any
// is not a key; empty entries are skipped.
bool parse_key_list(const std::string& list, std::vector<PublicKey>& keys);

// Lower-case hex digits of the bytes.
std::string to_hex(const unsigned char* bytes, std::size_t size);

}  // namespace package_signature
