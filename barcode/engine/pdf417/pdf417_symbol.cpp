// Layout, pads, error correction and the module rows of the PDF417 family.
#include <cstdint>
#include <new>

#include "barcode/engine/engine_errors.h"
#include "barcode/engine/pdf417/pdf417_symbol.h"
#include "barcode/engine/pdf417/pdf417_tables.h"
#include "barcode/engine/reed_solomon.h"
#include "common/log.h"

namespace pdf417 {
namespace {

// Codewords (data and error correction) that c columns hold in the automatic layout.
constexpr int kAutoCapacity[19] = {3,   11,  26,  45,  71,  102, 139, 181, 230, 283,
                                   343, 408, 479, 555, 638, 725, 819, 918, 925};

// a > 0, b > 0; wide enough for any forced count (the quotient is at most a).
int CeilDiv(int a, int b) { return static_cast<int>((int64_t{a} + b - 1) / b); }

int MicroCapacity(const MicroSize& size) { return size.columns * size.rows - size.ecCount; }

int FindMicroSize(int columns, int rows) {
  for (int i = 0; i < 34; ++i)
    if (kMicroSizes[i].columns == columns && kMicroSizes[i].rows == rows) return i;
  return -1;
}

// Smallest size of the column count, at least minRows rows, that holds n data codewords.
int SmallestMicroSize(int columns, int minRows, int n) {
  for (int i = 0; i < 34; ++i) {
    const MicroSize& s = kMicroSizes[i];
    if (s.columns == columns && s.rows >= minRows && MicroCapacity(s) >= n) return i;
  }
  return -1;
}

// Appends the width modules of a pattern, most significant bit first.
inline void PutPattern(uint32_t pattern, int width, uint8_t* out, int* at) {
  for (int b = width - 1; b >= 0; --b) out[(*at)++] = static_cast<uint8_t>((pattern >> b) & 1u);
}

}  // namespace

int ChoosePdf417Layout(int n, int security, int forcedRow, int forcedCol, Layout* out) {
  const int k = 2 << security;
  const int total = n + k;
  if (total > kMaxCodewords) return kErrPdfCodewords;
  int r = forcedRow, c = forcedCol;
  if (r != 0 && c != 0 && static_cast<int64_t>(r) * c < total) r = c = 0;
  if (r != 0 && c == 0) {
    if (r > 0) c = CeilDiv(total, r);
  } else if (c != 0 && r == 0) {
    if (c > 0) {
      r = CeilDiv(total, c);
      if (r < kMinRows) r = kMinRows;  // short data: pads fill the third row
    }
  } else if (r == 0 && c == 0) {
    for (int i = 0; i < 19; ++i) {
      if (kAutoCapacity[i] >= total) {
        c = i + 1;
        break;
      }
    }
    // The table's choice can need more than 928 places near the top (19 x 49); more columns
    // then fit, and 29 x 32 = 928 always does.
    if (c == 0) c = 19;
    for (; c <= kMaxColumns; ++c) {
      r = CeilDiv(total, c);
      if (r < kMinRows) r = kMinRows;
      if (r <= kMaxRows && r * c <= kMaxCodewords) break;
    }
  }
  if (c > kMaxColumns) return kErrPdfTooManyCols;
  if (c < 1) return kErrPdfTooFewCols;
  if (r > kMaxRows) return kErrPdfTooManyRows;
  if (r < kMinRows) return kErrPdfTooFewRows;
  if (r * c > kMaxCodewords) return kErrPdfTooLarge;
  out->rows = r;
  out->columns = c;
  out->ecCount = k;
  out->microSize = -1;
  return 0;
}

int ChooseMicroLayout(int n, int forcedRow, int forcedCol, Layout* out) {
  if (n > kMicroMaxData) return kErrPdfCodewords;
  int r = forcedRow, c = forcedCol;
  int size = -1;
  bool automatic = r == 0 && c == 0;
  if (r != 0 && c != 0) {
    size = FindMicroSize(c, r);
    if (size < 0) return kErrPdfCodewords;
    if (MicroCapacity(kMicroSizes[size]) < n) automatic = true;
  } else if (c != 0) {
    // A column count outside 1-4 has no sizes; the checks below refuse it.
    size = (c >= 1 && c <= 4) ? SmallestMicroSize(c, 0, n) : -1;
    r = size >= 0 ? kMicroSizes[size].rows : 9999;
  } else if (r != 0) {
    c = 9999;
    for (int columns = 1; columns <= 4; ++columns) {
      size = SmallestMicroSize(columns, r, n);
      if (size >= 0) {
        c = columns;
        r = kMicroSizes[size].rows;
        break;
      }
    }
  }
  if (automatic) {
    c = n <= 20 ? 1 : (n <= 37 ? 2 : (n <= 82 ? 3 : 4));
    size = SmallestMicroSize(c, 0, n);
    r = size >= 0 ? kMicroSizes[size].rows : 9999;
  }
  if (c > 4) return kErrPdfTooManyCols;
  if (c < 1) return kErrPdfTooFewCols;
  if (r > 44) return kErrPdfTooManyRows;
  if (r < 4) return kErrPdfTooFewRows;
  if (r * c > kMicroMaxCodewords) return kErrPdfTooLarge;
  if (size < 0) return kErrPdfCodewords;
  out->rows = r;
  out->columns = c;
  out->ecCount = kMicroSizes[size].ecCount;
  out->microSize = size;
  return 0;
}

int BuildSymbol(const unsigned char* data, int length, Variant variant, int security,
                int forcedRow, int forcedCol, Symbol* out) {
  out->variant = variant;
  out->security = security;
  out->count = 0;
  if (security < 0 || security > 8) return kErrPdfSecurity;
  if (length <= 0) return kErrPdfNoData;
  const bool micro = variant == Variant::kMicro;

  DataCodewords compacted;
  int error = CompactData(data, length, micro, &compacted);
  if (error) return error;
  if (!micro && LogLevel() == 42 && LogWouldWrite(42)) {
    LogLine(42, "PDF 417 raw data codewords: \n");
    for (int i = 0; i < compacted.count; ++i) LogLine(42, "%d ", compacted.values[i]);
    LogLine(42, "\n");
  }

  Layout layout;
  const int n = compacted.count + (micro ? 0 : 1);  // PDF417: the length descriptor in front
  error = micro ? ChooseMicroLayout(n, forcedRow, forcedCol, &layout)
                : ChoosePdf417Layout(n, security, forcedRow, forcedCol, &layout);
  if (error) return error;
  out->layout = layout;

  const int places = layout.rows * layout.columns;
  const int dataPlaces = places - layout.ecCount;
  try {
    out->codewords.resize(static_cast<size_t>(places));
  } catch (const std::bad_alloc&) {
    return kErrPdfCodewords;
  }
  int at = 0;
  if (!micro) out->codewords[at++] = dataPlaces;
  for (int i = 0; i < compacted.count; ++i) out->codewords[at++] = compacted.values[i];
  while (at < dataPlaces) out->codewords[at++] = kPadCodeword;
  if (!PrimeFieldEncode929(out->codewords.data(), dataPlaces, out->codewords.data() + dataPlaces,
                           layout.ecCount))
    return kErrPdfCodewords;
  out->count = places;
  return 0;
}

int Symbol::RowModules() const {
  const int c = layout.columns;
  switch (variant) {
    case Variant::kFull: return 17 * c + 69;
    case Variant::kTruncated: return 17 * c + 35;
    case Variant::kMicro: return 17 * c + (c >= 3 ? 31 : 21);
  }
  return 0;
}

namespace {

// The four bars of every codeword pattern, a byte each from the low end: offset in the codeword
// (bits 3-7) and width (bits 0-2).
constexpr auto kCodewordBars = [] {
  struct Table {
    uint32_t bars[3][929];
  } t{};
  for (int cluster = 0; cluster < 3; ++cluster) {
    for (int value = 0; value < 929; ++value) {
      const uint32_t pattern = kClusterPatterns[cluster][value];
      uint32_t packed = 0;
      int k = 0;
      for (int m = 0; m < kCodewordModules && k < 4;) {
        if (!((pattern >> (kCodewordModules - 1 - m)) & 1u)) {
          ++m;
          continue;
        }
        int end = m;
        while (end < kCodewordModules && ((pattern >> (kCodewordModules - 1 - end)) & 1u)) ++end;
        packed |= static_cast<uint32_t>((m << 3) | (end - m)) << (8 * k++);
        m = end;
      }
      t.bars[cluster][value] = packed;
    }
  }
  return t;
}();

// Hands the patterns of row `row`, left to right, the closing bar last, to put(pattern, width),
// codewords (indicators included) to putCodeword(cluster, value).
template <typename Put, typename PutCodeword>
void ForEachPattern(const Symbol& symbol, int row, Put put, PutCodeword putCodeword) {
  const int r = symbol.layout.rows, c = symbol.layout.columns;
  const int* words = symbol.codewords.data() + row * c;
  if (symbol.variant != Variant::kMicro) {
    const int cluster = row % 3;
    const int q = 30 * (row / 3);
    const int rowsPart = (r - 1) / 3;
    const int levelPart = 3 * symbol.security + (r - 1) % 3;
    const int columnsPart = c - 1;
    int left, right;
    switch (cluster) {
      case 0: left = q + rowsPart; right = q + columnsPart; break;
      case 1: left = q + levelPart; right = q + rowsPart; break;
      default: left = q + columnsPart; right = q + levelPart; break;
    }
    put(kStartPattern, kStartModules);
    putCodeword(cluster, left);
    for (int i = 0; i < c; ++i) putCodeword(cluster, words[i]);
    if (symbol.variant == Variant::kFull) {
      putCodeword(cluster, right);
      put(kStopPattern, kStopModules);
    } else {
      put(1u, 1);
    }
    return;
  }
  // MicroPDF417: the row address numbers run from the size's start values, 52 back to 1.
  const MicroSize& size = kMicroSizes[symbol.layout.microSize];
  auto address = [row](int start) { return (start - 1 + row) % 52; };  // 0-based
  const int left = address(size.leftStart);
  const int cluster = left % 3;
  put(kSideRowAddress[left], kRowAddressModules);
  const int beforeCentre = c == 3 ? 1 : 2;
  for (int i = 0; i < c; ++i) {
    if (c >= 3 && i == beforeCentre) put(kCentreRowAddress[address(size.centreStart)], kRowAddressModules);
    putCodeword(cluster, words[i]);
  }
  put(kSideRowAddress[address(size.rightStart)], kRowAddressModules);
  put(1u, 1);
}

}  // namespace

int Symbol::WriteRow(int row, uint8_t* out) const {
  int at = 0;
  ForEachPattern(
      *this, row, [&](uint32_t pattern, int width) { PutPattern(pattern, width, out, &at); },
      [&](int cluster, int value) { PutPattern(kClusterPatterns[cluster][value], kCodewordModules, out, &at); });
  return at;
}

int Symbol::WriteRowRuns(int row, BarRun* out) const {
  int count = 0, at = 0;
  const auto bar = [&](int start, int end) {
    // A bar that touches the previous one goes on.
    if (count > 0 && out[count - 1].end == start) {
      out[count - 1].end = static_cast<int16_t>(end);
    } else {
      out[count++] = BarRun{static_cast<int16_t>(start), static_cast<int16_t>(end)};
    }
  };
  ForEachPattern(
      *this, row,
      [&](uint32_t pattern, int width) {
        // The pattern's first module at bit 31.
        uint32_t bits = pattern << (32 - width);
        int position = at;
        while (bits) {
          const int spaces = __builtin_clz(bits);
          bits <<= spaces;
          position += spaces;
          const int bars = __builtin_clz(~bits);
          bar(position, position + bars);
          bits = bars < 32 ? bits << bars : 0;
          position += bars;
        }
        at += width;
      },
      [&](int cluster, int value) {
        // A codeword starts with a bar and ends with a space: only its first bar can go on.
        const uint32_t runs = kCodewordBars.bars[cluster][value];
        bar(at, at + static_cast<int>(runs & 7));
        for (int k = 1; k < 4; ++k) {
          const uint32_t b = runs >> (8 * k);
          const int start = at + static_cast<int>((b >> 3) & 31);
          out[count++] = BarRun{static_cast<int16_t>(start), static_cast<int16_t>(start + static_cast<int>(b & 7))};
        }
        at += kCodewordModules;
      });
  return count;
}

}  // namespace pdf417
