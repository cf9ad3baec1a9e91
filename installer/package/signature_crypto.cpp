#include "installer/package/signature_crypto.h"

namespace signature_crypto {

// The one-shot hash is the streaming one given everything at once, on either platform.
const char* sha256(const char* data, std::size_t size, Digest& digest, boost::system::error_code& code) {
    Sha256 hash;
    if (const char* identifier = hash.update(data, size, code)) return identifier;
    return hash.finish(digest, code);
}

}  // namespace signature_crypto
