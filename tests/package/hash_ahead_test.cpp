// The signature's hash worked out while the package arrives (hash_ahead.h): fed as the
// download feeds it, in pieces into one reserved buffer, it gives the SHA-256 of exactly
// the bytes asked for, whatever it had done ahead; a body started again is hashed anew.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "installer/package/hash_ahead.h"
#include "installer/package/signature_block.h"
#include "installer/package/signature_crypto.h"
#include "tests/support/fixtures.h"

namespace {

using boost::system::error_code;
using signature_crypto::Digest;

std::string content(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * seed + i / 251) & 0xFF);
    return out;
}

Digest sha256_of(const std::string& bytes, std::size_t size) {
    Digest digest{};
    error_code code;
    EXPECT_EQ(nullptr, signature_crypto::sha256(bytes.data(), size, digest, code));
    return digest;
}

// Appends `source` to `body` in pieces of `step` bytes, showing the body after each as
// the download does; `body` has its room taken first.
void arrive(HashAhead& ahead, std::string& body, const std::string& source, std::size_t step) {
    for (std::size_t at = 0; at < source.size(); at += step) {
        body.append(source, at, step);
        ahead.grown(body.data(), body.size());
    }
}

// Waits until the thread can have done what it can (it has no more than the body).
void give_time() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }

TEST(HashAhead, GivesTheHashOfThePrefixAskedForAndHashedMostOfItAhead) {
    const std::string source = content(6 << 20, 7);
    HashAhead ahead;
    std::string body;
    body.reserve(source.size());
    arrive(ahead, body, source, 64 << 10);
    give_time();
    const std::size_t signed_size = source.size() - 100;
    Digest digest{};
    error_code code;
    ASSERT_EQ(nullptr, ahead.finish(body, signed_size, digest, code));
    EXPECT_EQ(sha256_of(source, signed_size), digest);
    EXPECT_EQ(source.size() - HashAhead::TAIL, ahead.hashed_ahead()) << "all but the tail, ahead";
}

TEST(HashAhead, ABodyStartedAgainIsHashedAnew) {
    const std::string first = content(3 << 20, 3), second = content(4 << 20, 11);
    HashAhead ahead;
    std::string body;
    body.reserve(first.size());
    arrive(ahead, body, first, 100000);
    // The download lets go, then empties the body and takes room for the new one.
    ahead.let_go();
    body.clear();
    body.shrink_to_fit();
    body.reserve(second.size());
    arrive(ahead, body, second, 77777);
    Digest digest{};
    error_code code;
    ASSERT_EQ(nullptr, ahead.finish(body, second.size() - 5000, digest, code));
    EXPECT_EQ(sha256_of(second, second.size() - 5000), digest);
}

TEST(HashAhead, AnotherBufferOrASmallBodyIsHashedWhole) {
    const std::string source = content(2 << 20, 5);
    {
        HashAhead ahead;
        std::string body;
        body.reserve(source.size());
        arrive(ahead, body, source, 1 << 16);
        give_time();
        const std::string copy = body;  // not the buffer shown
        Digest digest{};
        error_code code;
        ASSERT_EQ(nullptr, ahead.finish(copy, copy.size(), digest, code));
        EXPECT_EQ(sha256_of(source, source.size()), digest);
    }
    {
        HashAhead ahead;
        const std::string small = content(HashAhead::TAIL, 9);
        std::string body;
        body.reserve(small.size());
        arrive(ahead, body, small, 1000);
        Digest digest{};
        error_code code;
        ASSERT_EQ(nullptr, ahead.finish(body, small.size(), digest, code));
        EXPECT_EQ(sha256_of(small, small.size()), digest);
        EXPECT_EQ(0u, ahead.hashed_ahead());
    }
    {
        HashAhead never_shown;
        Digest digest{};
        error_code code;
        ASSERT_EQ(nullptr, never_shown.finish(source, 12345, digest, code));
        EXPECT_EQ(sha256_of(source, 12345), digest);
    }
}

TEST(HashAhead, GoesAwayWhileItHashesAndAfterLettingGo) {
    const std::string source = content(8 << 20, 13);
    for (int round = 0; round < 3; ++round) {
        std::string body;
        body.reserve(source.size());
        HashAhead ahead;
        arrive(ahead, body, source, 1 << 20);
        if (round == 1) ahead.let_go();
        // Destroyed with the body still there, its thread perhaps in the middle of a piece.
    }
}

TEST(HashAhead, VerifiesASignedPackageAsTheWholeHashDoes) {
    const std::string dir = test_support::fixture_dir("tests/package/signed_fixtures");
    const std::string signed_a = test_support::read_file(dir + "signed-a.zip");
    package_signature::PublicKey key{};
    ASSERT_TRUE(package_signature::parse_public_key(test_support::read_file(dir + "key-a.hex"), key));
    // The fixture is small; behind 200 KB of bytes in front (the reader allows them) it is
    // larger than the tail.
    const std::string package = std::string(200000, 'x') + signed_a;
    std::string body;
    body.reserve(package.size());
    HashAhead ahead;
    arrive(ahead, body, package, 4096);
    give_time();
    // The prefix changes what was signed: refused, as without the hash ahead.
    std::size_t index = 9;
    error_code code;
    EXPECT_STREQ("pkg.signature", package_signature::verify(body, {key}, index, code, &ahead));
    EXPECT_EQ(200000 + signed_a.size() - HashAhead::TAIL, ahead.hashed_ahead());

    HashAhead plain;
    std::string small;
    small.reserve(signed_a.size());
    arrive(plain, small, signed_a, 100);
    EXPECT_EQ(nullptr, package_signature::verify(small, {key}, index, code, &plain));
    EXPECT_EQ(0u, index);
}

}  // namespace
