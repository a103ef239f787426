// Bar-row writer, run conversion, element widths and the GS1 text form.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "barcode/engine/barcode_object.h"
#include "linear_test_support.h"

using namespace linear_test;

namespace {

std::string Runs(int divisor) {
  char out[kBarRowModules + 2];
  BarRowToRunString(divisor, out, sizeof out);
  return out;
}

}  // namespace

TEST(LinearBarRow, Writers) {
  ResetLinearState();
  EmitNarrowWidePattern(0x13, 5);  // 10011: bar 5, space 2, bar 2, space 5, bar 5
  EXPECT_EQ(BarRowModuleCount, 19);
  EXPECT_EQ(RowBits(), "1111100110000011111");

  ResetLinearState();
  EmitPatternWithGap(0x094, 9);  // a Code 39 character: 9 elements and a narrow space
  EXPECT_EQ(RunLengths(RowBits()).size(), 9u);
  EXPECT_EQ(BarRowModuleCount, 3 * 5 + 6 * 2 + 2);

  // Six elements, then four starting with a bar again: the same row as ten in one piece.
  ResetLinearState();
  EmitNarrowWidePattern(0x2D6, 10);
  const std::string whole = RowBits();
  ResetLinearState();
  EmitSplitPattern(0x2D6, 10);
  EXPECT_EQ(RowBits(), whole);
  EXPECT_EQ(BarRowModuleCount, 6 * 5 + 4 * 2);

  ResetLinearState();
  EmitModules(0x1FFFF, 17);
  EmitModules(1, 0);
  EXPECT_EQ(BarRowModuleCount, 0);
  EmitModules(0xA5A5, 16);
  EXPECT_EQ(RowBits(), "1010010110100101");
  EXPECT_EQ(BarRow[0], 0xA5);  // module i in bit i % 8, least significant first
  EXPECT_EQ(BarRow[1], 0xA5);
}

TEST(LinearBarRow, WritesStopAtTheEndOfTheRow) {
  ResetLinearState();
  for (int i = 0; i < kBarRowModules / 16; ++i) EmitModules(0xFFFF, 16);
  EXPECT_EQ(BarRowModuleCount, kBarRowModules);
  EXPECT_FALSE(BarRowOverflow);
  EmitModules(1, 1);
  EXPECT_EQ(BarRowModuleCount, kBarRowModules);
  EXPECT_TRUE(BarRowOverflow);
  // A write that only partly fits writes nothing.
  ResetLinearState();
  EXPECT_FALSE(BarRowOverflow);
  for (int i = 0; i < kBarRowModules - 3; ++i) EmitModules(1, 1);
  EmitModules(0xF, 4);
  EXPECT_EQ(BarRowModuleCount, kBarRowModules - 3);
  EXPECT_TRUE(BarRowOverflow);
  // The run conversion of a full row reads no module past the end.
  ResetLinearState();
  for (int i = 0; i < kBarRowModules / 2; ++i) EmitModules(0x2, 2);
  EXPECT_EQ(Runs(1).size(), static_cast<size_t>(kBarRowModules - 1));
}

TEST(LinearBarRow, RunConversion) {
  struct Item {
    const char* modules;
    int divisor;
    const char* runs;
    const char* comment;
  } const data[] = {
      {"1111100110", 2, "011", "bar 5, space 2, bar 2"},
      {"1011000", 1, "112", "trailing spaces dropped"},
      {"", 1, "1", "empty row"},
      {"1111111111001", 2, "511", "10 units: five narrow widths; 1-unit space raised to narrow"},
      {"11111000001", 1, "001", "exactly 5 modules is wide in one-width symbols too"},
      {"111011", 2, "111", "3 units: one narrow width"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.comment);
    ResetLinearState();
    for (const char* p = item.modules; *p; ++p) EmitModules(*p == '1', 1);
    EXPECT_EQ(Runs(item.divisor), item.runs);
  }
}

TEST(LinearBarRow, ElementWidths) {
  struct Item {
    char run;
    bool bar;
    int module;
    int ratio;
    int ads;
    int adb;
    int width;
    const char* comment;
  } const data[] = {
      {'0', true, 2, 25, 0, 0, 5, "ratio 2.5"},
      {'0', true, 3, 25, 0, 0, 7, "7.5 cut toward zero"},
      {'0', true, 3, 703, 0, 0, 6, "7:3 in single precision, cut"},
      {'0', true, 2, 30, 0, 0, 6, "ratio 3.0"},
      {'0', true, 4, 503, 0, 0, 6, "5:3"},
      {'1', false, 2, 25, 0, 0, 2, "narrow"},
      {'5', true, 3, 30, 0, 0, 15, "five narrow widths"},
      {'1', true, 2, 30, 1, -1, 1, "bar loses ADB"},
      {'1', false, 2, 30, 1, -1, 3, "space gains ADS"},
      {'1', true, 1, 30, 1, -1, 1, "module + ADB is 0: nothing added"},
      {'1', false, 1, 30, 1, -1, 1, "module + ADB is 0: nothing added to spaces either"},
      {'0', true, 3, 110, 0, 0, 1, "1:10 would be 0 pixels: never below one"},
      {'1', true, 0, 30, 0, 0, 1, "module width 0 under MM_TEXT: one pixel"},
      {'2', true, 3, 30, 2, -2, 4, "6 - 2"},
      {'1', true, 2, 30, 0, INT_MAX, kMaxElementWidth, "huge extra dots: no overflow, held"},
      {'1', false, 2, 30, INT_MIN, 0, 2, "hugely negative extra dots: not added"},
      {'9', true, 1 << 30, 30, 0, 0, kMaxElementWidth, "huge module width: held"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.comment);
    EXPECT_EQ(LinearElementWidth(item.run, item.bar, item.module, item.ratio, item.ads, item.adb), item.width);
  }
  // bar 5, space 2, bar 2 at ratio 25, module 2: 5 + 2 + 2.
  int total = 0;
  const char* runs = "011";
  for (int i = 0; i < 3; ++i) total += LinearElementWidth(runs[i], i % 2 == 0, 2, 25, 0, 0);
  EXPECT_EQ(total, 9);
}

TEST(LinearGs1Text, Form) {
  const std::string F = "\x81";
  struct Item {
    std::string input;
    int capacity;
    const char* text;
    const char* comment;
  } const data[] = {
      {F + "3102123456" + "10ABC", 200, "(3102)123456(10)ABC", "fixed length: next AI without FNC1"},
      {F + "0112345678901231" + "10LOT42", 200, "(01)12345678901231(10)LOT42", ""},
      {F + "0112345678901231" + "21SER" + F + "10LOT", 200, "(01)12345678901231(21)SER(10)LOT",
       "variable length ends at FNC1"},
      {F + "00123456789012345678", 200, "(00)123456789012345678", "SSCC"},
      {F + "8005123456" + "90XY", 200, "(8005)123456(90)XY", "four-digit AI"},
      {F + "2312345", 200, "(231)2345", "23: three characters in parentheses"},
      {F + "05123", 200, "05123", "unknown AI: copied"},
      {"ABC" + F + "10X", 200, "ABC(10)X", "no FNC1 at the start"},
      {F + "10ABC", 8, "(10)ABC", "exactly fits"},
      {F + "10ABCDEF", 8, "(10)ABC", "cut at the capacity"},
      {F + "1", 200, "1", "too short for an AI"},
      {F + F + F, 200, "", "FNC1 only"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.comment);
    char out[256];
    std::memset(out, 'Z', sizeof out);
    FormatGs1HumanReadable(item.input.c_str(), out, item.capacity);
    EXPECT_STREQ(out, item.text);
    EXPECT_EQ(out[item.capacity], 'Z') << "nothing written past the capacity";
  }
}

TEST(LinearBarRow, SymbolRunsAndWidth) {
  SymbolParams p{};
  p.barCodeType = kTypeCode39;
  p.moduleWidth = 2;
  p.barHeight = 50;
  CBarcodeObject symbol(p, "A", "");
  struct Item {
    const char* modules;
    int divisor;
    int module;
    int ratio;
    int ads, adb;
    const char* runs;
    int width;
    const char* comment;
  } const data[] = {
      {"1111100110", 2, 2, 25, 0, 0, "011", 9, "bar 5, space 2, bar 2 at ratio 2.5"},
      {"1111100110", 2, 2, 25, 1, -1, "011", 4 + 3 + 1, "extra dots: bars -1, spaces +1"},
      {"1011000", 1, 3, 30, 0, 0, "112", 12, "one-width, trailing spaces dropped"},
      {"", 1, 3, 30, 0, 0, "1", 3, "empty row"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.comment);
    ResetLinearState();
    for (const char* m = item.modules; *m; ++m) EmitModules(*m == '1', 1);
    symbol.m_moduleWidth = item.module;
    symbol.m_ratio = item.ratio;
    symbol.m_params.ADS = item.ads;
    symbol.m_params.ADB = item.adb;
    symbol.ConvertBarRowToRuns(item.divisor);
    EXPECT_STREQ(symbol.m_runs.CStr(), item.runs);
    EXPECT_EQ(symbol.m_width, item.width);
    // The drawn widths add up to the measured width.
    int drawn = 0;
    for (int i = 0; item.runs[i]; ++i) drawn += symbol.ElementWidth(item.runs[i], i % 2 == 0);
    EXPECT_EQ(drawn, symbol.m_width);
  }
}

TEST(LinearBarRow, EveryEncoderStaysInsideTheRow) {
  // The widest data of every encoder at every length the build lets through (up to 100
  // characters): built, or refused as too long, never written past the row.
  struct Item {
    const char* name;
    char fill;
    int (*encode)(const char*);
  } const data[] = {
      {"Code 39", 'W', [](const char* d) { return EncodeCode39(d, 1); }},
      {"Code 39 extended", 'a', [](const char* d) { return EncodeCode39Extended(d, 1); }},
      {"HIBC", 'W', [](const char* d) { return EncodeHibc(d, 1); }},
      {"Code 93", 'W', [](const char* d) { return EncodeCode93(d, 1); }},
      {"Code 93 extended", '\x7f', [](const char* d) { return EncodeCode93Extended(d, 1); }},
      {"Code 128 B", 'x', [](const char* d) { Code128CodeSet = 2; return EncodeCode128(d, 1, 2); }},
      {"Code 128 C", '7', [](const char* d) { Code128CodeSet = 3; return EncodeCode128(d, 0, 1); }},
      {"MSI", '7', [](const char* d) { return EncodeMsi(d, 1); }},
      {"Industrial", '3', [](const char* d) { return Encode2of5Industrial(d, 1); }},
      {"Matrix", '3', [](const char* d) { return Encode2of5Matrix(d, 1); }},
      {"ITF-14", '3', [](const char* d) { return EncodeInterleaved2of5(d, 1, 1); }},
  };
  for (const auto& item : data) {
    for (int n = 0; n <= 100; ++n) {
      SCOPED_TRACE(std::string(item.name) + " length " + std::to_string(n));
      ResetLinearState();
      const std::string d(n, item.fill);
      const int rc = item.encode(d.c_str());
      EXPECT_TRUE(rc == kEncodeOk || rc == kEncodeTooLong);
      EXPECT_LE(BarRowModuleCount, kBarRowModules);
      if (rc == kEncodeOk) {
        EXPECT_FALSE(BarRowOverflow);
      }
    }
  }
  // Codabar with the widest data characters between its start and stop.
  for (int n = 0; n <= 98; ++n) {
    ResetLinearState();
    const std::string d = "A" + std::string(n, '/') + "A";
    EXPECT_EQ(EncodeCodabar(d.c_str(), 1), kEncodeOk) << n;
    EXPECT_LE(BarRowModuleCount, kBarRowModules);
  }
}
