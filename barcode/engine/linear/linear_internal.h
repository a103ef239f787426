// Small helpers shared by the linear encoders (not part of the engine interface).
#pragma once

#include <cstdint>

#include "barcode/engine/linear/bar_row.h"

namespace linear_detail {

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline unsigned char ToUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// One run of `units` modules, a bar or a space, written 16 at a time.
inline void EmitRun(bool bar, int units) {
  while (units > 0) {
    const int n = units > 16 ? 16 : units;
    EmitModules(bar ? (1u << n) - 1u : 0u, n);
    units -= n;
  }
}

// Modules from a width string such as "2331112" (bar first), one unit per module.
inline void EmitWidths(const char* widths) {
  bool bar = true;
  for (const char* p = widths; *p; ++p, bar = !bar) EmitRun(bar, *p - '0');
}

// Bounded append to a work text of `capacity` bytes; false when it would not fit.
inline bool AppendBounded(char* text, int& length, int capacity, char c) {
  if (length + 1 >= capacity) return false;
  text[length++] = c;
  text[length] = '\0';
  return true;
}

// The encoders' work buffer: room for 199 characters and a terminator.
inline constexpr int kWorkBufferSize = 200;

}  // namespace linear_detail
