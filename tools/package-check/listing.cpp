/*
 * Walks the package's central directory to total, per compression method number, the entries and
 * their packed and decoded sizes, and turns method numbers into the reader's names for the report.
 * list_methods first finds the end record by scanning backwards from the end of the data, then
 * takes the entry count, directory size and directory offset from it and steps through the
 * directory records one after another. Any mismatch along the way yields an empty map rather than
 * an error.
 */
#include "tools/package-check/listing.h"

#include "installer/package/compression_methods.h"

namespace {

// Little-endian: the byte at `at` is the low byte. The caller must keep at + 1 inside the string;
// get32 likewise needs four bytes.
std::uint32_t get16(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

std::uint32_t get32(const std::string& s, std::size_t at) { return get16(s, at) | get16(s, at + 2) << 16; }

}  // namespace

std::map<int, MethodTotals> list_methods(const std::string& package) {
    std::map<int, MethodTotals> totals;
    if (package.size() < 22) return totals;
    // end starts one past the last place a 22-byte end record fits, since the loop decrements
    // before testing; e.g. for 100 bytes the first candidate is 78.
    std::size_t end = package.size() - 22 + 1;
    std::size_t record = std::string::npos;
    // The search goes back at most 22 + 0xFFFF bytes, the record plus the longest comment its
    // 16-bit length field allows.
    while (end-- > 0 && package.size() - end <= 22 + 0xFFFF) {
        // A signature match counts only if the comment length at +20 keeps the record inside the
        // package, so signature bytes inside a comment are not taken.
        if (get32(package, end) == 0x06054B50 && end + 22 + get16(package, end + 20) <= package.size()) {
            record = end;
            break;
        }
    }
    if (record == std::string::npos) return totals;
    const std::uint32_t count = get16(package, record + 10);
    const std::uint64_t size = get32(package, record + 12);
    const std::uint64_t offset = get32(package, record + 16);
    // The directory must end at or before the end record.
    if (offset + size > record) return totals;
    // The start is taken as the record minus the directory size, not the stored offset, so data
    // prepended to the archive still lines up.
    std::size_t at = static_cast<std::size_t>(record - size);  // counts any bytes in front
    for (std::uint32_t i = 0; i < count; ++i) {
        // A record that runs into the end record or lacks the directory signature drops everything
        // gathered so far.
        if (at + 46 > record || get32(package, at) != 0x02014B50) return {};
        MethodTotals& t = totals[static_cast<int>(get16(package, at + 10))];
        ++t.entries;
        t.packed += get32(package, at + 20);
        t.decoded += get32(package, at + 24);
        // Each record is 46 fixed bytes followed by a name, an extra field and a comment, whose
        // lengths sit at +28, +30 and +32.
        at += 46 + get16(package, at + 28) + get16(package, at + 30) + get16(package, at + 32);
    }
    return totals;
}

std::wstring method_name(int method) {
    const CompressionMethod* row =
        method >= 0 && method <= 0xFFFF ? compression_method(static_cast<std::uint16_t>(method)) : nullptr;
    if (!row) return L"method " + std::to_wstring(method);
    const std::string name = row->name;
    return std::wstring(name.begin(), name.end());
}
