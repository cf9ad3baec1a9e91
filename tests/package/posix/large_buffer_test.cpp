// The huge-page hint and the populating call change no byte, whatever the buffer's size
// and alignment. Linux only: the Windows side has no such hint.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "installer/package/large_buffer.h"
#include "tests/package/byte_pattern.h"

using test_support::byte_pattern;

TEST(LargeBuffer, HintsChangeNoByte) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(20) << 20}) {
        std::string buffer = byte_pattern(size + 3);
        const std::string expected = buffer;
        // Off page boundaries on purpose: only whole pages inside may be touched.
        prepare_large_buffer(&buffer[1], size);
        populate_large_buffer(&buffer[1], size);
        EXPECT_TRUE(buffer == expected) << size;
    }
}
