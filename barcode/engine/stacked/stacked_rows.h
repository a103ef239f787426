// Stacked symbols: lines of modules one above the other, each kept as it was written into the
// engine-wide bar row, then drawn line by line as runs of bars.
//
// CBarcodeObject members defined in this folder (declared in barcode/engine/barcode_object.h):
//   stacked_rows.cpp  BuildStacked, DrawStacked
#pragma once

#include <cstdint>
#include <vector>

class CBarBatch;
struct BarPlacement;

// The kept lines of one stacked symbol. Any stacked symbology can fill it from the bar row and
// draw it: each line has its own module count and its own height in device pixels.
class StackedRows {
 public:
  // More lines than any stacked symbol has (PDF417: 90 rows).
  static constexpr int kMaxLines = 200;

  void Clear();
  // Keeps the first `modules` modules of the bar row as the next line, `height` pixels high.
  // False (nothing kept) when the line count or the row's written modules would be passed.
  bool AddBarRowLine(int modules, int height);

  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Modules of the widest line and the height of all lines together.
  int WidthModules() const { return widthModules_; }
  int HeightPixels() const { return heightPixels_; }
  int LineModules(int line) const { return lines_[line].modules; }
  int LineHeight(int line) const { return lines_[line].height; }
  bool Module(int line, int module) const;

  // Adds the lines, from the symbol's top down, to the batch as the placement puts them, every
  // run of bars as one rectangle of run × moduleWidth pixels. False when the surface refused a
  // full batch.
  bool Draw(const BarPlacement& place, CBarBatch* bars, int moduleWidth) const;

 private:
  struct Line {
    int modules = 0;
    int height = 0;
    int offset = 0;  // first byte in bits_
  };
  std::vector<Line> lines_;
  std::vector<uint8_t> bits_;  // module i of a line: bits_[offset + i / 8], bit i % 8
  int widthModules_ = 0;
  int heightPixels_ = 0;
};

// Width of the lines of Code 16K and Code 49 in modules, and the quiet zone before a data row.
inline constexpr int kStackedLineModules = 81;
inline constexpr int kStackedLeadingSpace = 10;

// The lines both Code 16K and Code 49 share, written into the cleared bar row.
void EmitStackedFullLine();       // 81 bars
void EmitStackedSeparatorLine();  // 10 spaces, 70 bars, 1 space
void EmitStackedRowLead();        // the 10 spaces that open a data row
// Line `line` (0 or more) of a symbol of `rows` data rows, written into the cleared bar row: full
// lines first and last, separators between, odd lines the data rows through emitRow. Answers as
// the line protocol of the stacked encoders does.
int EmitStackedLine(int line, int rows, void (*emitRow)(int row), int* error);
