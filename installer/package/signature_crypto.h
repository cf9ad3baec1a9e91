#pragma once
// The cryptography of the package signature (signature_block.h), from the platform or a
// well-kept library, never of our own: Windows' CNG (bcrypt.dll, loaded from the system
// folder) in win32/, OpenSSL's libcrypto in posix/.
//
// Failure contract (errors.h step form):
//   "pkg.crypto"  the platform's status: the NTSTATUS of the failed BCrypt call (or the
//                 system error of loading bcrypt.dll), OpenSSL's error code natively.
//                 Never for a signature that merely does not verify (`valid` false).
#include <array>
#include <cstddef>
#include <memory>

#include <boost/system/error_code.hpp>

namespace signature_crypto {

using Digest = std::array<unsigned char, 32>;     // SHA-256
using PublicKey = std::array<unsigned char, 65>;  // NIST P-256 point: 0x04 || X || Y
using Signature = std::array<unsigned char, 64>;  // ECDSA r || s, each big-endian

// SHA-256 of `size` bytes at `data`, read in place.
const char* sha256(const char* data, std::size_t size, Digest& digest, boost::system::error_code& code);

// SHA-256 of bytes given piece by piece. A failure sticks: every later call repeats it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    const char* update(const char* data, std::size_t size, boost::system::error_code& code);
    // The digest of everything given; the object takes nothing more afterwards.
    const char* finish(Digest& digest, boost::system::error_code& code);

private:
    struct State;  // the platform's hash object
    std::unique_ptr<State> state_;
};

// Whether `signature` is an ECDSA signature of `digest` by `key`. A key that is no point
// of the curve fails to verify or, where the platform refuses to take it, with "pkg.crypto".
const char* verify_p256(const Digest& digest, const PublicKey& key, const Signature& signature, bool& valid,
                        boost::system::error_code& code);

}  // namespace signature_crypto
