// 2 of 5 digit patterns of ISO/IEC 16390: five elements per digit, a set bit a wide element
// (bit 4 first).
#pragma once

#include <cstdint>

namespace two_of_five_tables {

inline constexpr uint8_t kDigit[10] = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};

}  // namespace two_of_five_tables
