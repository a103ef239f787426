// Code 16K and Code 49 through the real print path: drawn on a page and rendered to the
// clipboard in four rotations, every line of the picture checked against the module lines;
// measured and fitted; and bad requests reported on the page and in the record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "barcode/engine/engine.h"
#include "barcode/frontend/CbcHDC.h"
#include "decode_support.h"
#include "stacked_test_support.h"

namespace {

struct Sample {
  const char* code;
  int type;
  const char* data;
};
const Sample kSamples[] = {
    {"C16K", kTypeCode16K, "Quellor C16K 0123456789"},
    {"C49", kTypeCode49, "CODE 49 Quellor 12345"},
};

constexpr int kDpi = 600;
constexpr int kModulePx = 6;    // S1=6 at 600 dpi
constexpr int kRowPx = 70;      // H=3 (mm) at 600 dpi

using DarkAt = std::function<bool(int, int)>;

// Reads the lines of a stacked symbol back from a picture in which it lies turned by
// `rotation`: module and row sizes come from the picture, every module is sampled at its centre.
std::vector<std::string> LinesFromPicture(const DarkAt& dark, int width, int height, int rotation,
                                          int rows) {
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (dark(x, y)) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  if (right < 0) return {};
  const bool turned = rotation == 1 || rotation == 3;
  const int alongU = turned ? bottom - top : right - left;
  const int alongV = turned ? right - left : bottom - top;
  const int m = (alongU + 1) / 81;
  const int h = (alongV - (rows + 1) * m) / rows;
  auto at = [&](int u, int v) {
    switch (rotation) {
      case 0: return dark(left + u, top + v);
      case 1: return dark(left + v, bottom - 1 - u);
      case 2: return dark(right - 1 - u, bottom - 1 - v);
      default: return dark(right - 1 - v, top + u);
    }
  };
  std::vector<std::string> lines;
  int v = 0;
  for (int k = 0; k < 2 * rows + 1; ++k) {
    const int lineHeight = k % 2 == 0 ? m : h;
    std::string line;
    for (int j = 0; j < 81; ++j) line += at(j * m + m / 2, v + lineHeight / 2) ? '1' : '0';
    lines.push_back(line);
    v += lineHeight;
  }
  return lines;
}

std::string Request(const Sample& s, int rotation) {
  return std::string("C=") + s.code + ",B=0,H=3,S1=6,R=" + std::to_string(rotation) + ",D=" +
         s.data;
}

}  // namespace

TEST(StackedPrint, DrawnLinesAreTheModuleLines) {
  for (const Sample& s : kSamples) {
    const auto built = stackedtest::Build(s.type, s.data);
    ASSERT_EQ(built.error, 0) << s.data;
    const int rows = static_cast<int>(built.lines.size()) / 2;
    const int height = (rows + 1) * kModulePx + rows * kRowPx;
    for (int rotation = 0; rotation < 4; ++rotation) {
      decodetest::Printed p = decodetest::PrintOnPage(
          Request(s, rotation), kDpi, rotation, decodetest::Extent{81 * kModulePx, height}, 30,
          height);
      ASSERT_EQ(p.result, 1) << s.code << " rotation " << rotation << ": " << p.error;
      HDC dc = p.page->dc;
      const auto lines = LinesFromPicture(
          [dc](int x, int y) { return enginetest::IsDark(GetPixel(dc, x, y)); }, p.width,
          p.height, rotation, rows);
      EXPECT_EQ(lines, built.lines) << s.code << " rotation " << rotation;
      // The symbol keeps the size it was built with: 81 modules, r + 1 lines and r rows.
      RECT r = enginetest::DarkBounds(dc, p.width, p.height);
      const bool turned = rotation == 1 || rotation == 3;
      EXPECT_EQ(turned ? r.right - r.left : r.bottom - r.top, height) << s.code;
      EXPECT_EQ(turned ? r.bottom - r.top : r.right - r.left, 81 * kModulePx - 1) << s.code;
    }
  }
}

TEST(StackedPrint, ClipboardBitmapHoldsTheModuleLines) {
  decodetest::Host& host = decodetest::Host::Get();
  ASSERT_NE(host.module, nullptr);
  auto printCB = reinterpret_cast<BarcodePrintCBProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(host.module, "BarcodePrintCB")));
  ASSERT_NE(printCB, nullptr);
  for (const Sample& s : kSamples) {
    const auto built = stackedtest::Build(s.type, s.data);
    const int rows = static_cast<int>(built.lines.size()) / 2;
    for (int rotation = 0; rotation < 4; ++rotation) {
      enginetest::Page page(400, 300, kDpi);
      const std::string request = Request(s, rotation);
      PrintRequestItem item{};
      item.structVersion = 3;
      item.x = 10;
      item.y = 10;
      item.text = request.c_str();
      item.textLength = static_cast<int32_t>(request.size());
      ASSERT_EQ(printCB(page.dc, &item, 1, kDpi, kDpi), 1) << (item.errorText ? item.errorText : "");
      ASSERT_TRUE(OpenClipboard(nullptr));
      HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
      ASSERT_NE(bitmap, nullptr);
      BITMAP info{};
      ASSERT_GT(GetObjectA(bitmap, sizeof(info), &info), 0);
      HDC memory = CreateCompatibleDC(nullptr);
      HGDIOBJ previous = SelectObject(memory, bitmap);
      const bool turned = rotation == 1 || rotation == 3;
      const int height = (rows + 1) * kModulePx + rows * kRowPx;
      // The bitmap is the symbol, turned, with nothing around it.
      EXPECT_EQ(turned ? info.bmHeight : info.bmWidth, 81 * kModulePx) << s.code << " " << rotation;
      EXPECT_EQ(turned ? info.bmWidth : info.bmHeight, height) << s.code << " " << rotation;
      const auto lines = LinesFromPicture(
          [memory](int x, int y) { return enginetest::IsDark(GetPixel(memory, x, y)); },
          info.bmWidth, info.bmHeight, rotation, rows);
      EXPECT_EQ(lines, built.lines) << s.code << " rotation " << rotation;
      SelectObject(memory, previous);
      DeleteDC(memory);
      CloseClipboard();
    }
  }
}

TEST(StackedPrint, MeasureAndFitting) {
  enginetest::TestRoot();
  enginetest::Page page(100, 100, 300);
  CbcWinHDC surface(page.dc);
  for (int rotation = 0; rotation < 4; ++rotation) {
    // Code 49 "CODE 49": two rows; Code 16K "ABC": two rows.
    for (int type : {kTypeCode49, kTypeCode16K}) {
      SymbolHandle h = InternalEngineCreate(type, rotation, 0, 3, 40, 2, "", 20, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      const int32_t size = InternalEngineMeasure(&surface, h, type == kTypeCode49 ? "CODE 49" : "ABC", "");
      InternalEngineFree(h);
      EXPECT_EQ(size & 0xFFFF, 81 * 3) << type << " rotation " << rotation;
      EXPECT_EQ(size >> 16, 3 * 3 + 2 * 40) << type << " rotation " << rotation;
    }
  }
  // A total width of 81 × 7 pixels fits a module of 7 pixels.
  for (int rotation : {0, 1}) {
    const std::string request = "C=C16K,B=567px,H=3,R=" + std::to_string(rotation) + ",D=ABC";
    decodetest::Printed p =
        decodetest::PrintOnPage(request, kDpi, rotation, decodetest::Extent{600, 200}, 20, 200);
    ASSERT_EQ(p.result, 1) << p.error;
    RECT r = enginetest::DarkBounds(p.page->dc, p.width, p.height);
    EXPECT_EQ(rotation == 0 ? r.right - r.left : r.bottom - r.top, 81 * 7 - 1);
  }
}

TEST(StackedPrint, BadRequestsReachRecordAndPage) {
  const std::string tooMuch = "-34: More than the maximum amount of data has been entered\n";
  const std::string invalid = "-9: Bar Code Generation error (Invalid char for this Barcode?)\n";
  const std::string moduleWidth = "-25: Module width is less than 1 pixel\n";
  struct Case {
    std::string request;
    std::string expected;
  } cases[] = {
      {"C=C16K,B=0,D=" + std::string(155, '1'), tooMuch},
      {"C=C16K,B=0,D=" + std::string(78, 'A'), tooMuch},    // seventeen rows
      {"C=C16KC,B=0,D=12A4", invalid},
      {"C=C16KA,B=0,D=abc", invalid},
      {"C=C16K,B=0,R=7,D=ABC", "-11: rotation is out of range \n"},
      {"C=C16KB,B=0,AN=25,D=ABC", "-17: alignment error\n"},
      {"C=C49,B=0,D=" + std::string(82, 'A'), tooMuch},
      {"C=C49,B=0,D=" + std::string(50, 'A'), tooMuch},     // eight data rows
      {"C=C49,B=0,D=AB\xF0", invalid},
      {"C=C49,B=0,R=5,D=ABC", "-11: rotation is out of range \n"},
      {"C=C16K,B=0,S1=0,D=ABC", moduleWidth},
      {"C=C16KC,B=0,S1=-5,D=12", moduleWidth},
      {"C=C49,B=0,S1=0,D=ABC", moduleWidth},
      {"C=C49,B=0,S1=-5,D=ABC", moduleWidth},
  };
  for (const Case& c : cases) {
    decodetest::Printed p =
        decodetest::PrintOnPage(c.request, 300, 0, decodetest::Extent{1500, 400}, 20, 100);
    EXPECT_EQ(p.result, 0) << c.request;
    EXPECT_EQ(p.error, c.expected) << c.request;
    RECT drawn = enginetest::DarkBounds(p.page->dc, p.width, p.height);
    EXPECT_GE(drawn.left, 20) << c.request;
    EXPECT_GE(drawn.top, 120) << c.request;
    EXPECT_GT(drawn.bottom, drawn.top + 40) << c.request;  // the report's four lines
  }
}
