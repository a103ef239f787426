// The 2 of 5 family: Industrial, Matrix, Interleaved (with ITF-14 bearers) and German PTT.
#include <cstring>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/linear/linear_internal.h"
#include "barcode/engine/linear/two_of_five_tables.h"

using linear_detail::AppendBounded;
using linear_detail::EmitRun;
using linear_detail::IsDigit;
using linear_detail::kWorkBufferSize;
using two_of_five_tables::kDigit;

namespace {

// Copies the digits of data into work and appends the mod-10 digit for option 1 or 2.
// Returns kEncodeOk, kEncodeRefused for a non-digit, kEncodeTooLong when work is full.
int PrepareDigits(const char* data, int checkOption, char* work, int& length) {
  length = 0;
  work[0] = '\0';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(data); *p; ++p) {
    if (!IsDigit(*p)) return kEncodeRefused;
    if (!AppendBounded(work, length, kWorkBufferSize, static_cast<char>(*p))) return kEncodeTooLong;
  }
  if (checkOption == 1 || checkOption == 2) {
    const char check = static_cast<char>('0' + Mod10CheckDigit(work));
    if (!AppendBounded(work, length, kWorkBufferSize, check)) return kEncodeTooLong;
    SymbolCheckChar = static_cast<uint8_t>(check);
  }
  return kEncodeOk;
}

int Finish() { return BarRowOverflow ? kEncodeTooLong : kEncodeOk; }

// Interleaved pairs of an even-length digit text, between start and stop.
int EmitInterleaved(const char* digits, int length, bool bearer) {
  if (bearer) {
    EmitRun(true, 5 * NarrowUnit);
    EmitRun(false, 10 * NarrowUnit);
  }
  EmitNarrowWidePattern(0x0, 4);  // start: narrow bar, space, bar, space
  for (int i = 0; i + 1 < length; i += 2) {
    const uint8_t bars = kDigit[digits[i] - '0'];
    const uint8_t spaces = kDigit[digits[i + 1] - '0'];
    uint32_t pattern = 0;
    for (int k = 4; k >= 0; --k) pattern = (pattern << 2) | (((bars >> k) & 1u) << 1) | ((spaces >> k) & 1u);
    EmitSplitPattern(pattern, 10);
  }
  EmitNarrowWidePattern(0x4, 3);  // stop: wide bar, narrow space, narrow bar
  if (bearer) {
    EmitRun(false, 10 * NarrowUnit);
    EmitRun(true, 5 * NarrowUnit);
  }
  return Finish();
}

}  // namespace

int Encode2of5Industrial(const char* data, int checkOption) {
  char work[kWorkBufferSize];
  int length = 0;
  if (int rc = PrepareDigits(data, checkOption, work, length)) return rc;
  EmitNarrowWidePattern(0x28, 6);  // start: wide bar, narrow space, wide bar, narrow space, narrow bar, narrow space
  for (int i = 0; i < length; ++i) {
    // Five bars by the pattern, each followed by a narrow space.
    const uint8_t p = kDigit[work[i] - '0'];
    uint32_t pattern = 0;
    for (int k = 4; k >= 0; --k) pattern = (pattern << 2) | (((p >> k) & 1u) << 1);
    EmitNarrowWidePattern(pattern, 10);
  }
  EmitNarrowWidePattern(0x11, 5);  // stop: wide bar, narrow space, narrow bar, narrow space, wide bar
  return Finish();
}

int Encode2of5Matrix(const char* data, int checkOption) {
  char work[kWorkBufferSize];
  int length = 0;
  if (int rc = PrepareDigits(data, checkOption, work, length)) return rc;
  // Start and stop: a bar twice the wide width, then narrow space, bar, space, bar, space.
  auto guard = [] {
    EmitRun(true, 2 * WideUnit);
    EmitRun(false, NarrowUnit);
    EmitRun(true, NarrowUnit);
    EmitRun(false, NarrowUnit);
    EmitRun(true, NarrowUnit);
    EmitRun(false, NarrowUnit);
  };
  guard();
  for (int i = 0; i < length; ++i) {
    EmitNarrowWidePattern(kDigit[work[i] - '0'], 5);
    EmitModules(0, 1);
  }
  guard();
  return Finish();
}

int EncodeInterleaved2of5(const char* data, int checkOption, int bearer) {
  char work[kWorkBufferSize + 1];
  int length = 0;
  // One byte of room in front for the leading zero.
  if (int rc = PrepareDigits(data, checkOption, work + 1, length)) return rc;
  const char* digits = work + 1;
  if (length % 2) {
    work[0] = '0';
    digits = work;
    ++length;
  }
  return EmitInterleaved(digits, length, bearer != 0);
}

int GermanPttCheckDigit(const char* digits) {
  if (!digits) return -1;
  const size_t n = std::strlen(digits);
  if (n != 11 && n != 13) return -1;
  int sum = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!IsDigit(static_cast<unsigned char>(digits[i]))) return -1;
    sum += (digits[i] - '0') * ((i % 2) ? 9 : 4);
  }
  return (10 - sum % 10) % 10;
}

int EncodeGermanPtt(const char* data) {
  // Leitcode (13 digits) and Identcode (11 digits), with the published check digit: weights
  // 4 and 9 alternately from the leftmost digit.
  const int check = GermanPttCheckDigit(data);
  const size_t n = std::strlen(data);
  if (check < 0) {
    for (size_t i = 0; i < n; ++i) {
      if (!IsDigit(static_cast<unsigned char>(data[i]))) return kEncodeRefused;
    }
    if (n < 11) return kEncodeRefusedTooShort;
    return n > 13 ? kEncodeRefusedOverLength : kEncodeRefusedLength;
  }
  char work[16];
  std::memcpy(work, data, n);
  work[n] = static_cast<char>('0' + check);
  work[n + 1] = '\0';
  SymbolCheckChar = static_cast<uint8_t>(work[n]);
  return EmitInterleaved(work, static_cast<int>(n + 1), false);
}
