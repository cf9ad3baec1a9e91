// OpenSSL's libcrypto: SHA-256 and ECDSA P-256 verification, for the native build.
#include "installer/package/signature_crypto.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace signature_crypto {
namespace {

// DER of a P-256 SubjectPublicKeyInfo up to its point (signature_block.cpp explains it).
constexpr unsigned char spki_prefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

// Deleters that let unique_ptr release each OpenSSL object with its own free function, so every
// early return below frees what was made.
struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeContext {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct FreeSignature {
    void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};

// OpenSSL's error code (at least 1, so that the failure shows) as the code.
void fail_with_openssl(boost::system::error_code& code) {
    // Takes the oldest queued error and drops the rest; an empty queue gives 0, which the max
    // turns into 1, and the mask keeps the cast non-negative.
    const unsigned long error = ERR_get_error();
    ERR_clear_error();
    code.assign(std::max(1, static_cast<int>(error & 0x7FFFFFFF)), boost::system::system_category());
}

// Failure path for verify_p256: records OpenSSL's code and gives back the identifier.
const char* fail(boost::system::error_code& code) {
    fail_with_openssl(code);
    return "pkg.crypto";
}

struct FreeDigest {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// One digest's OpenSSL context plus a sticky failure: once any step fails, its identifier and code
// value are kept and every later call reports them again.
struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, FreeDigest> context{EVP_MD_CTX_new()};
    const char* failure = nullptr;
    int value = 0;
    bool finished = false;

    // Records the first failure's identifier and code value; this call then reports them through
    // repeat, like every later one.
    const char* fail(boost::system::error_code& code) {
        if (!failure) {
            fail_with_openssl(code);
            failure = "pkg.crypto";
            value = code.value();
        }
        return repeat(code);
    }
    const char* repeat(boost::system::error_code& code) const {
        code.assign(value, boost::system::system_category());
        return failure;
    }
};

// A failed allocation or init can only be recorded here, as a constructor returns nothing; the
// first update or finish then reports it.
Sha256::Sha256() : state_(new State) {
    boost::system::error_code ignored;
    if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1)
        state_->fail(ignored);
}

Sha256::~Sha256() = default;

const char* Sha256::update(const char* data, std::size_t size, boost::system::error_code& code) {
    if (state_->failure) return state_->repeat(code);
    if (state_->finished || EVP_DigestUpdate(state_->context.get(), data, size) != 1) return state_->fail(code);
    return nullptr;
}

// finished is set only after a full-length digest is written, so a second finish fails instead of
// reading a spent context.
const char* Sha256::finish(Digest& digest, boost::system::error_code& code) {
    if (state_->failure) return state_->repeat(code);
    unsigned int length = 0;
    if (state_->finished || EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1 ||
        length != digest.size())
        return state_->fail(code);
    state_->finished = true;
    return nullptr;
}

// Rebuilds a DER public key from the fixed prefix and the raw point, turns the 32-byte r and s
// halves into a DER signature and has OpenSSL check it against the given digest. A mismatch is not
// an error: nullptr with valid false.
const char* verify_p256(const Digest& digest, const PublicKey& key, const Signature& signature, bool& valid,
                        boost::system::error_code& code) {
    valid = false;
    unsigned char der[sizeof spki_prefix + sizeof(PublicKey)];
    std::memcpy(der, spki_prefix, sizeof spki_prefix);
    std::memcpy(der + sizeof spki_prefix, key.data(), key.size());
    // d2i_PUBKEY advances the pointer it is given, so it gets this copy rather than der itself.
    const unsigned char* from = der;
    // OpenSSL checks that the point lies on the curve.
    const std::unique_ptr<EVP_PKEY, FreeKey> public_key(d2i_PUBKEY(nullptr, &from, sizeof der));
    if (!public_key) return fail(code);

    // r || s to the DER form OpenSSL verifies.
    std::unique_ptr<ECDSA_SIG, FreeSignature> parts(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes over r and s only when it succeeds; on any failure here they are still
    // owned here and freed, and BN_free ignores null.
    if (!parts || !r || !s || ECDSA_SIG_set0(parts.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return fail(code);
    }
    unsigned char* encoded = nullptr;
    // Given a null pointer, i2d allocates the encoding; it is copied out so the OpenSSL buffer can
    // be freed at once.
    const int encoded_size = i2d_ECDSA_SIG(parts.get(), &encoded);
    if (encoded_size <= 0) return fail(code);
    const std::string encoded_signature(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encoded_size));
    OPENSSL_free(encoded);

    const std::unique_ptr<EVP_PKEY_CTX, FreeContext> context(EVP_PKEY_CTX_new(public_key.get(), nullptr));
    if (!context || EVP_PKEY_verify_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) != 1)
        return fail(code);
    const int result =
        EVP_PKEY_verify(context.get(), reinterpret_cast<const unsigned char*>(encoded_signature.data()),
                        encoded_signature.size(), digest.data(), digest.size());
    if (result == 1) {
        valid = true;
        return nullptr;
    }
    // 0: no match; below 0 a malformed signature (r or s of zero) also counts as no match.
    ERR_clear_error();
    // The cleared queue keeps a rejected signature from surfacing as a later call's OpenSSL code.
    return nullptr;
}

}  // namespace signature_crypto
