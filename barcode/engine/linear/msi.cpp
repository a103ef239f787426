// MSI Plessey: four bits per digit, most significant first; a 0 bit is a narrow bar and a
// wide space, a 1 bit a wide bar and a narrow space.
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/linear/linear_internal.h"

using linear_detail::AppendBounded;
using linear_detail::IsDigit;
using linear_detail::kWorkBufferSize;

namespace {

// Odd positions from the right form a number that is doubled; the digits of the double plus
// the other digits give the sum. Doubling digit by digit gives the same digit sum.
int MsiMod10(const char* digits, int length) {
  int sum = 0;
  for (int i = length - 1, fromRight = 0; i >= 0; --i, ++fromRight) {
    const int d = digits[i] - '0';
    if (fromRight % 2 == 0) {
      const int twice = 2 * d;
      sum += twice >= 10 ? twice - 9 : twice;
    } else {
      sum += d;
    }
  }
  return (10 - sum % 10) % 10;
}

// Weights 2..7 repeating from the rightmost digit.
int MsiMod11(const char* digits, int length) {
  int sum = 0;
  for (int i = length - 1, w = 2; i >= 0; --i) {
    sum += (digits[i] - '0') * w;
    w = (w == 7) ? 2 : w + 1;
  }
  return (11 - sum % 11) % 11;
}

void EmitMsiDigit(char digit) {
  const int v = digit - '0';
  uint32_t pattern = 0;
  for (int b = 3; b >= 0; --b) pattern = (pattern << 2) | (((v >> b) & 1) ? 0x2u : 0x1u);
  EmitNarrowWidePattern(pattern, 8);
}

}  // namespace

int EncodeMsi(const char* data, int checkOption) {
  char work[kWorkBufferSize];
  int length = 0;
  work[0] = '\0';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(data); *p; ++p) {
    if (!IsDigit(*p)) return kEncodeRefused;
    if (!AppendBounded(work, length, kWorkBufferSize, static_cast<char>(*p))) return kEncodeTooLong;
  }
  const int dataLength = length;
  if (checkOption == 2) {
    const int c11 = MsiMod11(work, dataLength);
    if (c11 < 10) {
      if (!AppendBounded(work, length, kWorkBufferSize, static_cast<char>('0' + c11))) return kEncodeTooLong;
      SymbolCheckChar = static_cast<uint8_t>('0' + c11);
    }
    if (!AppendBounded(work, length, kWorkBufferSize, static_cast<char>('0' + MsiMod10(work, length))))
      return kEncodeTooLong;
  } else {
    const char first = static_cast<char>('0' + MsiMod10(work, dataLength));
    if (!AppendBounded(work, length, kWorkBufferSize, first)) return kEncodeTooLong;
    SymbolCheckChar = static_cast<uint8_t>(first);
    if (checkOption == 1 &&
        !AppendBounded(work, length, kWorkBufferSize, static_cast<char>('0' + MsiMod10(work, length))))
      return kEncodeTooLong;
  }
  EmitNarrowWidePattern(0x2, 2);  // start: wide bar, narrow space
  for (int i = 0; i < length; ++i) EmitMsiDigit(work[i]);
  EmitNarrowWidePattern(0x2, 3);  // stop: narrow bar, wide space, narrow bar
  return BarRowOverflow ? kEncodeTooLong : kEncodeOk;
}
