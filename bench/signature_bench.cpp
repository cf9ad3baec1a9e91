// What the package signature costs the install: the verification (SHA-256 over the
// signed bytes, in place, then the ECDSA P-256 check) against the install's unpack and
// write of the same package, each measured in this process the way the install runs it.
// The install hashes the package while it arrives (hash_ahead.h) and after the download
// waits only for the rest: that wait is measured after a download simulated at RATE
// MB/s (the package appended in 256 KiB reads to a buffer reserved for it, as the
// downloader does), beside the whole hash after the download.
//   signature_bench PACKAGE KEY [ROUNDS] [RATE]
// PACKAGE: a signed package (the demo's: tools/make-sample-package.py --size-mb 120,
// signed with tools/package-sign); KEY: its public key (PEM or hex, as package-check
// --key takes it). Every measure is taken ROUNDS times (default 5), each round in turn;
// the table gives the median and the range. RATE defaults to 80 MB/s, the demo's
// download from loopback under Wine. The write goes below the temporary folder and is
// removed after each round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "installer/base/errors.h"
#include "installer/package/hash_ahead.h"
#include "installer/package/signature_block.h"
#include "installer/package/signature_crypto.h"
#include "installer/package/unpack.h"
#include "installer/package/zip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Series {
    const char* name;
    std::vector<double> values;
    double median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double low() const { return *std::min_element(values.begin(), values.end()); }
    double high() const { return *std::max_element(values.begin(), values.end()); }
};

// The package arriving at `rate` bytes a second in 256 KiB reads, into a buffer reserved
// for all of it, shown to `ahead` after each read.
std::string arrive(const std::string& package, double rate, HashAhead& ahead) {
    constexpr std::size_t read = 256 << 10;
    std::string body;
    body.reserve(package.size());
    const auto start = Clock::now();
    for (std::size_t at = 0; at < package.size(); at += read) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(at) / rate));
        while (Clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        body.append(package, at, read);
        ahead.grown(body.data(), body.size());
    }
    return body;
}

std::wstring target_folder() {
    boost::filesystem::path folder = boost::filesystem::temp_directory_path() / "velk-signature-bench";
    boost::filesystem::remove_all(folder);
    return folder.wstring();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::puts("usage: signature_bench PACKAGE KEY [ROUNDS] [RATE]");
        return 2;
    }
    try {
        const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
        const double rate = (argc > 4 ? std::max(1.0, std::atof(argv[4])) : 80.0) * 1e6;
        const std::string package = read_file(argv[1]);
        package_signature::PublicKey key;
        if (!package_signature::parse_public_key(read_file(argv[2]), key))
            throw std::runtime_error("the key file holds no P-256 public key");
        const std::vector<package_signature::PublicKey> keys{key};
        std::uint64_t end_record = 0;
        boost::system::error_code code;
        throw_if_failed(find_end_record(package, end_record, code), code);
        const std::size_t signed_size = static_cast<std::size_t>(end_record) + 22;

        Series verify{"verification, all hashed after the download", {}};
        Series hash{"  of it SHA-256 of the signed bytes", {}};
        Series download{"simulated download", {}};
        Series after{"verification, hashed while it arrives", {}};
        Series left{"  bytes left to hash after the download", {}};
        Series unpack{"unpack_package (read and decode)", {}};
        Series write{"write_files", {}};
        const auto quiet = [](int) { return true; };
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            package_signature::verify_or_throw(package, keys);
            verify.values.push_back(milliseconds_since(start));

            {
                HashAhead ahead;
                start = Clock::now();
                const std::string body = arrive(package, rate, ahead);
                download.values.push_back(milliseconds_since(start));
                start = Clock::now();
                package_signature::verify_or_throw(body, keys, &ahead);
                after.values.push_back(milliseconds_since(start));
                left.values.push_back(static_cast<double>(signed_size - ahead.hashed_ahead()));
            }

            signature_crypto::Digest digest;
            start = Clock::now();
            throw_if_failed(signature_crypto::sha256(package.data(), signed_size, digest, code), code);
            hash.values.push_back(milliseconds_since(start));

            start = Clock::now();
            unpack_package(package, quiet);
            unpack.values.push_back(milliseconds_since(start));

            const std::wstring target = target_folder();
            start = Clock::now();
            write_files(target, quiet);
            write.values.push_back(milliseconds_since(start));
            std::vector<FileData>().swap(unpacked_files);
            boost::filesystem::remove_all(boost::filesystem::path(target));
        }

        std::printf("package: %s, %.1f MiB, %.1f MiB signed; %d rounds; download simulated at %.0f MB/s\n\n",
                    argv[1], package.size() / 1048576.0, signed_size / 1048576.0, rounds, rate / 1e6);
        std::printf("| %-44s | median ms | range ms |\n|---|---:|---:|\n", "step");
        for (const Series* s : {&verify, &hash, &download, &after, &unpack, &write})
            std::printf("| %-44s | %9.1f | %.1f to %.1f |\n", s->name, s->median(), s->low(), s->high());
        std::printf("| %-44s | %9.0f | %.0f to %.0f (bytes) |\n", left.name, left.median(), left.low(), left.high());
        const double rest = unpack.median() + write.median();
        std::printf("| %-44s | %8.1f %% | |\n", "all hashed after / (unpack + write)", 100.0 * verify.median() / rest);
        std::printf("| %-44s | %8.1f %% | |\n", "hashed while it arrives / (unpack + write)",
                    100.0 * after.median() / rest);
        std::printf("| %-44s | %9.1f | |\n", "SHA-256, MB/s", signed_size / 1e3 / hash.median());
        return 0;
    } catch (...) {
        std::printf("%ls\n", describe_current_exception().c_str());
        return 1;
    }
}
