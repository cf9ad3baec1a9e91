// CNG (bcrypt.dll, present since Vista): SHA-256 and ECDSA P-256 verification. bcrypt is
// no KnownDLL, so it is loaded from the system folder (system_library.h) and reached
// through a table, never through an import library.
#include "installer/package/signature_crypto.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "installer/base/win32/scoped.h"
#include "installer/base/win32/system_library.h"

namespace signature_crypto {
namespace {

// Entry points of bcrypt.dll, bound by name; complete() is false if any stayed null, and then
// load_error is the code every caller reports.
struct BCryptApi {
    decltype(&::BCryptOpenAlgorithmProvider) open_algorithm_provider = nullptr;
    decltype(&::BCryptCloseAlgorithmProvider) close_algorithm_provider = nullptr;
    decltype(&::BCryptGetProperty) get_property = nullptr;
    decltype(&::BCryptCreateHash) create_hash = nullptr;
    decltype(&::BCryptHashData) hash_data = nullptr;
    decltype(&::BCryptFinishHash) finish_hash = nullptr;
    decltype(&::BCryptDestroyHash) destroy_hash = nullptr;
    decltype(&::BCryptImportKeyPair) import_key_pair = nullptr;
    decltype(&::BCryptDestroyKey) destroy_key = nullptr;
    decltype(&::BCryptVerifySignature) verify_signature = nullptr;
    DWORD load_error = 0;

    bool complete() const {
        return open_algorithm_provider && close_algorithm_provider && get_property && create_hash && hash_data &&
               finish_hash && destroy_hash && import_key_pair && destroy_key && verify_signature;
    }
};

// Loaded on first use and kept to the process's end.
const BCryptApi& bcrypt_api() {
    // Both statics are built once, on the first call; the library object lives to the process's
    // end so the bound pointers stay valid.
    static const BCryptApi api = [] {
        static const base::SystemLibrary library(L"bcrypt.dll");
        BCryptApi table;
        library.bind(table.open_algorithm_provider, "BCryptOpenAlgorithmProvider");
        library.bind(table.close_algorithm_provider, "BCryptCloseAlgorithmProvider");
        library.bind(table.get_property, "BCryptGetProperty");
        library.bind(table.create_hash, "BCryptCreateHash");
        library.bind(table.hash_data, "BCryptHashData");
        library.bind(table.finish_hash, "BCryptFinishHash");
        library.bind(table.destroy_hash, "BCryptDestroyHash");
        library.bind(table.import_key_pair, "BCryptImportKeyPair");
        library.bind(table.destroy_key, "BCryptDestroyKey");
        library.bind(table.verify_signature, "BCryptVerifySignature");
        // With the module loaded, only a missing export can leave the table incomplete, hence
        // ERROR_PROC_NOT_FOUND; otherwise the library's own load error. The value is set even when
        // the table is complete, but read only when it is not.
        table.load_error = library.module() ? ERROR_PROC_NOT_FOUND : library.error();
        return table;
    }();
    return api;
}

// Each close reaches BCrypt through the same table; in this file a handle is only received through
// a complete table, so these calls have their functions.
struct AlgorithmTraits : base::NullIsNone<BCRYPT_ALG_HANDLE> {
    static void close(BCRYPT_ALG_HANDLE handle) noexcept { bcrypt_api().close_algorithm_provider(handle, 0); }
};
struct HashTraits : base::NullIsNone<BCRYPT_HASH_HANDLE> {
    static void close(BCRYPT_HASH_HANDLE handle) noexcept { bcrypt_api().destroy_hash(handle); }
};
struct KeyTraits : base::NullIsNone<BCRYPT_KEY_HANDLE> {
    static void close(BCRYPT_KEY_HANDLE handle) noexcept { bcrypt_api().destroy_key(handle); }
};
using Algorithm = base::Scoped<AlgorithmTraits>;
using Hash = base::Scoped<HashTraits>;
using Key = base::Scoped<KeyTraits>;

// The status of a signature that does not match the digest: verify_p256 reports it as valid false,
// not as a failure.
constexpr NTSTATUS invalid_signature = static_cast<NTSTATUS>(0xC000A000L);  // STATUS_INVALID_SIGNATURE
// The most bytes handed to one BCryptHashData call (its length is a ULONG).
constexpr std::size_t hash_step = std::size_t(1) << 30;

// The status becomes the code's value as an int: an NTSTATUS with its high bit set turns negative,
// a Win32 error stays positive.
const char* fail(boost::system::error_code& code, long status) {
    code.assign(static_cast<int>(status), boost::system::system_category());
    return "pkg.crypto";
}

// The table, or the failure of loading it.
const BCryptApi* api_or_fail(boost::system::error_code& code) {
    const BCryptApi& api = bcrypt_api();
    if (api.complete()) return &api;
    fail(code, static_cast<long>(api.load_error));
    return nullptr;
}

}  // namespace

// The hash object: its provider, its memory (the caller's: Vista allocates none itself)
// and its handle, or the failure that stopped it.
struct Sha256::State {
    Algorithm algorithm;
    std::vector<UCHAR> object;
    Hash hash;
    // failure and status keep only the first error; fail records it once and every later call
    // replays it through repeat.
    const char* failure = nullptr;
    long status = 0;
    bool finished = false;

    const char* fail(boost::system::error_code& code, long value, const char* identifier = "pkg.crypto") {
        if (!failure) {
            failure = identifier;
            status = value;
        }
        return repeat(code);
    }
    const char* repeat(boost::system::error_code& code) const {
        code.assign(static_cast<int>(status), boost::system::system_category());
        return failure;
    }
};

// A constructor has no error to return, so each failure is stored in the state and returned by the
// first update or finish; `ignored` only carries the load error's value into fail.
Sha256::Sha256() : state_(new State) {
    boost::system::error_code ignored;
    const BCryptApi* api = api_or_fail(ignored);
    if (!api) {
        state_->fail(ignored, ignored.value());
        return;
    }
    NTSTATUS status = api->open_algorithm_provider(state_->algorithm.receive(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    // A negative NTSTATUS is an error, the NT_SUCCESS test.
    if (status < 0) {
        state_->fail(ignored, status);
        return;
    }
    DWORD object_size = 0;
    ULONG got = 0;
    // BCRYPT_OBJECT_LENGTH is the number of bytes the hash object needs; that memory is allocated
    // here and handed to create_hash.
    status = api->get_property(state_->algorithm.get(), BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_size),
                               sizeof object_size, &got, 0);
    if (status < 0) {
        state_->fail(ignored, status);
        return;
    }
    state_->object.resize(object_size);
    status = api->create_hash(state_->algorithm.get(), state_->hash.receive(), state_->object.data(), object_size,
                              nullptr, 0, 0);
    if (status < 0) state_->fail(ignored, status);
}

// The hash goes before its object's memory and its provider (members in reverse).
Sha256::~Sha256() = default;

const char* Sha256::update(const char* data, std::size_t size, boost::system::error_code& code) {
    if (state_->failure) return state_->repeat(code);
    // An update after finish records ERROR_INVALID_STATE as the sticky failure.
    if (state_->finished) return state_->fail(code, ERROR_INVALID_STATE);
    // Read in place; the call takes a non-const pointer but only reads.
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data));
    // Fed in steps of at most 2^30 bytes so the ULONG length never truncates: 3 GiB goes as three
    // calls of 1 GiB.
    for (std::size_t done = 0; done < size;) {
        const std::size_t step = std::min(hash_step, size - done);
        const NTSTATUS status = bcrypt_api().hash_data(state_->hash.get(), bytes + done, static_cast<ULONG>(step), 0);
        if (status < 0) return state_->fail(code, status);
        done += step;
    }
    return nullptr;
}

const char* Sha256::finish(Digest& digest, boost::system::error_code& code) {
    if (state_->failure) return state_->repeat(code);
    if (state_->finished) return state_->fail(code, ERROR_INVALID_STATE);
    // Set first: whatever this call returns, the object takes nothing more.
    state_->finished = true;
    const NTSTATUS status =
        bcrypt_api().finish_hash(state_->hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (status < 0) return state_->fail(code, status);
    return nullptr;
}

// Opens a provider and imports the key afresh on every call, verifies the 32-byte digest, and
// leaves valid false on every path but the last.
const char* verify_p256(const Digest& digest, const PublicKey& key, const Signature& signature, bool& valid,
                        boost::system::error_code& code) {
    valid = false;
    // A missing or incomplete bcrypt.dll fails here with the load error, before any provider is
    // opened.
    const BCryptApi* api = api_or_fail(code);
    if (!api) return "pkg.crypto";
    Algorithm algorithm;
    NTSTATUS status = api->open_algorithm_provider(algorithm.receive(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
    if (status < 0) return fail(code, status);
    // BCRYPT_ECCPUBLIC_BLOB: the header, then X and Y without the point's 0x04.
    constexpr ULONG coordinate = 32;
    // The blob is the 8-byte header (magic and coordinate length) followed by X and Y, 72 bytes in
    // all.
    std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * coordinate);
    BCRYPT_ECCKEY_BLOB header = {BCRYPT_ECDSA_PUBLIC_P256_MAGIC, coordinate};
    std::memcpy(blob.data(), &header, sizeof header);
    // Skips key[0], the point's form byte, and copies the 64 bytes of X and Y.
    std::memcpy(blob.data() + sizeof header, key.data() + 1, 2 * coordinate);
    Key imported;
    status = api->import_key_pair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, imported.receive(), blob.data(),
                                  static_cast<ULONG>(blob.size()), 0);
    if (status < 0) return fail(code, status);
    // Copies, because the call takes non-const pointers.
    Digest hash = digest;
    Signature copy = signature;
    status = api->verify_signature(imported.get(), nullptr, hash.data(), static_cast<ULONG>(hash.size()), copy.data(),
                                   static_cast<ULONG>(copy.size()), 0);
    // A mismatch is a normal outcome: nullptr with valid left false.
    if (status == invalid_signature) return nullptr;
    if (status < 0) return fail(code, status);
    valid = true;
    return nullptr;
}

}  // namespace signature_crypto
