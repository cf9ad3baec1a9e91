// The package signature (signature_block.h) against packages signed with openssl by
// make_signed_fixtures.py, and the platform's cryptography behind it: CNG under Wine,
// OpenSSL natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/base/errors.h"
#include "installer/package/signature_block.h"
#include "installer/package/signature_crypto.h"
#include "installer/package/unpack.h"
#include "installer/package/zip_reader.h"
#include "tests/support/fixtures.h"
#include "tests/support/zip_builder.h"

namespace {

namespace sig = package_signature;
using boost::system::error_code;

// Reads a fixture produced by make_signed_fixtures.py; the test at 268 treats an empty result as
// the fixtures being absent, so later tests that skip that check simply fail their comparisons.
std::string fixture(const std::string& name) {
    return test_support::read_file(test_support::fixture_dir("tests/package/signed_fixtures") + name);
}

// Uses EXPECT rather than ASSERT, so a key that fails to parse is reported and the test carries on
// with the zero-filled key.
sig::PublicKey key(const std::string& name) {
    sig::PublicKey out{};
    EXPECT_TRUE(sig::parse_public_key(fixture(name), out)) << name;
    return out;
}

// Strips only trailing line ends, so hex and id fixtures written with a newline compare equal to
// computed text.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The outcome of verify: the identifier (empty on success) and the code.
struct Result {
    // Null from verify becomes the empty string here, so an empty identifier means the package
    // verified.
    std::string identifier;
    int value = 0;
    std::string category;
    // Set by verify to the position, in the list passed in, of the key that matched; for example,
    // 1 when the second key signed.
    std::size_t key_index = 0;
};

// The code is captured even on success, and its category name lets expect_refused check that
// refusals come from the system category.
Result check(const std::string& package, const std::vector<sig::PublicKey>& keys) {
    Result result;
    error_code code;
    if (const char* identifier = sig::verify(package, keys, result.key_index, code)) result.identifier = identifier;
    result.value = code.value();
    result.category = code.category().name();
    return result;
}

// Checks the identifier, value and category together, so a refusal reported at the wrong step or
// with the wrong code fails the test.
void expect_refused(const std::string& package, const std::vector<sig::PublicKey>& keys,
                    const std::string& identifier, int value, const std::string& what) {
    const Result result = check(package, keys);
    EXPECT_EQ(identifier, result.identifier) << what;
    EXPECT_EQ(value, result.value) << what;
    EXPECT_EQ("system", result.category) << what;
}

// 82 bytes, as the layout test shows: 8 of magic, 1 of version, 1 of algorithm, 8 of key id and 64
// of signature.
constexpr std::size_t block_size = sig::BLOCK_SIZE;
// The value every format refusal in these tests is compared against.
constexpr int bad_format = 11;

// The comment length field of the end record of a signed package.
std::size_t comment_length_at(const std::string& package) { return package.size() - block_size - 2; }

TEST(SignatureCrypto, Sha256OfKnownTexts) {
    signature_crypto::Digest digest{};
    error_code code;
    // Null means success. The empty input with length 0 checks that hashing nothing still gives
    // the standard digest.
    ASSERT_EQ(nullptr, signature_crypto::sha256("abc", 3, digest, code));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
              sig::to_hex(digest.data(), digest.size()));
    ASSERT_EQ(nullptr, signature_crypto::sha256("", 0, digest, code));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
              sig::to_hex(digest.data(), digest.size()));
}

TEST(SignatureBlock, SerializesTheDocumentedLayout) {
    sig::Block block;
    // Distinct bytes in each field make a shifted or swapped field visible: key id bytes run from
    // 0xA0 and signature bytes from 0.
    for (std::size_t i = 0; i < block.key_id.size(); ++i) block.key_id[i] = static_cast<unsigned char>(0xA0 + i);
    for (std::size_t i = 0; i < block.signature.size(); ++i) block.signature[i] = static_cast<unsigned char>(i);
    const std::string bytes = sig::serialize(block);
    ASSERT_EQ(82u, bytes.size());
    EXPECT_EQ("VELKSIGN", bytes.substr(0, 8));
    // Offsets 8 and 9 hold the version and the algorithm, both 1 for this layout.
    EXPECT_EQ(1, bytes[8]);
    EXPECT_EQ(1, bytes[9]);
    EXPECT_EQ(std::string("\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7"), bytes.substr(10, 8));
    // Offset 18 holds the first signature byte, which is 0. Offset 81 holds the last, which is 63
    // (0x3F), so the signature fills offsets 18 to 81.
    EXPECT_EQ(std::string(1, '\0'), bytes.substr(18, 1));
    EXPECT_EQ(std::string(1, '\x3F'), bytes.substr(81, 1));
    sig::Block back;
    error_code code;
    ASSERT_EQ(nullptr, sig::parse(bytes.data(), bytes.size(), back, code));
    EXPECT_EQ(block.key_id, back.key_id);
    EXPECT_EQ(block.signature, back.signature);
}

TEST(SignatureBlock, KeysFromHexAndPemAndNothingElse) {
    const sig::PublicKey from_hex = key("key-a.hex");
    const sig::PublicKey from_pem = key("key-a.pub.pem");
    EXPECT_EQ(from_hex, from_pem);
    // An uncompressed point starts with 0x04, so 04 plus 64 bytes makes 130 hex digits.
    EXPECT_EQ(0x04, from_hex[0]);
    sig::PublicKey other{};
    EXPECT_FALSE(sig::parse_public_key(fixture("key-p384.pub.pem"), other)) << "another curve";
    EXPECT_FALSE(sig::parse_public_key(fixture("key-a.pem"), other)) << "a private key is no public key";
    EXPECT_FALSE(sig::parse_public_key("", other));
    const std::string hex = trimmed(fixture("key-a.hex"));
    // Dropping the leading 04, adding a byte, or changing the last digit to 'g' at full length
    // checks prefix, length and digits separately.
    EXPECT_FALSE(sig::parse_public_key(hex.substr(2), other)) << "no 04";
    EXPECT_FALSE(sig::parse_public_key(hex + "00", other)) << "too long";
    EXPECT_FALSE(sig::parse_public_key(hex.substr(0, 129) + "g", other)) << "not hex";
    // Whitespace around and inside the hex is skipped.
    EXPECT_TRUE(sig::parse_public_key(" " + hex.substr(0, 60) + "\n" + hex.substr(60) + " ", other));
    EXPECT_EQ(from_hex, other);

    std::vector<sig::PublicKey> keys;
    // Both ';' and ',' separate keys, a trailing separator is accepted and a repeated key is kept,
    // which gives 3 entries.
    ASSERT_TRUE(sig::parse_key_list(hex + ";" + trimmed(fixture("key-b.hex")) + "," + hex + ";", keys));
    ASSERT_EQ(3u, keys.size());
    EXPECT_EQ(key("key-b.hex"), keys[1]);
    // An empty list parses and leaves the vector empty. One short entry fails the whole list.
    EXPECT_TRUE(sig::parse_key_list("", keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(sig::parse_key_list(hex + ";04ab", keys));
}

TEST(SignatureBlock, KeyIdIsTheStartOfTheSha256OfThePoint) {
    for (const char* name : {"a", "b"}) {
        sig::KeyId id{};
        error_code code;
        // The id fixture holds the expected hex of the 8-byte key id for each key.
        ASSERT_EQ(nullptr, sig::key_id_of(key(std::string("key-") + name + ".hex"), id, code));
        EXPECT_EQ(trimmed(fixture(std::string("key-") + name + ".id")), sig::to_hex(id.data(), id.size()));
    }
}

TEST(SignatureBlock, ASignedPackageVerifiesWithItsKeyAlsoAmongOthers) {
    const std::string signed_a = fixture("signed-a.zip");
    ASSERT_FALSE(signed_a.empty()) << "fixtures missing (CTest fixture package_signed_fixtures)";
    // A default Result has an empty identifier, so this expects success.
    EXPECT_EQ(Result().identifier, check(signed_a, {key("key-a.hex")}).identifier);
    // Key rotation: the old and the new key side by side.
    const Result rotated = check(signed_a, {key("key-b.hex"), key("key-a.hex")});
    EXPECT_EQ("", rotated.identifier);
    EXPECT_EQ(1u, rotated.key_index);
    EXPECT_EQ(1u, sig::verify_or_throw(fixture("signed-b.zip"), {key("key-a.hex"), key("key-b.hex")}));
    // A package that had a comment and bytes in front of it.
    EXPECT_EQ("", check(fixture("commented-a.zip"), {key("key-a.hex")}).identifier);
}

TEST(SignatureBlock, TheReaderReadsASignedPackageAsTheUnsignedOne) {
    for (const char* name : {"signed-a.zip", "commented-a.zip"}) {
        const std::string package = fixture(name);
        // Each signed fixture is paired with the unsigned package it came from.
        const std::string original = fixture(std::string(name) == "signed-a.zip" ? "unsigned.zip" : "commented.zip");
        ZipReader signed_reader(package), plain_reader(original);
        error_code code;
        ASSERT_EQ(nullptr, signed_reader.open(code)) << name;
        ASSERT_EQ(nullptr, plain_reader.open(code)) << name;
        ASSERT_EQ(plain_reader.entry_count(), signed_reader.entry_count());
        for (int i = 0; i < plain_reader.entry_count(); ++i) {
            std::string a, b;
            EXPECT_EQ(nullptr, signed_reader.read_entry(i, a, code));
            EXPECT_EQ(nullptr, plain_reader.read_entry(i, b, code));
            EXPECT_EQ(b, a);
            EXPECT_EQ(plain_reader.entry_name(i), signed_reader.entry_name(i));
        }
        // The record the verifier checks is the one the reader reads: the last 104 bytes.
        std::uint64_t position = 0;
        // find_end_record returns the offset of the 22-byte record that sits before the 82-byte
        // block, so the reader does not mistake the block for part of the archive.
        ASSERT_EQ(nullptr, find_end_record(package, position, code));
        EXPECT_EQ(package.size() - 22 - block_size, position);
    }
}

TEST(SignatureBlock, EveryChangedByteIsRefused) {
    const std::string signed_a = fixture("signed-a.zip");
    ASSERT_GT(signed_a.size(), block_size + 22);
    const std::vector<sig::PublicKey> keys{key("key-a.hex")};
    // Offsets of the two regions at the end: the end record starts 104 bytes from the end and the
    // block starts 82 bytes from the end.
    const std::size_t end_record = signed_a.size() - block_size - 22;
    const std::size_t block = signed_a.size() - block_size;
    for (std::size_t at = 0; at < signed_a.size(); ++at) {
        // Flipping the lowest and the highest bit of every byte, one byte at a time, checks that
        // no byte is left unsigned.
        for (const unsigned char flip : {0x01, 0x80}) {
            std::string tampered = signed_a;
            tampered[at] = static_cast<char>(tampered[at] ^ flip);
            const Result result = check(tampered, keys);
            ASSERT_NE("", result.identifier) << "byte " << at << " changed and still verified";
            const std::string where = "byte " + std::to_string(at);
            if (at < end_record) {
                // An entry or the central directory.
                EXPECT_EQ("pkg.signature", result.identifier) << where;
                EXPECT_EQ(sig::BAD_SIGNATURE, result.value) << where;
            } else if (at < end_record + 4) {
                EXPECT_EQ("zip.eocd", result.identifier) << where << ": no end record is left";
            } else if (at < block - 2) {
                EXPECT_EQ("pkg.signature", result.identifier) << where << " (end record)";
            } else if (at < block) {
                // The comment length: too long for the package, or short of its end.
                EXPECT_TRUE(result.identifier == "zip.eocd" || result.identifier == "pkg.signature.trailing")
                    << where << ": " << result.identifier;
            } else if (at < block + 8) {
                EXPECT_EQ("pkg.signature.missing", result.identifier) << where;
                EXPECT_EQ(sig::NO_SIGNATURE, result.value) << where;
            } else if (at < block + 10) {
                EXPECT_EQ("pkg.signature.block", result.identifier) << where;
                EXPECT_EQ(bad_format, result.value) << where;
            } else if (at < block + 18) {
                EXPECT_EQ("pkg.signature.key", result.identifier) << where;
                EXPECT_EQ(sig::NO_KEY, result.value) << where;
            } else {
                EXPECT_EQ("pkg.signature", result.identifier) << where << " (signature)";
                EXPECT_EQ(sig::BAD_SIGNATURE, result.value) << where;
            }
        }
    }
}

TEST(SignatureBlock, AnotherKeysBlockIsRefused) {
    const std::string signed_b = fixture("signed-b.zip");
    expect_refused(signed_b, {key("key-a.hex")}, "pkg.signature.key", sig::NO_KEY, "B's block, A trusted");
    expect_refused(signed_b, {}, "pkg.signature.key", sig::NO_KEY, "no key trusted");
    // B's signature under A's key id.
    std::string claimed = signed_b;
    // Reads A's key id at the offset computed from B's size. This works only because both signed
    // fixtures are the same length.
    const std::string id_a = fixture("signed-a.zip").substr(signed_b.size() - block_size + 10, 8);
    claimed.replace(claimed.size() - block_size + 10, 8, id_a);
    expect_refused(claimed, {key("key-a.hex")}, "pkg.signature", sig::BAD_SIGNATURE, "B's signature, A's id");
    // A's block on a package that B signed (the same bytes otherwise).
    std::string swapped = signed_b;
    const std::string signed_a = fixture("signed-a.zip");
    // Verification still passes with A's whole block. Both packages have the same signed prefix,
    // since the block's length is signed but not the block itself.
    swapped.replace(swapped.size() - block_size, block_size, signed_a.substr(signed_a.size() - block_size));
    EXPECT_EQ("", check(swapped, {key("key-a.hex")}).identifier) << "the same signed bytes";
}

TEST(SignatureBlock, TruncatedTrailingAndDoubledBlocksAreRefused) {
    const std::string signed_a = fixture("signed-a.zip");
    const std::vector<sig::PublicKey> keys{key("key-a.hex")};
    const std::string one_block = signed_a.substr(signed_a.size() - block_size);

    // Cut off: the end record's comment no longer fits, so there is no end record at all,
    // as the reader sees it.
    expect_refused(signed_a.substr(0, signed_a.size() - 10), keys, "zip.eocd", bad_format, "cut by 10 bytes");
    // Cut off with the comment length following it.
    std::string cut = signed_a.substr(0, signed_a.size() - 10);
    // Setting the comment length to 72 makes the shortened comment fit again, so the refusal moves
    // from the end record to the block.
    test_support::patch16(cut, comment_length_at(signed_a), block_size - 10);
    expect_refused(cut, keys, "pkg.signature.block", bad_format, "a short block");
    std::string magic_only = signed_a.substr(0, signed_a.size() - block_size + 8);
    test_support::patch16(magic_only, comment_length_at(signed_a), 8);
    expect_refused(magic_only, keys, "pkg.signature.block", bad_format, "the magic alone");

    expect_refused(signed_a + "x", keys, "pkg.signature.trailing", bad_format, "one byte after the block");
    expect_refused(signed_a + one_block, keys, "pkg.signature.trailing", bad_format, "two blocks");
    std::string two_in_comment = signed_a + one_block;
    // A comment length of 164 makes both blocks one comment, which is refused as a block of the
    // wrong size rather than as trailing bytes.
    test_support::patch16(two_in_comment, comment_length_at(signed_a), 2 * block_size);
    expect_refused(two_in_comment, keys, "pkg.signature.block", bad_format, "two blocks in the comment");

    // A second end record after the block: the reader would take that one, so it is what
    // is checked, and its comment carries no block.
    std::string second_record = signed_a;
    // The first 20 bytes of the end record plus a zero comment length form a second record with an
    // empty comment.
    second_record += signed_a.substr(signed_a.size() - block_size - 22, 20) + std::string(2, '\0');
    expect_refused(second_record, keys, "pkg.signature.missing", sig::NO_SIGNATURE, "an end record after the block");
    // ... nor does copying the block behind it help: it covers other bytes.
    std::string second_signed = signed_a + signed_a.substr(signed_a.size() - block_size - 22);
    expect_refused(second_signed, keys, "pkg.signature", sig::BAD_SIGNATURE, "a copied record and block");
}

TEST(SignatureBlock, OtherVersionsAlgorithmsAndUnsignedPackagesAreRefused) {
    const std::string signed_a = fixture("signed-a.zip");
    const std::vector<sig::PublicKey> keys{key("key-a.hex")};
    std::string version = signed_a;
    version[signed_a.size() - block_size + 8] = 2;
    expect_refused(version, keys, "pkg.signature.block", bad_format, "version 2");
    std::string algorithm = signed_a;
    algorithm[signed_a.size() - block_size + 9] = 2;
    expect_refused(algorithm, keys, "pkg.signature.block", bad_format, "algorithm 2");

    expect_refused(fixture("unsigned.zip"), keys, "pkg.signature.missing", sig::NO_SIGNATURE, "unsigned");
    expect_refused(fixture("commented.zip"), keys, "pkg.signature.missing", sig::NO_SIGNATURE, "another comment");
    // An empty package fails when the reader looks for the tail, before any end record is searched
    // for.
    expect_refused("", keys, "zip.tail.seek", 87, "empty");
    expect_refused("PK\x05\x06", keys, "zip.eocd", bad_format, "no whole end record");
}

TEST(SignatureBlock, SigningPrefixEndsWithTheEndRecordAndTheBlocksLength) {
    const std::string commented = fixture("commented.zip");
    std::string prefix;
    error_code code;
    ASSERT_EQ(nullptr, sig::signing_prefix(commented, prefix, code));
    std::uint64_t position = 0;
    ASSERT_EQ(nullptr, find_end_record(commented, position, code));
    // The prefix runs from the start to the end of the end record, 22 bytes past its offset.
    ASSERT_EQ(position + 22, prefix.size());
    EXPECT_EQ(commented.substr(0, prefix.size() - 2), prefix.substr(0, prefix.size() - 2));
    // The prefix's last two bytes are the comment length set to 0x52, which is 82, the block's
    // size, and not the package's own comment length.
    EXPECT_EQ(std::string("\x52\x00", 2), prefix.substr(prefix.size() - 2));
    // What the fixture's signer signed is this prefix.
    const std::string signed_a = fixture("commented-a.zip");
    // commented-a.zip starts with exactly these bytes, so the signer signed this prefix.
    EXPECT_EQ(prefix, signed_a.substr(0, prefix.size()));
    EXPECT_EQ(std::string("zip.eocd"), sig::signing_prefix("no archive", prefix, code));
}

TEST(SignatureBlock, ADamagedButSignedPackageVerifiesAndTheReaderRefusesIt) {
    const std::string damaged = fixture("damaged-a.zip");
    // The signature covers bytes, not archive validity: a damaged entry still verifies, and it is
    // the unpacking step that refuses it.
    EXPECT_EQ("", check(damaged, {key("key-a.hex")}).identifier);
    try {
        unpack_package(damaged, [](int) { return true; }, 1);
        ADD_FAILURE() << "unpacked";
    } catch (const boost::system::system_error& e) {
        EXPECT_EQ(std::string("zip.crc"), std::string(e.what()).substr(0, 7));
    }
}

}  // namespace
