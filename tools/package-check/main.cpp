// package-check [--threads N] [--extract DIR] [--key FILE]... [--unsigned] PACKAGE|URL
// Checks the publisher's signature as the installer does (against the compiled-in keys,
// or the keys of the --key files), then reads and decodes every entry exactly as the
// installer does (and with --extract writes them below DIR). On failure the last line is
// the installer's outcome text; exit 1.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/fstream.hpp>

#include "installer/base/config/package_keys.h"
#include "installer/base/config/product.h"
#include "installer/base/errors.h"
#include "installer/net/download.h"
#include "installer/package/large_buffer.h"
#include "installer/package/signature_block.h"
#include "installer/package/trusted_keys.h"
#include "installer/package/unpack.h"
#include "tools/package-check/console.h"
#include "tools/package-check/listing.h"

namespace {

// Filled by parse; threads and target are handed unchanged to unpack_package and write_files.
struct Options {
    unsigned threads = 0;
    bool extract = false;
    std::wstring target;
    std::wstring package;
    std::vector<std::wstring> key_files;  // none: the compiled-in keys
    bool unsigned_package = false;        // read without checking a signature
};

const wchar_t* const kUsage =
    L"usage: package-check [--threads N] [--extract DIR] [--key FILE]... [--unsigned] PACKAGE|URL";

// Every flag that takes a value consumes the next argument; such a flag with no argument after it
// falls through to the last branch and fails. A second package argument, or any unknown argument
// starting with '-', also fails, and so does a command line with no package. Repeated --extract
// keeps only the last DIR.
bool parse(const std::vector<std::wstring>& args, Options& options) {
    bool have_package = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--threads" && i + 1 < args.size()) {
            const std::wstring& value = args[++i];
            // At most four digits, so stoul can neither throw nor overflow; the largest accepted
            // value is 9999.
            if (value.empty() || value.size() > 4 || value.find_first_not_of(L"0123456789") != std::wstring::npos)
                return false;
            options.threads = static_cast<unsigned>(std::stoul(value));
        } else if (args[i] == L"--extract" && i + 1 < args.size()) {
            options.extract = true;
            options.target = args[++i];
        } else if (args[i] == L"--key" && i + 1 < args.size()) {
            options.key_files.push_back(args[++i]);
        } else if (args[i] == L"--unsigned") {
            options.unsigned_package = true;
        } else if (!have_package && !args[i].empty() && args[i][0] != L'-') {
            options.package = args[i];
            have_package = true;
        } else {
            return false;
        }
    }
    return have_package;
}

// 8 << 20 is 8 MiB.
constexpr std::size_t kPopulateFrom = std::size_t(8) << 20;  // smaller buffers fault cheaply

std::string read_package_file(const std::wstring& name) {
    boost::filesystem::ifstream in(console::to_path(name), std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read the package file");
    // One read into a buffer of the file's size: growing a string byte by byte copies a
    // large package several times over fresh pages.
    const std::streamoff size = in.tellg();
    // An empty file, or a stream that cannot report its size or seek back, takes the fallback read
    // below.
    if (size > 0 && in.seekg(0)) {
        std::string package;
        package.reserve(static_cast<std::size_t>(size));
        // Done over the whole reserved capacity and before resize, so the step covers every byte
        // the read will fill.
        prepare_large_buffer(&package[0], package.capacity());
        // Both cores share making the fresh pages, which costs more than the read.
        if (package.capacity() >= kPopulateFrom) populate_in_parallel(&package[0], package.capacity());
        package.resize(static_cast<std::size_t>(size));
        // A short read throws rather than returning a partly filled buffer.
        if (!in.read(&package[0], size)) throw std::runtime_error("cannot read the package file");
        return package;
    }
    // Clears the failure state the size query or seek left behind, so the fallback read can
    // proceed from the start.
    in.clear();
    in.seekg(0);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The keys to check the signature with, and where they came from for the report.
struct Keys {
    std::vector<package_signature::PublicKey> keys;
    std::vector<std::wstring> sources;
};

// sources is kept parallel to keys, one entry per key, so the index verification returns names
// both. Any key file that cannot be read or parsed throws; check calls this before it touches the
// package.
Keys keys_of(const Options& options) {
    Keys out;
    if (options.key_files.empty()) {
        out.keys = trusted_package_keys();
        out.sources.assign(out.keys.size(), L"compiled in");
        return out;
    }
    for (const std::wstring& name : options.key_files) {
        // Not the installer's texts: a wrong argument of this tool, before any package is read.
        boost::filesystem::ifstream in(console::to_path(name), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the key file");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        package_signature::PublicKey key;
        if (!package_signature::parse_public_key(text, key))
            throw std::runtime_error("the key file holds no P-256 public key (PEM or 130 hex digits)");
        out.keys.push_back(key);
        out.sources.push_back(L"key file " + name);
    }
    return out;
}

// Widens byte by byte, which suits ASCII text such as hex digits.
std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Verify first, then read: a package that does not verify ends the check with the
// installer's text, as it ends the install before anything is decoded.
void check_signature(const Options& options, const Keys& keys, const std::string& package) {
    // --unsigned always skips the check; a build made for unsigned packages skips it only when no
    // --key file was given, so passing a key forces verification.
    if (options.unsigned_package || (UNSIGNED_PACKAGES && options.key_files.empty())) {
        console::line(L"signature not checked (" +
                      std::wstring(options.unsigned_package ? L"--unsigned" : L"a VELKARION_UNSIGNED_PACKAGES build") +
                      L")");
        return;
    }
    // Returns the index of the key that verified, used for both keys and sources.
    const std::size_t index = package_signature::verify_or_throw(package, keys.keys);
    package_signature::KeyId id;
    boost::system::error_code code;
    throw_if_failed(package_signature::key_id_of(keys.keys[index], id, code), code);
    console::line(L"signature verified: ECDSA P-256 with SHA-256, key " + widen(package_signature::to_hex(id.data(), id.size())) +
                  L" (" + keys.sources[index] + L")");
}

// Folds only ASCII A–Z, and strings of unequal length never match; e.g. "Launcher.EXE" equals
// "launcher.exe".
bool same_path(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y) return false;
    }
    return true;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Pads with spaces and never truncates, so text at or beyond the width runs straight into the next
// column.
std::wstring column(std::wstring text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), L' ');
    return text;
}

// One decimal place, e.g. 12.345 gives "12.3".
std::wstring fixed(double value) {
    std::wostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    out << value;
    return out.str();
}

// When the directory cannot be walked only the header line is printed.
void report_methods(const std::string& package) {
    console::line(column(L"method", 10) + column(L"entries", 9) + column(L"packed", 14) + L"decoded");
    for (const auto& item : list_methods(package)) {
        console::line(column(method_name(item.first), 10) + column(std::to_wstring(item.second.entries), 9) +
                      column(std::to_wstring(item.second.packed), 14) + std::to_wstring(item.second.decoded));
    }
}

int check(const Options& options) {
    const Keys keys = keys_of(options);
    std::string package;
    // Any argument containing "://" is taken as a URL to download rather than a file path.
    if (options.package.find(L"://") != std::wstring::npos) {
        console::line(L"download  " + options.package);
        int last = -1;
        package = download_package_from(options.package, [&last](int value) {
            // The PROGRESS_ASK_ONLY value is answered without printing, and a value equal to the
            // previous one is not printed again.
            if (value == PROGRESS_ASK_ONLY) return true;
            if (value != last) console::line(L"progress  " + std::to_wstring(value));
            last = value;
            return true;
        });
    } else {
        package = read_package_file(options.package);
    }
    console::line(L"package   " + options.package + L" (" + std::to_wstring(package.size()) + L" bytes)");
    // Verification comes before unpacking and throws on failure, so a package that fails never
    // reaches the decoder.
    check_signature(options, keys, package);

    const auto quiet = [](int) { return true; };
    const auto read_start = std::chrono::steady_clock::now();
    // Fills unpacked_files, which the totals below are read from.
    unpack_package(package, quiet, options.threads);
    const double read_ms = milliseconds_since(read_start);

    std::uint64_t decoded = 0;
    int folders = 0;
    bool launcher = false;
    for (const FileData& file : unpacked_files) {
        decoded += file.data.size();
        // Entries whose path ends in a backslash are counted as folders.
        if (!file.path.empty() && file.path.back() == L'\\') ++folders;
        if (same_path(file.path, LAUNCHER_PATH)) launcher = true;
    }
    report_methods(package);
    console::line(L"entries   " + std::to_wstring(unpacked_files.size()) + L" (" + std::to_wstring(folders) +
                  L" folders)");
    console::line(L"decoded   " + std::to_wstring(decoded) + L" bytes in " + fixed(read_ms) + L" ms");
    if (options.extract) {
        const auto write_start = std::chrono::steady_clock::now();
        write_files(options.target, quiet, options.threads);
        console::line(L"written   below " + options.target + L" in " + fixed(milliseconds_since(write_start)) +
                      L" ms");
    }
    // A missing launcher is reported but still exits 0.
    console::line(L"launcher  " + LAUNCHER_PATH + (launcher ? L" present" : L" MISSING"));
    return 0;
}

}  // namespace

// Exit codes: 2 for bad arguments, 1 when anything throws, with the exception's description as the
// last line, and otherwise what check returns.
int main(int argc, char** argv) {
    console::start();
    Options options;
    if (!parse(console::arguments(argc, argv), options)) {
        console::line(kUsage);
        return 2;
    }
    try {
        return check(options);
    } catch (...) {
        console::line(describe_current_exception());
        return 1;
    }
}
