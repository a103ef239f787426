// Codabar patterns of AIM USS-Codabar: seven elements, bar first, a set bit a wide element
// (bit 6 first), in the order of the character values 0..19.
#pragma once

#include <cstdint>

namespace codabar_tables {

inline constexpr char kCharacters[] = "0123456789-$:/.+ABCD";
inline constexpr uint8_t kPattern[20] = {
    0x03, 0x06, 0x09, 0x60, 0x12, 0x42, 0x21, 0x24, 0x30, 0x48,  // 0-9
    0x0C, 0x18, 0x45, 0x51, 0x54, 0x15,                          // - $ : / . +
    0x1A, 0x29, 0x0B, 0x0E,                                      // A B C D
};

}  // namespace codabar_tables
