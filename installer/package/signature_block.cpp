/*
 * Reads, writes and checks the signature block that a package carries as its zip end record's
 * comment. verify finds the end record, requires the comment to be exactly one well-formed block
 * ending the package, keeps the trusted keys whose id matches the block's, then hashes everything
 * through the end record, through HashAhead when one is given, and tries those keys with P-256
 * verification. signing_prefix gives a signer that same range; the remaining functions parse keys
 * given as hex or PEM text, singly or in lists.
 */
#include "installer/package/signature_block.h"

#include <algorithm>
#include <cstring>

#include "installer/base/errors.h"
#include "installer/package/hash_ahead.h"
#include "installer/package/zip_reader.h"

namespace package_signature {
namespace {

constexpr int bad_format = 11;  // ERROR_BAD_FORMAT

// The end record's fields that the signature concerns.
constexpr std::size_t end_record_size = 22;
// The end record's two-byte little-endian comment length sits at this offset; verify reads it and
// signing_prefix rewrites it.
constexpr std::size_t comment_length_at = 20;

// Offsets within the block.
constexpr std::size_t version_at = MAGIC_SIZE;
// A block is the magic, one version byte, one algorithm byte, the key id and the signature, in
// that order.
constexpr std::size_t algorithm_at = version_at + 1;
constexpr std::size_t key_id_at = algorithm_at + 1;
constexpr std::size_t signature_at = key_id_at + sizeof(KeyId);
static_assert(signature_at + sizeof(Signature) == BLOCK_SIZE, "block layout");

// DER of a P-256 SubjectPublicKeyInfo up to its point: SEQUENCE { SEQUENCE {
// id-ecPublicKey, prime256v1 }, BIT STRING (0 unused bits) }, the point 65 bytes after it.
constexpr unsigned char spki_prefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

// Only sets the code; each caller returns its own identifier beside it.
void fail(boost::system::error_code& code, int value) { code.assign(value, boost::system::system_category()); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whitespace is skipped anywhere, even inside a byte; a non-hex character, a digit past the key's
// size, an odd leftover digit, too few bytes or a first byte other than 0x04 all fail.
bool parse_hex_point(const std::string& text, PublicKey& key) {
    std::size_t filled = 0;
    int high = -1;
    for (char c : text) {
        if (is_space(c)) continue;
        const int value = hex_value(c);
        if (value < 0 || filled == key.size()) return false;
        if (high < 0) {
            high = value;
        } else {
            key[filled++] = static_cast<unsigned char>(high << 4 | value);
            high = -1;
        }
    }
    return filled == key.size() && high < 0 && key[0] == 0x04;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The base64 text between the PEM lines; false on any other character.
bool decode_base64(const std::string& text, std::string& bytes) {
    // Six bits per character, a byte out whenever eight are held: four characters give three
    // bytes, two give one byte and four leftover bits that are dropped.
    bytes.clear();
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (char c : text) {
        if (is_space(c)) continue;
        // After an '=' any further base64 character fails; whitespace and more '=' are still let
        // through.
        if (c == '=') {
            padding = true;
            continue;
        }
        const int value = base64_value(c);
        if (value < 0 || padding) return false;
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>(bits >> count & 0xFF));
        }
    }
    return true;
}

// Accepts only a PEM block whose decoded DER is exactly the P-256 prefix followed by one point,
// and copies that point out.
bool parse_pem_point(const std::string& text, PublicKey& key) {
    static const std::string begin = "-----BEGIN PUBLIC KEY-----", end = "-----END PUBLIC KEY-----";
    const std::size_t from = text.find(begin);
    if (from == std::string::npos) return false;
    const std::size_t to = text.find(end, from + begin.size());
    if (to == std::string::npos) return false;
    std::string der;
    if (!decode_base64(text.substr(from + begin.size(), to - from - begin.size()), der)) return false;
    if (der.size() != sizeof spki_prefix + key.size() || std::memcmp(der.data(), spki_prefix, sizeof spki_prefix) != 0)
        return false;
    std::memcpy(key.data(), der.data() + sizeof spki_prefix, key.size());
    return key[0] == 0x04;
}

}  // namespace

std::string serialize(const Block& block) {
    std::string out(MAGIC, MAGIC_SIZE);
    out.push_back(static_cast<char>(VERSION));
    out.push_back(static_cast<char>(ALGORITHM_P256_SHA256));
    out.append(reinterpret_cast<const char*>(block.key_id.data()), block.key_id.size());
    out.append(reinterpret_cast<const char*>(block.signature.data()), block.signature.size());
    return out;
}

// A comment without the magic counts as no signature; one with the magic but the wrong size,
// version or algorithm is a malformed block.
const char* parse(const char* comment, std::size_t size, Block& block, boost::system::error_code& code) {
    if (size < MAGIC_SIZE || std::memcmp(comment, MAGIC, MAGIC_SIZE) != 0) {
        fail(code, NO_SIGNATURE);
        return "pkg.signature.missing";
    }
    if (size != BLOCK_SIZE || static_cast<unsigned char>(comment[version_at]) != VERSION ||
        static_cast<unsigned char>(comment[algorithm_at]) != ALGORITHM_P256_SHA256) {
        fail(code, bad_format);
        return "pkg.signature.block";
    }
    std::memcpy(block.key_id.data(), comment + key_id_at, block.key_id.size());
    std::memcpy(block.signature.data(), comment + signature_at, block.signature.size());
    return nullptr;
}

// A key's id is the leading id.size() bytes of the SHA-256 of its raw point.
const char* key_id_of(const PublicKey& key, KeyId& id, boost::system::error_code& code) {
    signature_crypto::Digest digest;
    if (const char* identifier =
            signature_crypto::sha256(reinterpret_cast<const char*>(key.data()), key.size(), digest, code))
        return identifier;
    std::copy_n(digest.begin(), id.size(), id.begin());
    return nullptr;
}

// Gives a signer the bytes verify will hash: the package through its end record, with the comment
// length already set to the block's size.
const char* signing_prefix(const std::string& package, std::string& prefix, boost::system::error_code& code) {
    std::uint64_t end_record = 0;
    if (const char* identifier = find_end_record(package, end_record, code)) return identifier;
    prefix.assign(package, 0, static_cast<std::size_t>(end_record + end_record_size));
    // Little-endian BLOCK_SIZE, since verify accepts only a comment of exactly that size and
    // hashes this field as it stands in the signed package.
    prefix[static_cast<std::size_t>(end_record) + comment_length_at] = static_cast<char>(BLOCK_SIZE & 0xFF);
    prefix[static_cast<std::size_t>(end_record) + comment_length_at + 1] = static_cast<char>(BLOCK_SIZE >> 8);
    return nullptr;
}

// The signed range is hashed only after the block has parsed and a key it names has been found, so
// a missing or unknown signature costs no hashing.
const char* verify(const std::string& package, const std::vector<PublicKey>& keys, std::size_t& key_index,
                   boost::system::error_code& code, HashAhead* ahead) {
    std::uint64_t end_record = 0;
    if (const char* identifier = find_end_record(package, end_record, code)) return identifier;
    // The search only takes a record whose comment fits before the package's end.
    const std::size_t signed_size = static_cast<std::size_t>(end_record + end_record_size);
    const char* record = package.data() + end_record;
    // Little-endian, as the end record stores it: bytes 0x40 0x00 give 64.
    const std::size_t comment_size = static_cast<unsigned char>(record[comment_length_at]) |
                                     static_cast<std::size_t>(static_cast<unsigned char>(record[comment_length_at + 1])) << 8;
    const char* comment = package.data() + signed_size;

    Block block;
    // The magic is checked before any size, so a package with some other comment is reported as
    // unsigned rather than malformed.
    if (comment_size < MAGIC_SIZE || std::memcmp(comment, MAGIC, MAGIC_SIZE) != 0) {
        fail(code, NO_SIGNATURE);
        return "pkg.signature.missing";
    }
    // Bytes past the comment would lie outside the signed range, so any are refused.
    if (signed_size + comment_size != package.size()) {
        fail(code, bad_format);
        return "pkg.signature.trailing";
    }
    if (const char* identifier = parse(comment, comment_size, block, code)) return identifier;

    // The key (or keys, however unlikely two ids are alike) that the block names.
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        KeyId id;
        if (const char* identifier = key_id_of(keys[i], id, code)) return identifier;
        if (id == block.key_id) named.push_back(i);
    }
    if (named.empty()) {
        fail(code, NO_KEY);
        return "pkg.signature.key";
    }

    signature_crypto::Digest digest;
    // With a HashAhead, much of the range may already be hashed on its thread; finish hashes the
    // rest, or all of it when the buffer it saw is not this package.
    if (const char* identifier = ahead ? ahead->finish(package, signed_size, digest, code)
                                       : signature_crypto::sha256(package.data(), signed_size, digest, code))
        return identifier;
    // The first named key that verifies wins, and its position in keys is reported.
    for (std::size_t i : named) {
        bool valid = false;
        if (const char* identifier = signature_crypto::verify_p256(digest, keys[i], block.signature, valid, code))
            return identifier;
        if (valid) {
            key_index = i;
            // Clears whatever earlier steps left in code, so success always reads as 0.
            code.assign(0, boost::system::system_category());
            return nullptr;
        }
    }
    fail(code, BAD_SIGNATURE);
    return "pkg.signature";
}

// Runs verify, hands its identifier and code to throw_if_failed, then returns the index of the key
// that verified.
std::size_t verify_or_throw(const std::string& package, const std::vector<PublicKey>& keys, HashAhead* ahead) {
    boost::system::error_code code;
    std::size_t key_index = 0;
    throw_if_failed(verify(package, keys, key_index, code, ahead), code);
    return key_index;
}

bool parse_public_key(const std::string& text, PublicKey& key) {
    // Any text holding a PEM begin marker is treated as PEM; everything else as hex.
    if (text.find("-----BEGIN") != std::string::npos) return parse_pem_point(text, key);
    return parse_hex_point(text, key);
}

// Splits at ';' or ',' and skips blank items, so "k1;;k2," yields two keys; one unparsable item
// fails the whole list, leaving keys with those parsed before it.
bool parse_key_list(const std::string& list, std::vector<PublicKey>& keys) {
    keys.clear();
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t to = list.find_first_of(";,", from);
        if (to == std::string::npos) to = list.size();
        const std::string item = list.substr(from, to - from);
        if (!std::all_of(item.begin(), item.end(), is_space)) {
            PublicKey key;
            if (!parse_public_key(item, key)) return false;
            keys.push_back(key);
        }
        from = to + 1;
    }
    return true;
}

// Lower-case hex, two digits per byte, high nibble first.
std::string to_hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace package_signature
