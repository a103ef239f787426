// Linear build: parameter checks and their precedence, data fitting, bounded rows, guard-bar
// classes, bearer bars and the element widths that are measured and drawn.
#include <gtest/gtest.h>

#include <string>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/engine.h"
#include "barcode/engine/linear/bar_row.h"
#include "barcode/engine/linear_build.h"
#include "barcode/frontend/CbcHDC.h"
#include "engine_test_support.h"

using enginetest::Page;

namespace {

// Everything not set here is zero: no rotation, no text, no add-on, no check character and a ratio
// of 0, which the build accepts. Each test then changes just the fields it is about.
SymbolParams Params(int type) {
  SymbolParams p{};
  p.barCodeType = type;
  p.moduleWidth = 2;
  p.barHeight = 60;
  return p;
}

class LinearBuild : public ::testing::Test {
 protected:
  void SetUp() override { enginetest::TestRoot(); }
};

}  // namespace

// The constructor does the whole build and leaves the outcome in m_error. Checking goes on after a
// failure and a later error overwrites an earlier one, so the order of the checks decides what a
// caller sees: text position 9 with check sum 3 reports the check sum. Reordering the checks
// changes these results.
TEST_F(LinearBuild, ErrorsAndPrecedence) {
  // A large ratio packs wide and narrow as wide * 100 + narrow: 503 is 5 to 3, while 5111 is 51 to
  // 11 and is refused for the narrow part.
  struct Case {
    int type;
    int rotation, textPosition, supplement, ratio, checkSum;
    std::string data;
    int expected;
    const char* comment;
  } cases[] = {
      {kTypeCode128, 0, 0, 0, 0, 0, "ABC", 0, "builds"},
      {kTypeCode128, 7, 0, 0, 0, 0, "ABC", kErrRotation, "rotation out of range"},
      {kTypeCode39, 7, 0, 0, 0, 0, "a~", kErrEncoding, "-9 replaces -11"},
      {kTypeCode128, 7, 9, 0, 0, 0, "ABC", kErrRotation, "-11 is checked after -12"},
      {kTypeCode128, 0, 9, 0, 0, 0, "ABC", kErrTextPosition, ""},
      {kTypeEan13, 0, 0, 3, 0, 0, "123", kErrSupplement, ""},
      {kTypeCode39, 0, 0, 0, 21, 0, "ABC", kErrRatio, ""},
      {kTypeCode39, 0, 0, 0, 503, 0, "ABC", 0, "5:3 is a valid ratio"},
      {kTypeCode39, 0, 0, 0, 5111, 0, "ABC", kErrRatio, "narrow 11 out of range"},
      {kTypeCode39, 0, 0, 0, 0, 3, "ABC", kErrCheckSum, ""},
      {kTypeCode39, 0, 9, 0, 0, 3, "ABC", kErrCheckSum, "the last failing check stands"},
      {29, 0, 0, 0, 0, 0, "ABC", kErrBadType, "not an engine type"},
      {91, 0, 0, 0, 0, 0, "ABC", kErrBadType, ""},
      {kTypeCode128, 0, 0, 0, 0, 0, std::string(101, 'A'), kErrDataTooLong, "101 characters"},
      {kTypeCode128, 0, 0, 0, 0, 0, std::string(100, 'A'), 0, "100 characters"},
      {kTypeEan13, 0, 0, 0, 0, 0, std::string(150, '1'), kErrEncoding, "EAN data beyond the symbol"},
      {kTypeEan13, 7, 0, 0, 0, 0, std::string(14, '1'), kErrEncoding, "-9 replaces -11"},
      {kTypeCode128, 0, 0, 0, 0, 0, "", kErrNoData, "empty"},
      {kTypeCode39, 0, 0, 0, 0, 0, "", kErrNoData, "empty"},
      {kTypeGermanPtt, 0, 0, 0, 0, 0, "123456789012", kErrEncoding, "12 digits"},
      {kTypeCode128C, 0, 0, 0, 0, 0, "12A4", kErrEncoding, ""},
      // Full-ASCII forms double the characters: 100 lower-case letters need 200 Code 39
      // characters, more than the work buffer and the bar row hold.
      {kTypeCode39Ext, 0, 0, 0, 0, 0, std::string(100, 'a'), kErrDataTooLong, "row overflow"},
      {kTypeCode93Ext, 0, 0, 0, 0, 0, std::string(100, 'a'), kErrDataTooLong, "row overflow"},
      {kTypeCode39Ext, 0, 0, 0, 0, 0, std::string(40, 'a'), 0, "fits"},
  };
  for (const Case& c : cases) {
    SymbolParams p = Params(c.type);
    p.rotation = c.rotation;
    p.textPosition = c.textPosition;
    p.supplement = c.supplement;
    p.ratio = c.ratio;
    p.checkSum = c.checkSum;
    CBarcodeObject symbol(p, c.data.c_str(), "");
    EXPECT_EQ(symbol.m_error, c.expected) << c.type << " " << c.comment;
    // The module count is shared by all builds. Data that overflows the row must be refused
    // without the count passing the size of the row.
    EXPECT_LE(BarRowModuleCount, kBarRowModules);
  }
}

// Reads back the data as the build has fitted it. Short UPC and EAN data is filled with zeros on
// the right, and with an add-on the last 2 or 5 digits belong to that: "01234567890512" splits
// into eleven digits, the check digit 5 and the add-on 12, and the 5 is dropped. Codabar gets an A
// at each end that lacks a start or stop letter, so empty data ends as a single A.
TEST_F(LinearBuild, DataFitting) {
  struct Case {
    int type, supplement;
    const char* data;
    const char* fitted;
  } cases[] = {
      {kTypeUpcA, 0, "12345", "12345000000"},
      {kTypeUpcA, 2, "0123456789012", "0123456789012"},
      // A check digit given between the digits and the add-on is left out.
      {kTypeUpcA, 0, "012345678905", "01234567890"},
      {kTypeUpcA, 2, "01234567890512", "0123456789012"},
      {kTypeEan13, 0, "1234567890128", "123456789012"},
      {kTypeEan13, 5, "12345678901254321", "12345678901254321"},
      {kTypeEan13, 5, "123456789012854321", "12345678901254321"},
      {kTypeUpcE1, 2, "123456212", "12345612"},
      {kTypeEan8, 5, "1234567", "123456700000"},
      {kTypeUpcE0, 0, "123", "123000"},
      {kTypeCodabar, 0, "1234", "A1234A"},
      {kTypeCodabar, 0, "A1234", "A1234A"},
      {kTypeCodabar, 0, "B12C", "B12C"},
      {kTypeCodabar, 0, "", "A"},
  };
  for (const Case& c : cases) {
    SymbolParams p = Params(c.type);
    p.supplement = c.supplement;
    CBarcodeObject symbol(p, c.data, "");
    EXPECT_STREQ(symbol.m_data.CStr(), c.fitted) << c.data;
    EXPECT_EQ(symbol.m_error, 0) << c.data;
  }
}

// A refusal keeps -9 and its cause, for the failure text.
TEST_F(LinearBuild, RefusalCauses) {
  // The longest input is the digits plus a check digit plus the add-on. EAN-8 with a 2-digit
  // add-on allows 7 + 1 + 2 = 10, so eleven digits are too long. The German postal code takes 11
  // or 13 digits, which is why 12 has a cause of its own, neither too short nor too long.
  struct Case {
    int type, supplement;
    const char* data;
    int refusal;
  } cases[] = {
      {kTypeEan13, 0, "12345678901281", kRefusalTooLong},
      {kTypeEan8, 2, "96385074129", kRefusalTooLong},
      {kTypeUpcE0, 5, "1234565543219", kRefusalTooLong},
      {kTypePostnet, 0, "123456789012", kRefusalTooLong},
      {kTypePostnet, 0, "1234x", kRefusalCharacter},
      {kTypeGermanPtt, 0, "123", kRefusalTooShort},
      {kTypeGermanPtt, 0, "123456789012", kRefusalLength},
      {kTypeGermanPtt, 0, "12345678901234", kRefusalTooLong},
      {kTypeUpcE, 0, "21234500005", kRefusalUpcENumberSystem},
      {kTypeUpcE, 0, "01234500001", kRefusalUpcEZeroSuppression},
      {kTypeUpcE, 0, "0123450000X", kRefusalCharacter},
      {kTypeCode39, 0, "a~", kRefusalCharacter},
  };
  for (const Case& c : cases) {
    SymbolParams p = Params(c.type);
    p.supplement = c.supplement;
    CBarcodeObject symbol(p, c.data, "");
    EXPECT_EQ(symbol.m_error, kErrEncoding) << c.data;
    EXPECT_EQ(symbol.m_refusal, c.refusal) << c.data;
  }
}

// The check digit of 400638133393 is 1, and it takes the place of the underscore in a text that
// differs from the data. When text and data are equal, the symbol is not marked as differing.
TEST_F(LinearBuild, DifferingTextTakesCheckCharacter) {
  SymbolParams p = Params(kTypeEan13);
  CBarcodeObject symbol(p, "400638133393", "X-_");
  EXPECT_EQ(symbol.m_textDiffers, 1);
  EXPECT_STREQ(symbol.m_text.CStr(), "X-1");
  CBarcodeObject same(p, "400638133393", "400638133393");
  EXPECT_EQ(same.m_textDiffers, 0);
}

// For EAN 128 the readable text is built from the data, with the application identifiers 01 and 10
// in brackets, and the caller's text is dropped. The leading byte 129 does not appear in it.
TEST_F(LinearBuild, Gs1TextReplacesTheText) {
  const std::string data = std::string(1, static_cast<char>(129)) + "0112345678901231" +
                           "10ABC";
  CBarcodeObject symbol(Params(kTypeEan128), data.c_str(), "something else");
  EXPECT_EQ(symbol.m_error, 0);
  EXPECT_STREQ(symbol.m_text.CStr(), "(01)12345678901231(10)ABC");
}

// Bars are counted from 1. Class 0 runs the full height, 1 is a data bar shortened for the digits,
// and 2 belongs to the add-on. EAN-13 has 2 + 12 * 2 + 2 + 2 = 30 bars, so bar 31 opens the
// add-on; UPC-E has 17 and EAN-8 has 22. In UPC-A the first and last digits are full height too,
// so shortening starts at bar 5 and stops before bar 27.
TEST_F(LinearBuild, ClassifyEanUpcElement) {
  struct Case {
    int type, bar, expected;
  } cases[] = {
      {kTypeUpcA, 1, 0},  {kTypeUpcA, 4, 0},   {kTypeUpcA, 5, 1},   {kTypeUpcA, 14, 1},
      {kTypeUpcA, 15, 0}, {kTypeUpcA, 17, 1},  {kTypeUpcA, 27, 0},  {kTypeUpcA, 31, 2},
      {kTypeUpcE, 2, 0},  {kTypeUpcE, 3, 1},   {kTypeUpcE, 15, 0},  {kTypeUpcE, 18, 2},
      {kTypeUpcE1, 14, 1}, {kTypeEan13, 2, 0}, {kTypeEan13, 3, 1},  {kTypeEan13, 16, 0},
      {kTypeEan13, 28, 1}, {kTypeEan13, 29, 0}, {kTypeEan13, 31, 2}, {kTypeEan8, 11, 0},
      {kTypeEan8, 13, 1}, {kTypeEan8, 22, 0},  {kTypeEan8, 23, 2},  {kTypeCode128, 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyEanUpcElement(c.type, false, c.bar), c.expected) << c.type << "/" << c.bar;
  // With the second argument true, bar 5 falls back to class 0 although it is a data bar
  // otherwise.
  EXPECT_EQ(ClassifyEanUpcElement(kTypeUpcA, true, 5), 0);
}

// Width of the drawn symbol equals the measured one, extra dots included, and no element is
// drawn narrower than one pixel.
TEST_F(LinearBuild, MeasuredWidthIsDrawnWidth) {
  // The cases with module 1 matter most: an extra of -1 would make a narrow bar or space 0 dots
  // wide. It is held at one dot, and measuring must apply the same limit as drawing or the two
  // widths drift apart.
  struct Case {
    int type;
    const char* data;
    int module, ads, adb;
  } cases[] = {
      {kTypeCode128, "Hello", 2, 0, 0},  {kTypeCode128, "Hello", 3, 1, -1},
      {kTypeCode128, "Hello", 2, -1, 1}, {kTypeCode128, "Hello", 1, 0, -1},
      {kTypeCode39, "AB12", 2, 2, 0},    {kTypeCode39, "AB12", 1, -1, 0},
      {kTypeInterleaved2of5, "1234", 3, 0, -2},
  };
  for (const Case& c : cases) {
    Page page(1200, 200, 96);
    CbcWinHDC surface(page.dc);
    SymbolHandle h = InternalEngineCreate(c.type, 0, 0, c.module, 50, 0, "", 0, 0, 0, 0, 0, 0, 0,
                                          0, c.ads, c.adb, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    int32_t size = InternalEngineMeasure(&surface, h, c.data, "");
    // A result of zero or less is no size, so this must hold before the low 16 bits are read as
    // the width.
    ASSERT_GT(size, 0);
    ASSERT_EQ(InternalEngineDraw(&surface, 20, 20, 6, h, c.data, ""), 0);
    InternalEngineFree(h);
    // Row 40 crosses the bars, which start at y = 20 and are 50 high. The sum of the runs, bars
    // and spaces alike, is the drawn width.
    std::vector<int> runs = enginetest::RowRuns(page.dc, 40, 0, 1200);
    int drawn = 0;
    for (int r : runs) {
      drawn += r;
      EXPECT_GE(r, 1);
    }
    // The trailing bar ends the symbol; the measured width is the sum of the elements.
    EXPECT_EQ(drawn, size & 0xFFFF) << c.data << " module " << c.module << " ads " << c.ads
                                    << " adb " << c.adb;
  }
}

// Bearer bars depend on the bar height: 30 is still too low for them and 31 gets them.
TEST_F(LinearBuild, Itf14BearerBars) {
  struct Case {
    int barHeight;
    bool bearer;
  } cases[] = {{30, false}, {31, true}};
  for (const Case& c : cases) {
    Page page(600, 200, 96);
    CbcWinHDC surface(page.dc);
    SymbolHandle h = InternalEngineCreate(kTypeItf14, 0, 0, 2, c.barHeight, 0, "", 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(InternalEngineDraw(&surface, 20, 20, 6, h, "1234567890123", ""), 0);
    InternalEngineFree(h);
    // The row just inside the top edge is one solid bar when the bearer is drawn.
    std::vector<int> top = enginetest::RowRuns(page.dc, 21, 0, 600);
    // One run means the row is solid. Without the bearer, the same row cuts through the separate
    // bars and gives many runs.
    EXPECT_EQ(top.size() == 1, c.bearer) << c.barHeight;
    // For a height of 31 this is row 49, one above the symbol's last row.
    std::vector<int> bottom = enginetest::RowRuns(page.dc, 20 + c.barHeight - 2, 0, 600);
    EXPECT_EQ(bottom.size() == 1, c.bearer) << c.barHeight;
  }
}

TEST_F(LinearBuild, EanDataBarsAreShortenedForTheDigits) {
  Page page(600, 300, 96);
  CbcWinHDC surface(page.dc);
  SymbolHandle h = InternalEngineCreate(kTypeUpcA, 0, 0, 2, 100, 2, "", 30, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(InternalEngineDraw(&surface, 100, 20, 6, h, "03600029145", ""), 0);
  InternalEngineFree(h);
  // Guard bars run the full height; the first data bar (bar 5) stops T/2 above the bottom.
  std::vector<int> guard = enginetest::ColumnRuns(page.dc, 100, 0, 300);
  ASSERT_FALSE(guard.empty());
  EXPECT_EQ(guard[0], 100);
  // Bar 5 starts after the start guard (3 modules) and the first digit's 7 modules.
  int x = -1;
  // Ten modules of 2 pixels put the second digit at x = 120. A left-hand digit begins with a
  // space, so its first bar lies a little further on and has to be searched for. Row 30 is near
  // the top, well above where the shortened bar ends.
  for (int px = 100 + 20; px < 100 + 40; ++px) {
    if (enginetest::IsDark(GetPixel(page.dc, px, 30))) {
      x = px;
      break;
    }
  }
  ASSERT_GT(x, 0);
  std::vector<int> data = enginetest::ColumnRuns(page.dc, x, 0, 120);
  ASSERT_FALSE(data.empty());
  // With a text height of 30 the bar should be about 100 - 15 = 85 long. The limits leave room for
  // rounding and still catch a bar of full height. Looking at the first run alone keeps digits
  // further down the column out of the result.
  EXPECT_LT(data[0], 100);
  EXPECT_GT(data[0], 70);
}

// The check character appears in the text just when the style asks for it. For "ABC" in Code 39
// the values 10 + 11 + 12 = 33 give X, and for "123" the weighted sum 3 * 3 + 2 + 1 * 3 = 14 gives
// 6. The German postal code is also split by points, differently for 11 and 13 digits, with its
// check digit after a space.
TEST_F(LinearBuild, DrawnTextForms) {
  struct Case {
    int type, style, checkSum, textPosition;
    const char* data;
    const char* shown;
  } cases[] = {
      {kTypeGermanPtt, kStyleShowCheck, 0, 2, "21802580906", "21.802.580906 6"},
      {kTypeGermanPtt, 0, 0, 2, "2134807501640", "21348.075.016.40"},
      {kTypeGermanPtt, kStyleShowCheck, 0, 2, "2134807501640", "21348.075.016.40 1"},
      {kTypeCode39, kStyleAsterisks | kStyleShowCheck, 1, 2, "ABC", "*ABCX*"},
      {kTypeCode39, kStyleAsterisks, 0, 5, "ABC", "*ABC*"},
      {kTypeInterleaved2of5, kStyleShowCheck, 1, 1, "123", "1236"},
  };
  for (const Case& c : cases) {
    Page page(800, 300, 96);
    CbcWinHDC surface(page.dc);
    SymbolParams p = Params(c.type);
    p.textStyle = c.style;
    p.checkSum = c.checkSum;
    p.textPosition = c.textPosition;
    p.fontHeight = 20;
    CBarcodeObject symbol(p, c.data, "");
    ASSERT_EQ(symbol.m_error, 0) << c.data;
    // Drawing is what puts the text into its shown form, so m_text has to be read after this call.
    symbol.DrawLinear(&surface, 100, 100, 6);
    EXPECT_STREQ(symbol.m_text.CStr(), c.shown) << c.data;
  }
}
