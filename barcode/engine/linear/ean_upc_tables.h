// EAN/UPC number sets and parity patterns of ISO/IEC 15420 (7 modules per digit, bit 6 first).
#pragma once

#include <cstdint>

namespace ean_tables {

// Number set A (odd parity, left half).
inline constexpr uint8_t kSetA[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// Number set B (even parity, left half).
inline constexpr uint8_t kSetB[10] = {0x27, 0x33, 0x1B, 0x21, 0x1D, 0x39, 0x05, 0x11, 0x09, 0x17};
// Number set C (right half).
inline constexpr uint8_t kSetC[10] = {0x72, 0x66, 0x6C, 0x42, 0x5C, 0x4E, 0x50, 0x44, 0x48, 0x74};

// EAN-13: sets of digits 2..7 by the leading digit; bit i (least significant first) = set B
// for the (i+1)-th of the six digits.
inline constexpr uint8_t kEan13Parity[10] = {0x00, 0x34, 0x2C, 0x1C, 0x32, 0x26, 0x0E, 0x2A, 0x1A, 0x16};
// UPC-E, number system 0: sets of the six digits by the check digit (bit i = set B for digit i+1).
inline constexpr uint8_t kUpcEParity[10] = {0x07, 0x0B, 0x13, 0x23, 0x0D, 0x19, 0x31, 0x15, 0x25, 0x29};
// Five-digit add-on: sets by the add-on check value (bit i = set B for digit i+1).
inline constexpr uint8_t kAddOn5Parity[10] = {0x03, 0x05, 0x09, 0x11, 0x06, 0x0C, 0x18, 0x0A, 0x12, 0x14};

}  // namespace ean_tables
