// Bar-row writer and run conversion of the linear symbols.
#include "barcode/engine/linear/bar_row.h"

#include <cstring>

#include "barcode/engine/barcode_object.h"

uint8_t BarRow[kBarRowBytes];
int32_t BarRowModuleCount = 0;
bool BarRowOverflow = false;
uint8_t NarrowUnit = 2;
uint8_t WideUnit = 5;
uint8_t SymbolCheckChar = 0;
uint8_t SecondCheckChar = 0;
int32_t Code128CodeSet = 0;
char EncoderWorkText[kEncoderWorkTextSize];

void ResetBarRow() {
  std::memset(BarRow, 0, sizeof BarRow);
  BarRowModuleCount = 0;
  BarRowOverflow = false;
}

namespace {

// The bits of a byte in reverse order.
constexpr auto kReversed = [] {
  struct Table {
    uint8_t v[256];
  } t{};
  for (int b = 0; b < 256; ++b)
    for (int k = 0; k < 8; ++k)
      if (b & (1 << k)) t.v[b] |= static_cast<uint8_t>(0x80 >> k);
  return t;
}();

}  // namespace

void EmitModules(uint32_t bits, int n) {
  if (n <= 0 || n > 16) return;
  if (BarRowModuleCount + n > kBarRowModules) {
    BarRowOverflow = true;
    return;
  }
  const int pos = BarRowModuleCount;
  // The first module is the highest of the n bits and takes the lowest bit of the row: the n
  // bits reversed, shifted to the row's position and added a byte at a time (never past the
  // last byte that holds one of them).
  const uint32_t low = bits & ((1u << n) - 1);
  const uint32_t reversed = ((uint32_t{kReversed.v[low & 0xFF]} << 8) | kReversed.v[low >> 8]) >> (16 - n);
  uint8_t* at = BarRow + (pos >> 3);
  for (uint32_t row = reversed << (pos & 7); row != 0; row >>= 8) *at++ |= static_cast<uint8_t>(row);
  BarRowModuleCount = pos + n;
}

void EmitNarrowWidePattern(uint32_t pattern, int n) {
  // Collect the modules and hand them on 16 at a time.
  uint32_t acc = 0;
  int accN = 0;
  for (int e = n - 1; e >= 0; --e) {
    const bool bar = ((n - 1 - e) & 1) == 0;
    const int units = ((pattern >> e) & 1u) ? WideUnit : NarrowUnit;
    for (int k = 0; k < units; ++k) {
      acc = (acc << 1) | (bar ? 1u : 0u);
      if (++accN == 16) {
        EmitModules(acc, 16);
        acc = 0;
        accN = 0;
      }
    }
  }
  if (accN > 0) EmitModules(acc, accN);
}

void EmitSplitPattern(uint32_t pattern, int n) {
  EmitNarrowWidePattern(pattern >> (n - 6), 6);
  EmitNarrowWidePattern(pattern, n - 6);
}

void EmitPatternWithGap(uint32_t pattern, int n) { EmitNarrowWidePattern(pattern << 1, n + 1); }

bool BarRowModule(int i) {
  if (i < 0 || i >= BarRowModuleCount) return false;
  return (BarRow[i >> 3] >> (i & 7)) & 1u;
}

int BarRowToRunString(int unitDivisor, char* out, int capacity) {
  if (capacity <= 0) return 0;
  const int d = unitDivisor < 1 ? 1 : unitDivisor;
  int len = 0;
  auto put = [&](int r) {
    if (len >= capacity - 1) return;
    char c;
    if (r == 5) {
      c = '0';
    } else {
      int u = (r < d ? d : r) / d;
      if (u > 255 - '0') u = 255 - '0';
      c = static_cast<char>('0' + u);
    }
    out[len++] = c;
  };
  // Runs alternate bar and space, the first taken to be a bar; trailing spaces are dropped.
  // A run ends at the first module of the other kind, found a byte at a time.
  int i = 0;
  const int count = BarRowModuleCount < 0 ? 0 : (BarRowModuleCount > kBarRowModules ? kBarRowModules : BarRowModuleCount);
  bool wantBar = true;
  while (i < count) {
    int end = i;
    while (end < count) {
      // The modules of this byte from `end` on, a set bit where the run stops.
      const unsigned byte = BarRow[end >> 3];
      const unsigned stops = ((wantBar ? ~byte : byte) & 0xFFu) >> (end & 7);
      if (stops != 0) {
        end += __builtin_ctz(stops);
        break;
      }
      end = (end | 7) + 1;
    }
    if (end > count) end = count;
    const int r = end - i;
    i = end;
    if (!wantBar && i >= count) break;  // spaces after the last bar
    put(r);
    wantBar = !wantBar;
  }
  if (len == 0) out[len++] = '1';
  out[len] = '\0';
  return len;
}

int LinearElementWidth(char runChar, bool isBar, int moduleWidth, int ratio, int ads, int adb) {
  // Wide arithmetic: module width and extra dots come from the request and may be large.
  int64_t w;
  if (runChar == '0') {
    float f;
    if (ratio <= 100) {
      f = static_cast<float>(ratio) / 10.0f;
    } else {
      const int narrow = ratio % 100;
      f = narrow ? static_cast<float>(ratio / 100) / static_cast<float>(narrow) : 3.0f;
    }
    // f is single precision; the product is not rounded back to it (7:3 at 3 gives 6, not 7).
    const double product = static_cast<double>(f) * moduleWidth;
    w = static_cast<int64_t>(product);
  } else {
    w = int64_t{static_cast<unsigned char>(runChar) - '0'} * moduleWidth;
  }
  if (int64_t{moduleWidth} + adb >= 1 && int64_t{moduleWidth} + ads >= 1 && (adb != 0 || ads != 0)) {
    w += isBar ? adb : ads;
  }
  if (w < 1) return 1;
  return w > kMaxElementWidth ? kMaxElementWidth : static_cast<int>(w);
}

void CBarcodeObject::ConvertBarRowToRuns(int unitDivisor) {
  // Written on the stack and copied: the string is short, its room is not.
  char out[kBarRowModules + 2];
  const int n = BarRowToRunString(unitDivisor, out, kBarRowModules + 2);
  m_runs.Assign(out);
  // Widths by run character and kind, as ElementWidth gives them.
  int widths[2][256];
  bool known[2][256] = {};
  int64_t width = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    const int bar = (i & 1) == 0;
    if (!known[bar][c]) {
      widths[bar][c] = ElementWidth(out[i], bar != 0);
      known[bar][c] = true;
    }
    width += widths[bar][c];
  }
  // A symbol wider than a coordinate can hold cannot be placed, measured or drawn.
  if (width > kMaxSymbolWidth) {
    m_error = kErrTooMuchData;
    width = kMaxSymbolWidth;
  }
  m_width = static_cast<int32_t>(width);
}

int CBarcodeObject::ElementWidth(char runChar, bool isBar) const {
  return LinearElementWidth(runChar, isBar, m_moduleWidth, m_ratio, m_params.ADS, m_params.ADB);
}
