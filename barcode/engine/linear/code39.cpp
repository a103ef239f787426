// Code 39, its Full ASCII form and HIBC.
#include "barcode/engine/linear/code39_tables.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/linear/linear_internal.h"

using linear_detail::AppendBounded;
using linear_detail::kWorkBufferSize;

namespace {

int Code39Value(unsigned char c) { return code39_tables::kValue.value[c]; }

}  // namespace

int EncodeCode39(const char* data, int checkOption) {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data);
  // Validate first so that a refused symbol writes nothing.
  int sum = 0;
  for (const unsigned char* p = d; *p; ++p) {
    const int v = Code39Value(*p);
    if (v < 0) return kEncodeRefused;
    sum += v;
  }
  EmitPatternWithGap(code39_tables::kStartStop, 9);
  for (const unsigned char* p = d; *p; ++p) {
    EmitPatternWithGap(code39_tables::kPattern[Code39Value(*p)], 9);
    if (BarRowOverflow) return kEncodeTooLong;
  }
  if (checkOption == 1 || checkOption == 2) {
    const int check = sum % 43;
    SymbolCheckChar = static_cast<uint8_t>(code39_tables::kCharacters[check]);
    EmitPatternWithGap(code39_tables::kPattern[check], 9);
  }
  EmitPatternWithGap(code39_tables::kStartStop, 9);
  return BarRowOverflow ? kEncodeTooLong : kEncodeOk;
}

int EncodeCode39Extended(const char* data, int checkOption) {
  // The rewritten text is bounded by the work buffer: long lower-case data would need twice
  // its length, and is refused as too long rather than written past the end.
  char work[kWorkBufferSize];
  int length = 0;
  work[0] = '\0';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(data); *p; ++p) {
    if (*p > 127) return kEncodeRefused;  // not in the Full ASCII table
    for (const char* s = code39_tables::kFullAscii[*p]; *s; ++s) {
      if (!AppendBounded(work, length, kWorkBufferSize, *s)) return kEncodeTooLong;
    }
  }
  return EncodeCode39(work, checkOption);
}

int EncodeHibc(const char* data, int checkOption) {
  char work[kWorkBufferSize];
  int length = 0;
  work[0] = '\0';
  AppendBounded(work, length, kWorkBufferSize, '+');
  for (const char* p = data; *p; ++p) {
    if (!AppendBounded(work, length, kWorkBufferSize, *p)) return kEncodeTooLong;
  }
  return EncodeCode39(work, checkOption);
}
