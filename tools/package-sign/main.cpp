// package-sign KEY.pem PACKAGE [OUT]
//   Signs a package: writes the signature block (installer/package/signature_block.h) as
//   the comment of the package's end record, the one the installer's reader finds, over
//   every byte before it. In place, or into OUT. A comment the package had, and anything
//   after it, is replaced. The signed package is checked with the installer's own
//   verification before it is written.
// package-sign --public KEY.pem
//   Prints the key's public point for VELKARION_PACKAGE_KEYS, and its key id.
// KEY.pem: an ECDSA P-256 private key, as `openssl genpkey -algorithm EC -pkeyopt
// ec_paramgen_curve:P-256` writes it. Native only (OpenSSL's libcrypto). On failure the
// last line says why (for a package, the installer's outcome text); exit 1; usage: exit 2.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/base/errors.h"
#include "installer/package/signature_block.h"

namespace {

namespace sig = package_signature;

struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeDigest {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FreeSignature {
    void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;

[[noreturn]] void openssl_failed(const std::string& what) {
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error(what + " (" + text + ")");
}

Key read_private_key(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot read the key file " + path);
    Key key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    if (!key) openssl_failed(path + " holds no private key");
    return key;
}

// The key's public point, which also proves it a P-256 key: its PEM form must be what the
// verifier's own parser takes.
sig::PublicKey public_point(EVP_PKEY* key, const std::string& path) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), &BIO_free);
    if (!memory || PEM_write_bio_PUBKEY(memory.get(), key) != 1)
        openssl_failed("cannot write the public key of " + path);
    char* text = nullptr;
    const long size = BIO_get_mem_data(memory.get(), &text);
    sig::PublicKey point;
    if (size <= 0 || !sig::parse_public_key(std::string(text, static_cast<std::size_t>(size)), point))
        throw std::runtime_error(path + " is no ECDSA P-256 key");
    return point;
}

sig::KeyId key_id(const sig::PublicKey& point) {
    sig::KeyId id;
    boost::system::error_code code;
    throw_if_failed(sig::key_id_of(point, id, code), code);
    return id;
}

// ECDSA with SHA-256 over `data`, as r || s.
sig::Signature sign(EVP_PKEY* key, const std::string& data) {
    const std::unique_ptr<EVP_MD_CTX, FreeDigest> context(EVP_MD_CTX_new());
    std::size_t size = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
        openssl_failed("cannot sign");
    std::vector<unsigned char> der(size);
    if (EVP_DigestSign(context.get(), der.data(), &size, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
        openssl_failed("cannot sign");
    const unsigned char* from = der.data();
    const std::unique_ptr<ECDSA_SIG, FreeSignature> parts(d2i_ECDSA_SIG(nullptr, &from, static_cast<long>(size)));
    sig::Signature out;
    if (!parts || BN_bn2binpad(ECDSA_SIG_get0_r(parts.get()), out.data(), 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(parts.get()), out.data() + 32, 32) != 32)
        openssl_failed("cannot read the signature");
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the package file");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Through a temporary file beside the target, so that a failure leaves the target as it was.
void write_file(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".signing-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

int print_public(const std::string& key_path) {
    const Key key = read_private_key(key_path);
    const sig::PublicKey point = public_point(key.get(), key_path);
    const sig::KeyId id = key_id(point);
    std::cout << "-DVELKARION_PACKAGE_KEYS=" << sig::to_hex(point.data(), point.size()) << "\n"
              << "key id    " << sig::to_hex(id.data(), id.size()) << "\n";
    return 0;
}

int sign_package(const std::string& key_path, const std::string& package_path, const std::string& out_path) {
    const Key key = read_private_key(key_path);
    const sig::PublicKey point = public_point(key.get(), key_path);
    const sig::KeyId id = key_id(point);
    const std::string package = read_file(package_path);
    std::cout << "package   " << package_path << " (" << package.size() << " bytes)" << std::endl;

    boost::system::error_code code;
    std::string prefix;
    throw_if_failed(sig::signing_prefix(package, prefix, code), code);
    std::string signed_package;
    // ECDSA's signatures differ each time: one that happens to carry an end record's
    // signature bytes (the reader would take it for the end record) is made again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        sig::Block block;
        block.key_id = id;
        block.signature = sign(key.get(), prefix);
        signed_package = prefix + sig::serialize(block);
        std::size_t index = 0;
        if (!sig::verify(signed_package, {point}, index, code)) break;
        if (attempt == 7) throw_if_failed("pkg.signature", code);
    }
    write_file(out_path, signed_package);
    std::cout << "signed    " << out_path << " (" << signed_package.size()
              << " bytes): ECDSA P-256 with SHA-256, key " << sig::to_hex(id.data(), id.size()) << std::endl;
    return 0;
}

const char usage[] = "usage: package-sign KEY.pem PACKAGE [OUT]\n       package-sign --public KEY.pem";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "--public") return print_public(args[1]);
        if ((args.size() == 2 || args.size() == 3) && !args[0].empty() && args[0][0] != '-')
            return sign_package(args[0], args[1], args.size() == 3 ? args[2] : args[1]);
    } catch (...) {
        std::cout << narrow(describe_current_exception()) << std::endl;
        return 1;
    }
    std::cout << usage << std::endl;
    return 2;
}
