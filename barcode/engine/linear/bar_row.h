// Engine-wide state of the linear symbols and the bar-row writer the encoders write through.
//
// One symbol is built at a time (print calls are serialised before they reach the engine), so
// the row and its companions are plain process-wide variables. Every writer is bounded: a write
// that would pass the end of the row writes nothing and raises BarRowOverflow, which the
// encoders report as kEncodeTooLong and the linear build as "data too long".
//
// CBarcodeObject members defined in this folder (declared in barcode/engine/barcode_object.h):
//   bar_row.cpp      ConvertBarRowToRuns, ElementWidth
//   text_layout.cpp  LayoutHumanReadable, ComputeTextMargins, ReleaseTextFont
//   postnet.cpp      BuildPostnet, DrawPostnet, ConvertPostnetGeometry
#pragma once

#include <cstdint>

inline constexpr int kBarRowBytes = 400;
inline constexpr int kBarRowModules = kBarRowBytes * 8;  // 3200
inline constexpr int kEncoderWorkTextSize = 204;         // 203 characters and a terminator
// Widest element and widest symbol in device pixels: sums of positions and widths stay in range.
inline constexpr int kMaxElementWidth = 1 << 24;
inline constexpr int kMaxSymbolWidth = 1 << 28;

// Module i lives in BarRow[i / 8], bit i % 8 (least significant first); a set bit is a bar.
extern uint8_t BarRow[kBarRowBytes];
// Modules written so far; the write position follows it.
extern int32_t BarRowModuleCount;
// Set when a write would have passed the end of the row; cleared by ResetBarRow.
extern bool BarRowOverflow;
// Modules of the narrow and the wide element of two-width symbologies (2 and 5).
extern uint8_t NarrowUnit;
extern uint8_t WideUnit;
// Check character of the current symbol for the human-readable text, 0 when none.
extern uint8_t SymbolCheckChar;
// A further check byte some encoders compute (read by the stacked builders).
extern uint8_t SecondCheckChar;
// Code set of the Code 128 family: 0 automatic, 1 A, 2 B, 3 C.
extern int32_t Code128CodeSet;
// Work copy of the symbol's data, filled by the linear build.
extern char EncoderWorkText[kEncoderWorkTextSize];

// Clears the row, the module count and the overflow flag.
void ResetBarRow();
// Writes n modules (1..16), bit n-1 of bits first; n == 0 or n > 16 writes nothing.
void EmitModules(uint32_t bits, int n);
// Writes n elements from the n low bits of pattern, most significant first, alternately bar and
// space starting with a bar; a set bit is a wide element (WideUnit modules), else narrow.
void EmitNarrowWidePattern(uint32_t pattern, int n);
// The first six elements of pattern, then the remaining n - 6 (starting with a bar again).
void EmitSplitPattern(uint32_t pattern, int n);
// The n elements of pattern followed by one narrow element.
void EmitPatternWithGap(uint32_t pattern, int n);

// Module i of the row (false beyond the written modules).
bool BarRowModule(int i);

// Run conversion of the row: one character per element, "0" for a run of exactly 5 modules
// (wide), otherwise "0" + max(r, divisor) / divisor. Trailing spaces are dropped; an empty row
// gives "1". Writes at most capacity - 1 characters and a terminator; returns the length.
int BarRowToRunString(int unitDivisor, char* out, int capacity);

// Device width of one element of a run-length string. wide = trunc(f * moduleWidth) with
// f = ratio / 10 for ratio <= 100, else (ratio / 100) / (ratio % 100); other elements u times
// the module width. The extra dots are added when moduleWidth + adb >= 1 and
// moduleWidth + ads >= 1; the result is never below 1 nor above kMaxElementWidth.
int LinearElementWidth(char runChar, bool isBar, int moduleWidth, int ratio, int ads, int adb);
