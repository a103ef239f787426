// USPS POSTNET digit patterns: five bars per digit, two of them full (a set bit, bit 4 first).
#pragma once

#include <cstdint>

namespace postnet_tables {

inline constexpr uint8_t kDigit[10] = {0x18, 0x03, 0x05, 0x06, 0x09, 0x0A, 0x0C, 0x11, 0x12, 0x14};

}  // namespace postnet_tables
