// Code 93 and its full-ASCII form, with the check characters C and K.
#include <cstring>

#include "barcode/engine/linear/code93_tables.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/linear/linear_internal.h"

using linear_detail::AppendBounded;
using linear_detail::kWorkBufferSize;
using linear_detail::ToUpper;

namespace {

int Code93Value(unsigned char c) {
  switch (c) {
    case kCode93ShiftDollar: return 43;
    case kCode93ShiftPercent: return 44;
    case kCode93ShiftSlash: return 45;
    case kCode93ShiftPlus: return 46;
    default: break;
  }
  c = ToUpper(c);
  if (c == 0 || c > 127) return -1;
  const char* hit = std::strchr(code93_tables::kCharacters, c);
  return hit ? static_cast<int>(hit - code93_tables::kCharacters) : -1;
}

constexpr int kFirstShiftValue = 43;
constexpr int kShiftSlashValue = 45;

// A shift character stands for one character together with the letter after it: ($), (%) and
// (+) take A-Z, (/) A-O and Z. With any other partner, or none, no reader decodes the symbol.
bool ShiftPartnerValid(int shift, int next) {
  const int letter = next - 10;  // values 10..35 are A..Z
  if (letter < 0 || letter > 25) return false;
  return shift != kShiftSlashValue || letter <= 'O' - 'A' || letter == 'Z' - 'A';
}

uint8_t Code93CharByte(int value) {
  static constexpr uint8_t kShiftBytes[4] = {kCode93ShiftDollar, kCode93ShiftPercent,
                                             kCode93ShiftSlash, kCode93ShiftPlus};
  return value < 43 ? static_cast<uint8_t>(code93_tables::kCharacters[value]) : kShiftBytes[value - 43];
}

}  // namespace

int EncodeCode93(const char* data, int checkOption) {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data);
  int values[kWorkBufferSize];
  int n = 0;
  for (; d[n]; ++n) {
    if (n >= kWorkBufferSize) return kEncodeTooLong;
    values[n] = Code93Value(d[n]);
    if (values[n] < 0) return kEncodeRefused;
  }
  for (int i = 0; i < n; ++i) {
    if (values[i] >= kFirstShiftValue && (i + 1 == n || !ShiftPartnerValid(values[i], values[i + 1])))
      return kEncodeRefused;
  }
  EmitModules(code93_tables::kStart, 9);
  for (int i = 0; i < n; ++i) EmitModules(code93_tables::kPattern[values[i]], 9);
  // C and K belong to every Code 93 symbol (its decoders require them); the check option only
  // decides whether the human-readable text may show C.
  int c = 0;
  int k = 0;
  for (int i = n - 1, pos = 1; i >= 0; --i, ++pos) {
    c += values[i] * ((pos - 1) % 20 + 1);
    k += values[i] * (pos % 15 + 1);
  }
  c %= 47;
  k = (k + c) % 47;
  if (checkOption == 1 || checkOption == 2) SymbolCheckChar = Code93CharByte(c);
  EmitModules(code93_tables::kPattern[c], 9);
  EmitModules(code93_tables::kPattern[k], 9);
  EmitModules(code93_tables::kStart, 9);
  EmitModules(1, 1);  // termination bar
  return BarRowOverflow ? kEncodeTooLong : kEncodeOk;
}

int EncodeCode93Extended(const char* data, int checkOption) {
  // Bounded like the Code 39 form: a rewrite that would not fit the work buffer is too long.
  char work[kWorkBufferSize];
  int length = 0;
  work[0] = '\0';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(data); *p; ++p) {
    if (*p > 127) {
      // Passed on: a shift byte with its letter stays valid, Code 93 refuses every other one.
      if (!AppendBounded(work, length, kWorkBufferSize, static_cast<char>(*p))) return kEncodeTooLong;
      continue;
    }
    for (const char* s = code93_tables::kFullAscii[*p]; *s; ++s) {
      if (!AppendBounded(work, length, kWorkBufferSize, *s)) return kEncodeTooLong;
    }
  }
  return EncodeCode93(work, checkOption);
}
