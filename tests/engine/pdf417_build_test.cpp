// PDF417 family: the compaction's mode choices, the layout rules and their limits, and the
// symbol geometry, checked on the codewords and sizes the builder gives.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/pdf417/pdf417_symbol.h"
#include "pdf417_reader.h"

namespace {

std::vector<int> Compact(const std::string& data, bool micro = false, int* error = nullptr) {
  static pdf417::DataCodewords out;
  const int e = pdf417::CompactData(reinterpret_cast<const unsigned char*>(data.data()),
                                    static_cast<int>(data.size()), micro, &out);
  if (error) *error = e;
  return std::vector<int>(out.values, out.values + out.count);
}

int Build(const std::string& data, pdf417::Variant variant, int security, int rows, int cols,
          pdf417::Symbol* symbol) {
  return pdf417::BuildSymbol(reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<int>(data.size()), variant, security, rows, cols, symbol);
}

pdf417::Symbol g_symbol;

}  // namespace

TEST(Pdf417Compaction, ModeChoices) {
  // 13 digits stay in text compaction (Mixed), 14 go numeric.
  EXPECT_EQ(Compact("1234567890123"),
            (std::vector<int>{28 * 30 + 1, 2 * 30 + 3, 4 * 30 + 5, 6 * 30 + 7, 8 * 30 + 9, 0 * 30 + 1,
                              2 * 30 + 3}));
  std::vector<int> fourteen = Compact("12345678901234");
  ASSERT_FALSE(fourteen.empty());
  EXPECT_EQ(fourteen[0], 902);

  // Three capitals, a byte, three capitals: one byte run of 7 (a group of six, then one byte).
  std::vector<int> bytes = Compact("ABC\x80" "DEF");
  ASSERT_EQ(bytes.size(), 7u);
  EXPECT_EQ(bytes[0], 901);
  EXPECT_EQ(bytes[6], 'F');

  // Five capitals, a byte, seven capitals: the byte is shifted and the text goes on in Alpha.
  std::vector<int> shifted = Compact("ABCDE\x80" "FGHIJKL");
  const std::vector<int> expected{0 * 30 + 1, 2 * 30 + 3, 4 * 30 + 27, 913, 0x80};
  ASSERT_GE(shifted.size(), 5u);
  EXPECT_EQ(std::vector<int>(shifted.begin(), shifted.begin() + 5), expected);
  // "ABCDE" ends with the filler LL, so F..L continue in Lower: ML AL F ...
  EXPECT_EQ(shifted[5], 28 * 30 + 28);

  // Twelve bytes: latch 924, two groups of five codewords.
  std::vector<int> twelve = Compact("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B");
  ASSERT_EQ(twelve.size(), 11u);
  EXPECT_EQ(twelve[0], 924);

  // Six small letters: LL, the letters, the filler ML; a following text run starts in Mixed.
  EXPECT_EQ(Compact("abcdef"), (std::vector<int>{810, 32, 94, 178}));
  EXPECT_EQ(Compact("abcdef\x80" "1234567"),
            (std::vector<int>{810, 32, 94, 178, 913, 0x80, 32, 94, 156, 7 * 30 + 28}));

  // 44 digits: 15 codewords after the latch; 45: those and one more, 10 plus the last digit.
  const std::string digits44(44, '7');
  EXPECT_EQ(Compact(digits44).size(), 16u);
  std::vector<int> digits45 = Compact(digits44 + "5");
  ASSERT_EQ(digits45.size(), 17u);
  EXPECT_EQ(digits45[16], 15);

  // MicroPDF417 always starts with a latch, PDF417 only for a run that is not text.
  EXPECT_EQ(Compact("ABCDE", true)[0], 900);
  EXPECT_EQ(Compact("ABCDE", false)[0], 1);
  // Shorter text is not worth a latch: a byte run.
  EXPECT_EQ(Compact("AB", false), (std::vector<int>{901, 'A', 'B'}));
}

TEST(Pdf417Compaction, OverflowIsTooManyCodewords) {
  int error = 0;
  Compact(std::string(1110, '\x80'), false, &error);  // 925 codewords and the latch
  EXPECT_EQ(error, 0);
  Compact(std::string(1111, '\x80'), false, &error);
  EXPECT_EQ(error, kErrPdfCodewords);
  Compact(std::string(1851, 'a'), false, &error);  // LL and 1851 letters: over 1850 text values
  EXPECT_EQ(error, kErrPdfCodewords);
}

TEST(Pdf417Layout, RulesAndLimits) {
  pdf417::Layout l;
  // Both forced but too small: the automatic choice.
  ASSERT_EQ(pdf417::ChoosePdf417Layout(10, 2, 2, 2, &l), 0);
  EXPECT_EQ(l.columns, 3);
  EXPECT_EQ(l.rows, 6);
  // Level 8: 512 error-correction codewords leave 416.
  EXPECT_EQ(pdf417::ChoosePdf417Layout(416, 8, 0, 0, &l), 0);
  EXPECT_EQ(pdf417::ChoosePdf417Layout(417, 8, 0, 0, &l), kErrPdfCodewords);

  // The automatic choice fits every total up to 928 within 90 rows and 928 places.
  for (int total = 3; total <= 928; ++total) {
    ASSERT_EQ(pdf417::ChoosePdf417Layout(total - 2, 0, 0, 0, &l), 0) << total;
    EXPECT_GE(l.rows, 3);
    EXPECT_LE(l.rows, 90);
    EXPECT_LE(l.columns, 30);
    EXPECT_LE(l.rows * l.columns, 928) << total;
    EXPECT_GE(l.rows * l.columns, total);
  }
  // Short data: three rows whether the columns are chosen or forced.
  ASSERT_EQ(pdf417::ChoosePdf417Layout(2, 0, 0, 0, &l), 0);
  EXPECT_EQ(l.rows, 3);
  ASSERT_EQ(pdf417::ChoosePdf417Layout(2, 2, 0, 10, &l), 0);
  EXPECT_EQ(l.rows, 3);
  EXPECT_EQ(l.columns, 10);

  struct Bad {
    int n, security, rows, cols, error;
  } bad[] = {
      {10, 2, 0, 31, kErrPdfTooManyCols}, {10, 2, 0, -1, kErrPdfTooFewCols},
      {100, 2, 0, 1, kErrPdfTooManyRows}, {10, 2, 2, 0, kErrPdfTooFewRows},
      {10, 2, 91, 1, kErrPdfTooManyRows}, {10, 2, 90, 30, kErrPdfTooLarge},
      {10, 2, 3, 0, 0},                   {10, 2, 90, 0, 0},
      {10, 2, INT_MAX, 0, kErrPdfTooManyRows}, {10, 2, 0, INT_MAX, kErrPdfTooManyCols},
      {10, 2, INT_MAX, INT_MAX, kErrPdfTooManyCols}, {10, 2, INT_MIN, 0, kErrPdfTooFewCols},
  };
  for (const Bad& b : bad)
    EXPECT_EQ(pdf417::ChoosePdf417Layout(b.n, b.security, b.rows, b.cols, &l), b.error)
        << b.rows << " x " << b.cols;
}

TEST(Pdf417Layout, MicroSizes) {
  pdf417::Layout l;
  ASSERT_EQ(pdf417::ChooseMicroLayout(21, 0, 0, &l), 0);
  EXPECT_EQ(l.columns, 2);
  EXPECT_EQ(l.rows, 17);
  ASSERT_EQ(pdf417::ChooseMicroLayout(126, 0, 0, &l), 0);
  EXPECT_EQ(l.columns, 4);
  EXPECT_EQ(l.rows, 44);
  EXPECT_EQ(pdf417::ChooseMicroLayout(127, 0, 0, &l), kErrPdfCodewords);
  EXPECT_EQ(pdf417::ChooseMicroLayout(5, 7, 3, &l), kErrPdfCodewords);  // not a size
  // Only rows given: the first column count with a size of at least that many rows.
  ASSERT_EQ(pdf417::ChooseMicroLayout(5, 12, 0, &l), 0);
  EXPECT_EQ(l.columns, 1);
  EXPECT_EQ(l.rows, 14);
  // A forced column count outside 1-4 is refused, never looked up.
  EXPECT_EQ(pdf417::ChooseMicroLayout(5, 0, 7, &l), kErrPdfTooManyCols);
  EXPECT_EQ(pdf417::ChooseMicroLayout(5, 0, 1000000, &l), kErrPdfTooManyCols);
  EXPECT_EQ(pdf417::ChooseMicroLayout(5, 0, -3, &l), kErrPdfTooFewCols);
  EXPECT_EQ(pdf417::ChooseMicroLayout(30, 0, 1, &l), kErrPdfTooManyRows);  // no 1-column size holds 30
  EXPECT_EQ(pdf417::ChooseMicroLayout(5, 45, 0, &l), kErrPdfTooManyCols);  // no size has 45 rows
  // A forced size that is too small gives way to the automatic one.
  ASSERT_EQ(pdf417::ChooseMicroLayout(30, 4, 4, &l), 0);
  EXPECT_EQ(l.columns, 2);
}

TEST(Pdf417Build, SymbolsAndGeometry) {
  // Empty data is refused rather than printed as a symbol without data.
  EXPECT_EQ(Build("", pdf417::Variant::kFull, 2, 0, 0, &g_symbol), kErrPdfNoData);
  EXPECT_EQ(Build("", pdf417::Variant::kMicro, 2, 0, 0, &g_symbol), kErrPdfNoData);
  EXPECT_EQ(Build("A", pdf417::Variant::kMicro, 9, 0, 0, &g_symbol), kErrPdfSecurity);

  // MicroPDF417 with 21 data codewords: 2 x 17, 24 places for data, 3 pads of 901.
  const std::string latchAnd40Capitals(40, 'A');  // 900 and 20 codewords
  ASSERT_EQ(Build(latchAnd40Capitals, pdf417::Variant::kMicro, 0, 0, 0, &g_symbol), 0);
  EXPECT_EQ(g_symbol.Columns(), 2);
  EXPECT_EQ(g_symbol.Rows(), 17);
  EXPECT_EQ(g_symbol.codewords[20], 0);
  for (int i = 21; i < 24; ++i) EXPECT_EQ(g_symbol.codewords[i], 901);

  // Length descriptor counts itself and the pads; check words make every syndrome zero.
  ASSERT_EQ(Build("ABC", pdf417::Variant::kFull, 2, 0, 0, &g_symbol), 0);
  EXPECT_EQ(g_symbol.Columns(), 3);
  EXPECT_EQ(g_symbol.Rows(), 5);
  EXPECT_EQ(g_symbol.codewords[0], 7);
  EXPECT_EQ(g_symbol.codewords[5], 901);
  EXPECT_EQ(g_symbol.codewords[6], 901);
  EXPECT_TRUE(pdfread::SyndromesZero(std::vector<int>(g_symbol.codewords.begin(), g_symbol.codewords.begin() + g_symbol.count), 8));

  // Truncated PDF417 of c columns: 17 c + 35 modules, the last a bar; full: 17 c + 69.
  uint8_t modules[pdf417::kMaxRowModules];
  ASSERT_EQ(Build("Truncated", pdf417::Variant::kTruncated, 1, 0, 4, &g_symbol), 0);
  EXPECT_EQ(g_symbol.WriteRow(0, modules), 17 * 4 + 35);
  EXPECT_EQ(modules[17 * 4 + 34], 1);
  EXPECT_EQ(modules[17 * 4 + 33], 0);

  // The symbol object: module width as requested, rows 3 (PDF417) or 2 (MicroPDF417) modules
  // high, no quiet zone.
  SymbolParams params{};
  params.barCodeType = kTypePdf417;
  params.moduleWidth = 3;
  params.pdfSecurity = 2;
  params.forcedCol = 4;
  CBarcodeObject full(params, "Geometry", "");
  ASSERT_EQ(full.m_error, 0);
  EXPECT_EQ(full.m_width, (17 * 4 + 69) * 3);
  EXPECT_EQ(full.m_height, full.m_rowCount * 9);
  params.barCodeType = kTypeMicroPdf417;
  params.forcedCol = 3;
  CBarcodeObject micro(params, "Geometry", "");
  ASSERT_EQ(micro.m_error, 0);
  EXPECT_EQ(micro.m_width, (17 * 3 + 31) * 3);
  EXPECT_EQ(micro.m_height, micro.m_rowCount * 6);
  params.rotation = 4;
  CBarcodeObject turned(params, "Geometry", "");
  EXPECT_EQ(turned.m_error, kErrRotation);
}

// The bars the drawing takes from a row are the row's modules: every run of bars, bars that meet
// at a pattern's edge (row address and codeword, the closing bar) as one.
TEST(Pdf417Build, RowRunsAreTheRowModules) {
  struct Case {
    const char* data;
    pdf417::Variant variant;
    int columns;
  };
  const Case cases[] = {
      {"Full rows 0123456789 abc", pdf417::Variant::kFull, 5},
      {"Truncated rows", pdf417::Variant::kTruncated, 2},
      {"Micro one", pdf417::Variant::kMicro, 1},
      {"Micro with a centre row address 4711", pdf417::Variant::kMicro, 3},
      {"Micro four columns, enough data for many rows of them 0123456789", pdf417::Variant::kMicro, 4},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Build(c.data, c.variant, 1, 0, c.columns, &g_symbol), 0) << c.data;
    for (int row = 0; row < g_symbol.Rows(); ++row) {
      uint8_t modules[pdf417::kMaxRowModules];
      const int width = g_symbol.WriteRow(row, modules);
      pdf417::BarRun runs[pdf417::kMaxRowRuns];
      const int count = g_symbol.WriteRowRuns(row, runs);
      std::vector<uint8_t> fromRuns(static_cast<size_t>(width), 0);
      for (int k = 0; k < count; ++k) {
        ASSERT_LT(runs[k].start, runs[k].end);
        if (k > 0) {
          ASSERT_LT(runs[k - 1].end, runs[k].start) << c.data << " row " << row;  // a space between
        }
        for (int m = runs[k].start; m < runs[k].end; ++m) fromRuns[static_cast<size_t>(m)] = 1;
      }
      EXPECT_EQ(fromRuns, std::vector<uint8_t>(modules, modules + width)) << c.data << " row " << row;
    }
  }
}
