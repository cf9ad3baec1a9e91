#include "installer/package/hash_ahead.h"

#include <algorithm>

namespace {

// The most the thread hashes between two looks at the lock, so that let_go waits little.
constexpr std::size_t piece = std::size_t(1) << 20;

}  // namespace

HashAhead::HashAhead() : hash_(new signature_crypto::Sha256) { thread_ = std::thread([this] { run(); }); }

HashAhead::~HashAhead() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void HashAhead::grown(const char* data, std::size_t size) {
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (data_ && data != data_) {
            // Another body than the one hashed so far: begun again without let_go.
            changed_.wait(hold, [this] { return !busy_; });
            start_over();
        }
        data_ = data;
        size_ = size;
    }
    changed_.notify_all();
}

void HashAhead::let_go() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !busy_; });
    start_over();
}

void HashAhead::start_over() {
    data_ = nullptr;
    size_ = 0;
    hashed_ = 0;
    failed_ = false;
    hash_.reset(new signature_crypto::Sha256);
}

void HashAhead::run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || (data_ && !failed_ && size_ > TAIL && size_ - TAIL > hashed_); });
        if (stop_) return;
        const char* from = data_ + hashed_;
        const std::size_t count = std::min(piece, size_ - TAIL - hashed_);
        signature_crypto::Sha256* hash = hash_.get();
        busy_ = true;
        hold.unlock();
        boost::system::error_code code;
        const bool ok = hash->update(from, count, code) == nullptr;
        hold.lock();
        busy_ = false;
        // let_go waited for this piece, so hash_ and data_ are still the ones it was of.
        if (ok) {
            hashed_ += count;
        } else {
            failed_ = true;
        }
        changed_.notify_all();
    }
}

const char* HashAhead::finish(const std::string& package, std::size_t size, signature_crypto::Digest& digest,
                              boost::system::error_code& code) {
    {
        std::unique_lock<std::mutex> hold(lock_);
        stop_ = true;
        changed_.wait(hold, [this] { return !busy_; });
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The thread is gone: what it left is read without the lock.
    hashed_ahead_ = hashed_;
    const bool usable = !failed_ && data_ == package.data() && size_ <= package.size() && hashed_ <= size;
    if (!usable) return signature_crypto::sha256(package.data(), size, digest, code);
    if (const char* identifier = hash_->update(package.data() + hashed_, size - hashed_, code)) return identifier;
    return hash_->finish(digest, code);
}
