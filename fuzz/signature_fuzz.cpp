// Checks the signature of any byte string as a package, with the public point that the
// input begins with (65 bytes); also reads the input as key text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "installer/package/signature_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<package_signature::PublicKey> keys;
    if (size < 1024) package_signature::parse_key_list(text, keys);
    package_signature::PublicKey key;
    if (size < key.size()) return 0;
    std::memcpy(key.data(), data, key.size());
    const std::string package = text.substr(key.size());
    std::size_t index = 0;
    boost::system::error_code code;
    package_signature::verify(package, {key}, index, code);
    return 0;
}
