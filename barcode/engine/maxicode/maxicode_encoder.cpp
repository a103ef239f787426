// MaxiCode modes 2 and 3 with standard error correction.
#include "barcode/engine/maxicode/maxicode_encoder.h"

#include <cstring>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/maxicode/maxicode_tables.h"
#include "barcode/engine/reed_solomon.h"

namespace maxi {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A field of exactly `n` decimal digits.
bool Digits(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (!IsDigit(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

// Leading-number value of a field: blanks, an optional sign, digits up to the first other
// character (0 when none), read within the field only. One copy for its four calls, not one
// unrolled at each: code a print runs once is fetched from memory line by line.
__attribute__((noinline)) int FieldNumber(const char* p, int n) {
  int i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
  int v = 0;
  while (i < n && IsDigit(static_cast<unsigned char>(p[i]))) v = v * 10 + (p[i++] - '0');
  return negative ? -v : v;
}

// A mode 3 postal code character: one of code set A whose value is its low six bits (upper-case
// letters, digits, blank and the punctuation of set A).
bool InternationalPostalChar(unsigned char c) {
  const uint8_t v = kCodeSets[kSetA][c];
  return v < kRefBase && v == (c & 63);
}

bool InSet(int set, unsigned char c) { return c != 0 && kCodeSets[set][c] < kRefBase; }

// The set a character missing from `set` refers to.
int ReferredSet(int set, unsigned char c) {
  const uint8_t e = kCodeSets[set][c];
  return e >= kRefBase && e != kNoSet ? e - kRefBase : -1;
}

// Country and class fill ten bits each: a signed field would wrap to another value.
bool ThreeDigitValues(const Primary& p) {
  return p.country >= 0 && p.country <= 999 && p.serviceClass >= 0 && p.serviceClass <= 999;
}

bool StartsNineDigits(const unsigned char* s) {
  for (int i = 0; i < 9; ++i)
    if (!IsDigit(s[i])) return false;
  return true;
}

}  // namespace

bool ParseMaxiPrimary(const char* text, Primary* primary, int* refusal) {
  int ignored = 0;
  if (!refusal) refusal = &ignored;
  *refusal = kErrEncoding;
  if (!text) return false;
  const size_t length = std::strlen(text);
  const bool international = length >= 15 && text[6] == ' ' && text[10] == ' ' && text[14] == ' ';
  const bool us = length >= 19 && text[5] == ' ' && text[10] == ' ' && text[14] == ' ' &&
                  text[18] == ' ';
  if (!international && !us) return false;
  Primary p;
  if (international) {
    p.mode = 3;
    for (int i = 0; i < 6; ++i) {
      if (!InternationalPostalChar(static_cast<unsigned char>(text[i]))) return false;
      p.postal[i] = text[i];
    }
    p.country = FieldNumber(text + 7, 3);
    p.serviceClass = FieldNumber(text + 11, 3);
    if (p.country == 840 || !ThreeDigitValues(p)) return false;
    p.secondary = text + 15;
  } else {
    p.mode = 2;
    // Five digits and four more (0000 for a code without its extension).
    if (!Digits(text, 5) || !Digits(text + 6, 4)) {
      *refusal = kErrMaxiPostalCode;
      return false;
    }
    p.postalLength = 9;
    std::memcpy(p.postal, text, 5);
    std::memcpy(p.postal + 5, text + 6, 4);
    for (int i = 0; i < p.postalLength; ++i) p.postalValue = p.postalValue * 10 + (p.postal[i] - '0');
    p.country = FieldNumber(text + 11, 3);
    p.serviceClass = FieldNumber(text + 15, 3);
    if (p.country != 840 || !ThreeDigitValues(p)) return false;
    p.secondary = text + 19;
  }
  *primary = p;
  return true;
}

int CompactMaxiText(const char* text, int* out, int capacity) {
  const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
  int n = 0;
  bool full = false;
  auto put = [&](int v) {
    if (n < capacity) out[n++] = v;
    else full = true;
  };
  int set = kSetA;
  size_t i = 0;
  while (s[i] && n <= kSecondaryData && !full) {
    const unsigned char c = s[i];
    if (StartsNineDigits(s + i)) {
      int v = 0;
      for (int k = 0; k < 9; ++k) v = v * 10 + (s[i + k] - '0');
      put(kNumericShift);
      for (int shift = 24; shift >= 0; shift -= 6) put((v >> shift) & 63);
      i += 9;
      continue;
    }
    if (InSet(set, c)) {
      put(kCodeSets[set][c]);
      ++i;
      continue;
    }
    const int target = ReferredSet(set, c);
    if (target < 0) {  // no set holds it
      ++i;
      continue;
    }
    if (set == kSetA && target == kSetB) {
      const unsigned char next = s[i + 1];
      if (next && !InSet(kSetA, next) && InSet(kSetB, next)) {
        put(kLatchB);
        put(kCodeSets[kSetB][c]);
        put(kCodeSets[kSetB][next]);
        set = kSetB;
        i += 2;
      } else {
        put(kShiftB);
        put(kCodeSets[kSetB][c]);
        ++i;
      }
    } else if (set == kSetB && target == kSetA) {
      int run = 1;
      while (run < 4 && s[i + run] && ReferredSet(kSetB, s[i + run]) == kSetA &&
             !StartsNineDigits(s + i + run))
        ++run;
      if (run == 4) {
        put(kLatchA);
        set = kSetA;
      } else {
        put(run == 1 ? kShiftA : (run == 2 ? kTwoShiftA : kThreeShiftA));
      }
      for (int k = 0; k < run; ++k) put(kCodeSets[kSetA][s[i + k]]);
      i += static_cast<size_t>(run);
    } else if (target == kSetC || target == kSetD || target == kSetE) {
      const int shift = kShiftC + (target - kSetC);
      int run = 1;
      while (run < 4 && InSet(target, s[i + run])) ++run;
      if (run == 4) {
        put(shift);
        put(shift);
        for (int k = 0; k < 4; ++k) put(kCodeSets[target][s[i + k]]);
        set = target;
      } else {
        for (int k = 0; k < run; ++k) {
          put(shift);
          put(kCodeSets[target][s[i + k]]);
        }
      }
      i += static_cast<size_t>(run);
    } else {
      // From set C, D or E back to set A or B; the character is taken there.
      put(target == kSetA ? kLatchAFromCde : kLatchB);
      set = target;
    }
  }
  // Text left over: it did not fit, whatever the count says.
  if (s[i] && n <= kSecondaryData) n = kSecondaryData + 1;
  return n;
}

void BuildMaxiPrimaryCodewords(const Primary& p, int* cw) {
  const int c = p.country, s = p.serviceClass;
  if (p.mode == 2) {
    const int64_t v = p.postalValue;
    const int n = p.postalLength;
    cw[0] = static_cast<int>(((v & 3) << 4) | 2);
    cw[1] = static_cast<int>((v >> 2) & 63);
    cw[2] = static_cast<int>((v >> 8) & 63);
    cw[3] = static_cast<int>((v >> 14) & 63);
    cw[4] = static_cast<int>((v >> 20) & 63);
    cw[5] = static_cast<int>(((v >> 26) & 15) | ((n & 3) << 4));
    cw[6] = ((n >> 2) & 15) | ((c & 3) << 4);
  } else {
    int pc[6];
    for (int k = 0; k < 6; ++k) pc[k] = static_cast<unsigned char>(p.postal[k]) & 63;
    cw[0] = ((pc[5] & 3) << 4) | 3;
    for (int k = 5; k >= 1; --k) cw[6 - k] = ((pc[k - 1] & 3) << 4) | ((pc[k] >> 2) & 15);
    cw[6] = ((pc[0] >> 2) & 15) | ((c & 3) << 4);
  }
  cw[7] = (c >> 2) & 63;
  cw[8] = ((c >> 8) & 3) | ((s & 15) << 2);
  cw[9] = (s >> 4) & 63;
}

int BuildMaxiCodewords(const Primary& primary, int* cw) {
  BuildMaxiPrimaryCodewords(primary, cw);
  const GaloisField& field = MaxiCodeField();
  ReedSolomonEncode(field, 1, cw, kPrimaryData, cw + kPrimaryData, kPrimaryCheck);

  int compacted[kCompactCapacity];
  const int count = CompactMaxiText(primary.secondary, compacted, kCompactCapacity);
  if (count > kSecondaryData) return kSecondaryData - count;
  int* secondary = cw + kPrimaryData + kPrimaryCheck;
  for (int k = 0; k < count; ++k) secondary[k] = compacted[k];
  for (int k = count; k < kSecondaryData; ++k) secondary[k] = k == count ? 63 : kPad;

  // Two interleaved halves, each with its own check words.
  constexpr int kHalf = kSecondaryData / 2, kHalfCheck = kSecondaryCheck / 2;
  for (int half = 0; half < 2; ++half) {
    int data[kHalf], check[kHalfCheck];
    for (int k = 0; k < kHalf; ++k) data[k] = secondary[2 * k + half];
    ReedSolomonEncode(field, 1, data, kHalf, check, kHalfCheck);
    for (int k = 0; k < kHalfCheck; ++k) secondary[kSecondaryData + 2 * k + half] = check[k];
  }
  return kSecondaryData - count;
}

namespace {

constexpr int CellsWithoutModule() {
  int n = 0;
  for (const uint16_t bit : kModuleSequence) n += bit == 0;
  return n;
}

// The module sequence turned round: the cell of each message bit, and the few cells that hold no
// module (the finder's and the short rows' ends), which is all a blank grid needs.
struct BitCells {
  uint16_t cell[kBitCount];  // row * kColumns + column; kNoCell when no module shows the bit
  uint16_t none[CellsWithoutModule()];
};
constexpr uint16_t kNoCell = 0xFFFF;
constexpr BitCells kBitCells = [] {
  BitCells t{};
  for (uint16_t& cell : t.cell) cell = kNoCell;
  int none = 0;
  for (int i = 0; i < kRows * kColumns; ++i) {
    const int bit = kModuleSequence[i];
    if (bit != 0) t.cell[bit - 1] = static_cast<uint16_t>(i);
    else t.none[none++] = static_cast<uint16_t>(i);
  }
  return t;
}();

// Every bit has at most one cell, so the cells of the bits are all the cells that hold a module.
constexpr bool EachBitOnce() {
  int seen[kBitCount + 1] = {};
  for (const uint16_t bit : kModuleSequence)
    if (bit > kBitCount || (bit != 0 && ++seen[bit] > 1)) return false;
  return true;
}
static_assert(EachBitOnce());

}  // namespace

void PlaceMaxiModules(const int* cw, uint8_t grid[33][30]) {
  // The blank grid is made, not copied from a table of its own: light, with no module where no
  // bit goes.
  uint8_t* cells = &grid[0][0];
  std::memset(cells, kLight, static_cast<size_t>(kRows) * kColumns);
  for (const uint16_t cell : kBitCells.none) cells[cell] = kNoModule;
  const uint16_t* cellOf = kBitCells.cell;
  for (int word = 0; word < kBitCount / 6; ++word, cellOf += 6) {
    for (int b = 0; b < 6; ++b) {
      if (((cw[word] << b) & 0x20) && cellOf[b] != kNoCell) cells[cellOf[b]] = kDark;
    }
  }
  for (const Cell& cell : kOrientationDark) grid[cell.row][cell.column] = kDark;
  for (const Cell& cell : kOrientationLight) grid[cell.row][cell.column] = kLight;
}

int EncodeMaxiMessage(const char* text, uint8_t grid[33][30]) {
  Primary primary;
  int refusal = 0;
  if (!ParseMaxiPrimary(text, &primary, &refusal)) return refusal;
  int cw[kCodewordCount] = {};
  if (BuildMaxiCodewords(primary, cw) < 0) return kErrDataTooLong;
  PlaceMaxiModules(cw, grid);
  return 0;
}

}  // namespace maxi
