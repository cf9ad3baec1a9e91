#pragma once
// The signature's hash, worked out while the package still arrives: a thread of its own
// hashes the body's bytes as the download appends them, so that once the package is
// whole only its last bytes are left to hash. The signed bytes end with the end record,
// which lies in the last 65557 bytes (22 and a comment of at most 65535), so the thread
// keeps TAIL bytes behind the body's end and never hashes a byte that may be unsigned.
//
// The download shows it the body (grown: the first `size` bytes at `data` are final and
// stay where they are) and lets it go before the body starts again, moves or is freed
// (let_go: from its return on nothing shown is read). grown, let_go and finish are called
// from one thread; the object must be gone, or let go of the body, before the body is
// freed.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/system/error_code.hpp>

#include "installer/package/signature_crypto.h"

class HashAhead {
public:
    // What the thread leaves unhashed behind the body's end: the tail window of the
    // end record search (66560 bytes), more than the end record and its comment take.
    static constexpr std::size_t TAIL = 65536 + 1024;

    HashAhead();
    ~HashAhead();  // stops the thread and waits for it
    HashAhead(const HashAhead&) = delete;
    HashAhead& operator=(const HashAhead&) = delete;

    void grown(const char* data, std::size_t size);
    void let_go();

    // The SHA-256 of the first `size` bytes of `package`: what the thread hashed, when it
    // hashed this very buffer (the download's body, moved), and the rest here; otherwise
    // all of it here. Stops the thread. "pkg.crypto" as signature_crypto.h.
    const char* finish(const std::string& package, std::size_t size, signature_crypto::Digest& digest,
                       boost::system::error_code& code);

    // How many bytes the thread had hashed when finish stopped it (for the tests and the
    // benchmark).
    std::size_t hashed_ahead() const { return hashed_ahead_; }

private:
    void run();
    void start_over();  // under the lock, the thread not busy

    std::mutex lock_;
    std::condition_variable changed_;
    const char* data_ = nullptr;  // the body shown, or none
    std::size_t size_ = 0;
    std::size_t hashed_ = 0;      // bytes of data_ in hash_
    bool busy_ = false;           // the thread reads data_ outside the lock
    bool stop_ = false;
    std::unique_ptr<signature_crypto::Sha256> hash_;
    bool failed_ = false;  // the hash failed: finish hashes everything itself
    std::size_t hashed_ahead_ = 0;
    std::thread thread_;
};
