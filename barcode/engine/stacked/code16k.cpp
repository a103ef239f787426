// Code 16K: code sets, start mode, shifts, check characters and the rows.
#include <cstring>

#include "barcode/engine/engine_errors.h"
#include "barcode/engine/linear/bar_row.h"
#include "barcode/engine/linear/code128_tables.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/stacked/code16k_tables.h"
#include "barcode/engine/stacked/stacked_encoders.h"
#include "barcode/engine/stacked/stacked_rows.h"

namespace t = code16k_tables;

namespace {

enum Set { kNone = 0, kA = 1, kB = 2, kC = 3 };

constexpr int kMaxValues = t::kMaxRows * t::kCharsPerRow;

// Data bytes that write a shift character.
enum : unsigned char {
  kShiftByte2A = 134,   // set B: two characters in A
  kShiftByte2B = 135,   // set A: two characters in B; set C: two characters in B
  kShiftByte2C = 136,   // sets A and B: two digit pairs in C
  kShiftByte3B = 137,   // set C: three characters in B
  kShiftByte3C = 138,   // sets A and B: three digit pairs in C
  kPadByte = 133,
};

bool IsShiftByte(unsigned char c) { return c == kMarkShift || (c >= kShiftByte2A && c <= kShiftByte3C); }

class Encoder {
 public:
  Encoder(const unsigned char* data, int n) : d_(data), n_(n) {}

  // Fills values (mode character first, checks last); the count or an engine error.
  int Run(int codeSet, int* values) {
    values_ = values;
    count_ = 1;  // the mode character goes first, once the row count is known
    const int mode = StartMode(codeSet);
    if (mode < 0) return kErrEncoding;
    cur_ = mode == 1 ? kA : mode == 2 ? kB : kC;
    if (mode == 6 || mode == 7) {
      // The first one or two characters in set B without a shift character.
      shiftSet_ = kB;
      shiftLeft_ = mode - 5;
    }
    int p = 0;
    bool first = true;
    while (p < n_) {
      const unsigned char c = d_[p];
      if (IsShiftByte(c)) {
        if (shiftLeft_ > 0 || !ExplicitShift(c)) return kErrEncoding;
        ++p;
      } else if (shiftLeft_ > 0) {
        if (!PutCharacter(shiftSet_, &p)) return Failure();
        --shiftLeft_;
      } else {
        if (codeSet == kNone && !first) ChooseSet(p);
        if (shiftLeft_ > 0) {
          if (!PutCharacter(shiftSet_, &p)) return Failure();
          --shiftLeft_;
        } else if (!PutCharacter(cur_, &p)) {
          return Failure();
        }
      }
      first = false;
      if (overflow_) return kErrTooMuchData;
    }
    // Pads up to whole rows of five, at least two rows, the two checks included.
    int total = count_ + 2;
    if (total < 2 * t::kCharsPerRow) total = 2 * t::kCharsPerRow;
    total = (total + t::kCharsPerRow - 1) / t::kCharsPerRow * t::kCharsPerRow;
    if (total > kMaxValues) return kErrTooMuchData;
    while (count_ < total - 2) Put(t::kPad);
    const int rows = total / t::kCharsPerRow;
    values_[0] = 7 * (rows - 2) + (mode - 1);
    int c1 = 0, c2 = 0;
    for (int i = 0; i < count_; ++i) {
      c1 = (c1 + (i + 2) * values_[i]) % t::kModulus;
      c2 = (c2 + (i + 1) * values_[i]) % t::kModulus;
    }
    c2 = (c2 + (count_ + 1) * c1) % t::kModulus;
    Put(c1);
    Put(c2);
    return count_;
  }

 private:
  bool Digit(int i) const { return i < n_ && d_[i] >= '0' && d_[i] <= '9'; }
  int DigitRun(int i) const {
    int k = 0;
    while (Digit(i + k)) ++k;
    return k;
  }

  // A character that set B writes as one value (so that a shift into B may cover it).
  bool TakesB(int i) const {
    if (i >= n_) return false;
    const unsigned char c = d_[i];
    return (c >= 32 && c < 128) || (c >= kMarkFnc1 && c <= kPadByte);
  }

  int StartMode(int codeSet) const {
    switch (codeSet) {
      case kA: return 1;
      case kB: return 2;
      case kC: return n_ % 2 == 0 ? 3 : 6;
      default: break;
    }
    if (d_[0] == kMarkFnc1 && Digit(1)) return 3;
    const int lead = DigitRun(0);
    if (lead >= 5 && lead % 2 == 1) return 6;
    if (lead == 0 && TakesB(0)) {
      const int after1 = DigitRun(1);
      if (after1 >= 6 && after1 % 2 == 0) return 6;
      if (!Digit(1) && TakesB(1)) {
        const int after2 = DigitRun(2);
        if (after2 >= 6 && after2 % 2 == 0) return 7;
      }
    }
    const int general = GeneralSet(0, kNone);
    return general == kC ? 3 : general == kA ? 1 : 2;
  }

  // Set C for FNC1 or two digits in set C, or for eight digits; else the first control
  // character decides A, the first lower-case one B, and B when none does.
  int GeneralSet(int p, int cur) const {
    if (cur == kC && (d_[p] == kMarkFnc1 || DigitRun(p) >= 2)) return kC;
    if (DigitRun(p) >= 8) return kC;
    for (int i = p; i < n_; ++i) {
      if (d_[i] < 32) return kA;
      if (d_[i] >= 96 && d_[i] <= 127) return kB;
    }
    return kB;
  }

  void StartShift(int value, int set, int length) {
    Put(value);
    shiftSet_ = set;
    shiftLeft_ = length;
  }

  // The automatic choice for the character at p: a shift, a code-set change, or neither.
  void ChooseSet(int p) {
    if (cur_ == kA || cur_ == kB) {
      const int other = cur_ == kA ? kB : kA;
      int run = 0;
      for (int i = p; i < n_; ++i, ++run) {
        const unsigned char c = d_[i];
        const bool foreign = cur_ == kA ? (c >= 96 && c <= 127) : c < 32;
        if (!foreign) break;
      }
      if (run == 1) return StartShift(t::kShift1, other, 1);
      if (run == 2) return StartShift(t::kShift2, other, 2);
      const int digits = DigitRun(p);
      if (digits == 4) return StartShift(t::kShiftC2, kC, 2);
      if (digits == 6) return StartShift(t::kShiftC3, kC, 3);
    } else if (cur_ == kC && d_[p] != kMarkFnc1 && !Digit(p)) {
      int k = 0;
      while (k < 3 && p + k < n_ && !Digit(p + k)) ++k;
      const bool odd = DigitRun(p + k) % 2 == 1;
      int covered, value;
      if (k == 1) {
        covered = odd ? 2 : 1;
        value = odd ? t::kShiftC2 : t::kShift2;
      } else if (k == 2) {
        covered = odd ? 3 : 2;
        value = odd ? t::kShiftC3 : t::kShiftC2;
      } else {
        covered = 3;
        value = t::kShiftC3;
      }
      // Only characters that set B can write: a control character goes to set A instead.
      bool fits = true;
      for (int i = 0; i < covered; ++i) fits = fits && TakesB(p + i);
      if (fits) return StartShift(value, kB, covered);
    }
    const int set = GeneralSet(p, cur_);
    if (set != cur_) {
      Put(set == kA ? t::kCodeA : set == kB ? t::kCodeB : t::kCodeC);
      cur_ = set;
    }
  }

  // A shift byte of the data: its shift character, and the shift it starts. Rare: kept apart
  // from the per-character path so that a print does not fetch its code.
  __attribute__((noinline, cold)) bool ExplicitShift(unsigned char c) {
    const int other = cur_ == kA ? kB : kA;
    switch (c) {
      case kMarkShift:
        if (cur_ == kC) StartShift(t::kShift2, kB, 1);
        else StartShift(t::kShift1, other, 1);
        return true;
      case kShiftByte2A:
        if (cur_ != kB) return false;
        StartShift(t::kShift2, kA, 2);
        return true;
      case kShiftByte2B:
        if (cur_ == kA) StartShift(t::kShift2, kB, 2);
        else if (cur_ == kC) StartShift(t::kShiftC2, kB, 2);
        else return false;
        return true;
      case kShiftByte2C:
        if (cur_ == kC) return false;
        StartShift(t::kShiftC2, kC, 2);
        return true;
      case kShiftByte3B:
        if (cur_ != kC) return false;
        StartShift(t::kShiftC3, kB, 3);
        return true;
      case kShiftByte3C:
        if (cur_ == kC) return false;
        StartShift(t::kShiftC3, kC, 3);
        return true;
      default:
        return false;
    }
  }

  // Writes the character at *p in the set and moves past it (a digit pair in set C).
  bool PutCharacter(int set, int* p) {
    const unsigned char c = d_[*p];
    if (c == kMarkFnc1 || c == kPadByte) {
      Put(c == kMarkFnc1 ? t::kFnc1 : t::kPad);
      ++*p;
      return true;
    }
    if (set == kC) {
      if (!Digit(*p) || !Digit(*p + 1)) return false;
      Put((c - '0') * 10 + (d_[*p + 1] - '0'));
      *p += 2;
      return true;
    }
    int v = -1;
    if (c == kMarkFnc2) v = t::kFnc2;
    else if (c == kMarkFnc3) v = t::kFnc3;
    else if (c == kMarkFnc4) v = set == kA ? t::kCodeA : t::kCodeB;
    else if (set == kA && c < 96) v = c < 32 ? c + 64 : c - 32;
    else if (set == kB && c >= 32 && c < 128) v = c - 32;
    if (v < 0) return false;
    Put(v);
    ++*p;
    return true;
  }

  void Put(int v) {
    if (count_ >= kMaxValues) {
      overflow_ = true;
      return;
    }
    values_[count_++] = v;
  }

  int Failure() const { return overflow_ ? kErrTooMuchData : kErrEncoding; }

  const unsigned char* d_;
  int n_;
  int* values_ = nullptr;
  int count_ = 0;
  bool overflow_ = false;
  int cur_ = kNone;
  int shiftSet_ = kNone;
  int shiftLeft_ = 0;
};

// The symbol of the last line -1 call, read by the line calls that follow it.
int g_values[kMaxValues];
int g_rows = 0;

void EmitRow(int row) {
  EmitStackedRowLead();
  EmitModules(t::kStartPattern[row % 8], 7);
  EmitModules(1u, 1);
  for (int k = 0; k < t::kCharsPerRow; ++k) {
    const int v = g_values[row * t::kCharsPerRow + k];
    const uint32_t pattern = v == 106 ? t::kValue106 : (~code128_tables::kPattern[v] & 0x7FFu);
    EmitModules(pattern, 11);
  }
  const uint32_t startField = (static_cast<uint32_t>(t::kStartPattern[t::kStopGroup[row]]) << 1) | 1u;
  EmitModules(~startField & 0xFFu, 8);
}

}  // namespace

int Code16KSymbolValues(const char* data, int* values, int capacity) {
  if (!data || !*data) return kErrNoData;
  const size_t n = std::strlen(data);
  if (n > static_cast<size_t>(kCode16KMaxData)) return kErrTooMuchData;
  int work[kMaxValues];
  Encoder encoder(reinterpret_cast<const unsigned char*>(data), static_cast<int>(n));
  const int count = encoder.Run(Code128CodeSet, work);
  if (count < 0) return count;
  if (count > capacity) return kErrTooMuchData;
  std::memcpy(values, work, sizeof(int) * static_cast<size_t>(count));
  return count;
}

int EncodeCode16KLine(int line, const char* data, int* error) {
  auto fail = [&](int e) {
    *error = e;
    return e;
  };
  if (line < 0) {
    g_rows = 0;
    const int count = Code16KSymbolValues(data, g_values, kMaxValues);
    if (count < 0) return fail(count);
    g_rows = count / t::kCharsPerRow;
    return g_rows;
  }
  return EmitStackedLine(line, g_rows, EmitRow, error);
}
