// The PDF417 family (PDF417, truncated PDF417, MicroPDF417): data codewords, layout, error
// correction and the module rows of a built symbol.
#pragma once

#include <cstdint>
#include <vector>

namespace pdf417 {

enum class Variant { kFull, kTruncated, kMicro };

constexpr int kMaxDataCodewords = 926;  // data codewords the compaction may write
constexpr int kMaxCodewords = 928;      // the whole symbol
constexpr int kMaxTextValues = 1850;    // text values of one text run
constexpr int kMaxColumns = 30;
constexpr int kMinRows = 3;
constexpr int kMaxRows = 90;
constexpr int kMicroMaxData = 126;
constexpr int kMicroMaxCodewords = 176;  // 4 columns by 44 rows
constexpr int kPadCodeword = 901;
// Widest row: start, left and right indicator, 30 codewords and the stop pattern.
constexpr int kMaxRowModules = 17 * kMaxColumns + 69;

// Mode latches and the byte shift of the compaction.
enum : int {
  kLatchText = 900,
  kLatchByte = 901,
  kLatchNumeric = 902,
  kShiftByte = 913,
  kLatchByte6 = 924,
};

// Data codewords of the compaction (no length descriptor, no pads).
struct DataCodewords {
  int count = 0;
  int values[kMaxDataCodewords];
};

// Compacts the data into codewords; 0 or the engine error (-31 when they do not fit). The
// PDF417 forms start in text mode, MicroPDF417 with no mode and so always with a latch.
int CompactData(const unsigned char* data, int length, bool micro, DataCodewords* out);

// Rows and columns of a symbol for n codewords (PDF417: length descriptor included; MicroPDF417:
// data only); 0 or the engine error.
struct Layout {
  int rows = 0;
  int columns = 0;
  int ecCount = 0;
  int microSize = -1;  // index into kMicroSizes
};
int ChoosePdf417Layout(int n, int security, int forcedRow, int forcedCol, Layout* out);
int ChooseMicroLayout(int n, int forcedRow, int forcedCol, Layout* out);

// Bars [start, end) of a row, in modules.
struct BarRun {
  int16_t start, end;
};
// Most bars of one row: four a codeword and row address, five in the stop pattern.
constexpr int kMaxRowRuns = 4 * (kMaxColumns + 3) + 5;

// One built symbol: its codewords in symbol order (data, pads, error correction), as many as
// the symbol has places: a small symbol and its codewords are two small blocks, which the
// allocator hands out from its per-thread lists.
struct Symbol {
  Variant variant = Variant::kFull;
  int security = 0;
  Layout layout;
  int count = 0;
  std::vector<int> codewords;

  int Rows() const { return layout.rows; }
  int Columns() const { return layout.columns; }
  // Width of every row in modules, the closing bar included.
  int RowModules() const;
  // The modules of row i as 0 (space) and 1 (bar); out holds kMaxRowModules. Returns the count.
  int WriteRow(int row, uint8_t* out) const;
  // The bars of row i, left to right, as WriteRow's modules hold them; out holds kMaxRowRuns.
  // Returns the count.
  int WriteRowRuns(int row, BarRun* out) const;
};

// Builds the symbol for the data; 0 or the engine error.
int BuildSymbol(const unsigned char* data, int length, Variant variant, int security,
                int forcedRow, int forcedCol, Symbol* out);

}  // namespace pdf417
