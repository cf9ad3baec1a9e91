#pragma once
// A buffer whose bytes differ from their neighbours, so that a page zeroed or moved shows.
#include <cstddef>
#include <string>

namespace test_support {

inline std::string byte_pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t k = 0; k < size; ++k) s[k] = static_cast<char>(k * 131 + 7);
    return s;
}

}  // namespace test_support
