// The print step and the failure report: error texts, the report drawn on the page, the
// failure buffer, and the clipboard path.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "barcode/engine/backend.h"
#include "barcode/frontend/CbcHDC.h"
#include "barcode/frontend/barcode.h"
#include "barcode/frontend/defaults.h"
#include "barcode/frontend/print_options.h"
#include "barcode/frontend/print_step.h"
#include "engine_test_support.h"

using enginetest::Page;

namespace {

std::string Format(int code, const char* data, int refusal = kRefusalCharacter) {
  char buffer[kFailureBufferSize];
  std::snprintf(buffer, sizeof(buffer), ErrorTextForCode(code, refusal), code, data);
  return buffer;
}

class PrintStep : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::TestRoot();
    InitDefaultsRecord();
  }
  void TearDown() override { InitDefaultsRecord(); }
};

// Horizontal bands of rows holding dark pixels.
int DarkBands(HDC dc, int width, int height, int* firstRow) {
  int bands = 0;
  bool inBand = false;
  *firstRow = -1;
  for (int y = 0; y < height; ++y) {
    bool dark = false;
    for (int x = 0; x < width && !dark; ++x) dark = enginetest::IsDark(GetPixel(dc, x, y));
    if (dark && *firstRow < 0) *firstRow = y;
    if (dark && !inBand) ++bands;
    inBand = dark;
  }
  return bands;
}

// A Code 128 request placed by its bars' bottom-left corner (anchor 16) at (20, 100).
PrintRequestItem Code128At20x100() {
  PrintRequestItem request{};
  request.symbologyId = 9;
  request.narrowBarWidth = 2;
  request.height = 60;
  request.x = 20;
  request.y = 100;
  return request;
}

PrintOptions BottomLeftOptions() {
  PrintOptions options{};
  options.barRatio = 30;
  options.anchor = 16;
  return options;
}

}  // namespace

TEST_F(PrintStep, ErrorTexts) {
  struct Case {
    int code;
    const char* data;
    const char* expected;
  } cases[] = {
      {-9, "x", "-9: Bar Code Generation error (Invalid char for this Barcode?)"},
      {-2, "ABC", "-2: Text string too long: \"ABC\""},
      {-3, "ABC", "-3: Text string too long \"ABC\""},
      {-5, "x", "-5: NULL,"},
      {-16, "", "-16: No bar code data"},
      {-17, "", "-17: alignment error"},
      {-50, "x",
       "-50: The bar code generated is too large either because or forcedRow and/or forcedCol "
       "settings along with amount of data and pdfSecurity level"},
      {-71, "x", "-71: Maxicode invalid 'ship to postal code'"},
      {-83, "x", "-83: Maxicode: invalid 'ship to state'"},
      {-99, "x", "-99: NULL,"},
      {-120, "ABC", "Quellor: generic: unknown error -120 on \"ABC\""},
      {-122, "x", "-122: Data Matrix module size (S1=, B=) out of range or symbol too large"},
      {-131, "x", "-131: QR Code version (QRV=) out of range"},
      {-133, "x", "-133: QR Code module size (S1=, B=) out of range or symbol too large"},
      {-134, "x", "-134: QR Code quiet zone (DMM=) out of range"},
      {INT_MIN, "ABC", "Quellor: generic: unknown error -2147483648 on \"ABC\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.code, c.data), c.expected) << c.code;

  // A refusal's cause changes the text of -9 only.
  struct Refusal {
    int code;
    int refusal;
    const char* expected;
  } refusals[] = {
      {-9, kRefusalCharacter, "-9: Bar Code Generation error (Invalid char for this Barcode?)"},
      {-9, kRefusalTooLong, "-9: Bar Code Generation error (data too long for this Barcode)"},
      {-9, kRefusalTooShort, "-9: Bar Code Generation error (data too short for this Barcode)"},
      {-9, kRefusalLength, "-9: Bar Code Generation error (data length not allowed for this Barcode)"},
      {-9, kRefusalUpcENumberSystem, "-9: Bar Code Generation error (UPC-E takes number system 0 or 1 only)"},
      {-9, kRefusalUpcEZeroSuppression,
       "-9: Bar Code Generation error (UPC-E: these digits cannot be zero-suppressed)"},
      {-9, 99, "-9: Bar Code Generation error (Invalid char for this Barcode?)"},
      {-2, kRefusalTooLong, "-2: Text string too long: \"x\""},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(Format(r.code, "x", r.refusal), r.expected) << r.code << " " << r.refusal;
}

TEST_F(PrintStep, ReportOnPageAndInRecord) {
  const std::string request = "C=39,D=a~";
  for (int onPage : {0, 1}) {
    TheDefaults().errorTextOnPage = onPage;
    Page page(1200, 600, 300);
    CbcWinHDC surface(page.dc);
    PrintRequestItem record{};
    record.x = 100;
    record.y = 200;
    record.text = request.c_str();
    record.textLength = static_cast<int32_t>(request.size());
    ReportRequestError(&surface, &record, "%d: %s", -9, "failed");
    ASSERT_NE(record.errorText, nullptr);
    EXPECT_STREQ(record.errorText, "-9: failed\n");
    int first = -1;
    int bands = DarkBands(page.dc, 1200, 600, &first);
    if (onPage == 0) {
      EXPECT_EQ(bands, 0);
    } else {
      EXPECT_EQ(bands, 4);  // header, failure text, closing line, request text
      EXPECT_GE(first, 200);
      RECT r = enginetest::DarkBounds(page.dc, 1200, 600);
      EXPECT_GE(r.left, 100);
      EXPECT_LT(r.left, 110);
    }
  }
}

TEST_F(PrintStep, FailureTextIsCut) {
  TheDefaults().errorTextOnPage = 0;
  PrintRequestItem record{};
  const std::string longText(3000, 'x');
  ReportRequestError(nullptr, &record, "%s", longText.c_str());
  ASSERT_NE(record.errorText, nullptr);
  EXPECT_EQ(std::string(record.errorText), std::string(1998, 'x') + "\n");
  // A report whose value is the previous failure text.
  ReportRequestError(nullptr, &record, "again: %s", LastFailureText());
  EXPECT_EQ(std::string(record.errorText).substr(0, 8), "again: x");
  EXPECT_EQ(std::string(record.errorText).size(), 1999u);
}

const char* const kLongText =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ";

TEST_F(PrintStep, EngineErrorsReachRecordAndOptions) {
  TheDefaults().errorTextOnPage = 0;
  struct Case {
    int id;
    const char* data;
    int check;
    const char* expected;
    int rotation = 0;
    int anchor = 6;
    const char* text = nullptr;  // human-readable text when it differs from the data
    int moduleWidth = 2;
    int clipboard = 0;
  } cases[] = {
      {5, "a~", 1, "-9: Bar Code Generation error (Invalid char for this Barcode?)\n"},
      {12, "12AB", 1, "-9: Bar Code Generation error (Invalid char for this Barcode?)\n"},
      {47, "123", 1, "-9: Bar Code Generation error (data too short for this Barcode)\n"},
      {13, "12345678901X", 1, "-9: Bar Code Generation error (Invalid char for this Barcode?)\n"},
      // The cause of a refusal reaches the text, drawn or rendered for the clipboard.
      {13, "40063813339312345678", 1, "-9: Bar Code Generation error (data too long for this Barcode)\n"},
      {27, "21234500005", 1, "-9: Bar Code Generation error (UPC-E takes number system 0 or 1 only)\n",
       0, 6, nullptr, 2, 1},
      {30, "123456789012", 1, "-9: Bar Code Generation error (data too long for this Barcode)\n",
       0, 6, nullptr, 2, 1},
      {9, "", 1, "-16: No bar code data\n"},
      {5, "ABC", 3, "-7: checkSum out of range\n"},
      {9, nullptr, 1, nullptr},
      {9, "ABC", 1, "-11: rotation is out of range \n", 7},
      {9, "ABC", 1, "-17: alignment error\n", 0, 25},
      {9, "ABC", 1, "-3: Text string too long \"ABC\"\n", 0, 6, kLongText},
      {9, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", 1,
       "-34: More than the maximum amount of data has been entered\n", 0, 6, nullptr, 1 << 20},
  };
  const std::string tooLong(101, 'A');
  for (const Case& c : cases) {
    const char* data = c.expected ? c.data : tooLong.c_str();
    Page page(800, 400, 300);
    CbcWinHDC surface(page.dc);
    PrintRequestItem request{};
    request.symbologyId = c.id;
    request.narrowBarWidth = c.moduleWidth;
    request.height = 60;
    request.checkDigit = c.check;
    request.x = 20;
    request.y = 20;
    PrintOptions options{};
    options.barRatio = 30;
    options.anchor = c.anchor;
    options.rotation = c.rotation;
    options.clipboard = c.clipboard;
    options.bitmapXResolution = 300;
    options.bitmapYResolution = 300;
    const char* text = c.text ? c.text : data;
    int result = PrintSingleSymbol(&surface, data, text, &request, &options, kBackendInternal);
    EXPECT_EQ(result, kPrintStepReported) << c.id << " " << data;
    ASSERT_NE(request.errorText, nullptr);
    std::string expected = c.expected ? c.expected
                                      : "-2: Text string too long: \"" + tooLong + "\"\n";
    EXPECT_EQ(std::string(request.errorText), expected) << c.id;
    EXPECT_EQ(options.errorText, request.errorText);
  }
}

TEST_F(PrintStep, PrintsAndClipboardDrawsNothingOnThePage) {
  for (int clipboard : {0, 1}) {
    Page page(800, 400, 300);
    CbcWinHDC surface(page.dc);
    PrintRequestItem request = Code128At20x100();
    PrintOptions options = BottomLeftOptions();
    options.clipboard = clipboard;
    options.bitmapXResolution = 200;
    options.bitmapYResolution = 200;
    EXPECT_EQ(PrintSingleSymbol(&surface, "Hello", "Hello", &request, &options, kBackendInternal),
              kPrintStepOk);
    RECT r = enginetest::DarkBounds(page.dc, 800, 400);
    if (clipboard) {
      EXPECT_EQ(r.left, -1);
    } else {
      EXPECT_EQ(r.left, 20);
      EXPECT_EQ(r.bottom, 100);  // anchor 16: bottom-left corner of the bars
    }
  }
}

// The annotation value of a request sizes the text font; a huge one is held, not overflowed
// (the sanitizer build fails on the overflow), and the bars still print.
TEST_F(PrintStep, HugeAnnotationValueIsHeld) {
  TheDefaults().errorTextOnPage = 0;
  for (int annotation : {10000000, INT_MAX}) {
    Page page(800, 400, 300);
    CbcWinHDC surface(page.dc);
    PrintRequestItem request = Code128At20x100();
    request.annotation = annotation;
    PrintOptions options = BottomLeftOptions();
    EXPECT_EQ(PrintSingleSymbol(&surface, "124", "124", &request, &options, kBackendInternal),
              kPrintStepOk)
        << annotation;
    EXPECT_EQ(enginetest::DarkBounds(page.dc, 800, 400).left, 20) << annotation;  // the bars
  }
}

// A text a metre high (A=1000) is held to a cell of 256 device pixels: the clipboard bitmap of
// the symbol stays a few megabytes, where it took a gigabyte and seconds before.
TEST_F(PrintStep, HugeAnnotationTextIsBounded) {
  TheDefaults().errorTextOnPage = 0;
  Page page(80, 40, 300);
  CbcWinHDC surface(page.dc);
  PrintRequestItem request = Code128At20x100();
  request.annotation = 1000;
  PrintOptions options = BottomLeftOptions();
  options.clipboard = 1;
  options.bitmapXResolution = 300;
  options.bitmapYResolution = 300;
  ASSERT_EQ(PrintSingleSymbol(&surface, "QUELLOR-4.1.3", "QUELLOR-4.1.3", &request, &options, kBackendInternal),
            kPrintStepOk);
  int width = 0, height = 0;
  std::vector<uint8_t> rows;
  ASSERT_TRUE(QuellorReadMonoBmp(QuellorClipboardPath(), &width, &height, &rows));
  EXPECT_LE(height, 60 + 256 + 8) << "bars of 60 px, text of at most 256 px";
  EXPECT_LE(width, 13 * 256) << "13 characters, none wider than the cell is high";
}
