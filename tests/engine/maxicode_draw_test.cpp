// MaxiCode drawing: hexagon geometry and symbol size by resolution, the symbol colour, the
// clipboard bitmap, and a page that cannot be drawn on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/engine.h"
#include "barcode/engine/maxicode/maxicode_draw.h"
#include "barcode/frontend/CbcHDC.h"
#include "decode_support.h"

using enginetest::Page;

namespace {

const char kMessage[] = "12345 6789 840 001 MAXICODE";

struct Symbol {
  explicit Symbol(int rotation, int color = 0)
      : handle(InternalEngineCreate(kTypeMaxiCode, rotation, color, 0, 0, 0, "", 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)) {}
  ~Symbol() { InternalEngineFree(handle); }
  SymbolHandle handle;
};

}  // namespace

TEST(MaxiCodeDraw, GeometryAndSizeByResolution) {
  struct Case {
    int dpi;
    int width, height, pitch;  // hexagon geometry before the large canvas takes over
    int symbolWidth, symbolHeight;
  } cases[] = {
      {300, 10, 12, 9, 300, 300},
      {200, 7, 8, 6, 210, 200},
      {203, 7, 8, 6, 210, 200},
      {600, 21, 24, 18, 630, 600},
      {96, 3, 4, 3, 100, 96},
  };
  for (const Case& c : cases) {
    MaxiGeometry g;
    ComputeMaxiGeometry(c.dpi, c.dpi, &g);
    EXPECT_EQ(g.width, c.width) << c.dpi;
    EXPECT_EQ(g.height, c.height) << c.dpi;
    EXPECT_EQ(g.pitch, c.pitch) << c.dpi;
    Page page(100, 100, c.dpi);
    CbcWinHDC surface(page.dc);
    Symbol symbol(1);
    const int32_t size = InternalEngineMeasure(&surface, symbol.handle, kMessage, "");
    EXPECT_EQ(size & 0xFFFF, c.symbolWidth) << c.dpi;
    EXPECT_EQ(size >> 16, c.symbolHeight) << c.dpi;
  }
}

TEST(MaxiCodeDraw, SymbolColourAndPlace) {
  Page page(400, 400, 300);
  CbcWinHDC surface(page.dc);
  Symbol red(0, static_cast<int>(RGB(200, 0, 0)));
  ASSERT_EQ(InternalEngineDraw(&surface, 50, 30, 6, red.handle, kMessage, ""), 0);
  RECT r = enginetest::DarkBounds(page.dc, 400, 400);
  EXPECT_EQ(r.left, 50 + 1);  // the stamp leaves one light pixel round the hexagon
  EXPECT_EQ(r.top, 30 + 1);
  EXPECT_LE(r.right, 350);
  EXPECT_LE(r.bottom, 330);
  // The bullseye's outer ring, left of its centre (14.5 hexagons across, 16 rows and a half
  // hexagon down).
  EXPECT_EQ(GetPixel(page.dc, 50 + 145 - 44, 30 + 16 * 9 + 6), RGB(200, 0, 0));
}

TEST(MaxiCodeDraw, ClipboardBitmapReads) {
  Symbol symbol(0);
  ASSERT_EQ(InternalEngineCopyToClipboard(300, 300, symbol.handle, kMessage, ""), 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_GT(GetObjectA(bitmap, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 300);
  EXPECT_EQ(info.bmHeight, 300);
  // With a white border, as a scanner sees it on paper.
  Page page(360, 360, 300);
  HDC memory = CreateCompatibleDC(page.dc);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(page.dc, 30, 30, 300, 300, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  CloseClipboard();
  const std::string png = decodetest::TempPng("maxicode-clipboard");
  ASSERT_TRUE(QuellorSavePng(page.dc, png.c_str()));
  EXPECT_EQ(decodetest::ZXingRead(png, "MaxiCode"),
            "MaxiCode|123456789<GS>840<GS>001<GS>MAXICODE");

  // Turned: the bitmap is turned as well.
  Symbol turned(1);
  ASSERT_EQ(InternalEngineCopyToClipboard(200, 200, turned.handle, kMessage, ""), 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_GT(GetObjectA(bitmap, sizeof(info), &info), 0);
  CloseClipboard();
  EXPECT_EQ(info.bmWidth, 200);
  EXPECT_EQ(info.bmHeight, 210);
}

// Unturned symbols laid a module row at a time give the pixels of laying every stamp on its own.
TEST(MaxiCodeDraw, RowLayingEqualsStampLaying) {
  for (int dpi : {203, 300, 600}) {
    for (int rotation : {0, 2}) {
      const int side = dpi * 13 / 10;
      std::vector<COLORREF> pixels[2];
      for (int rows = 0; rows < 2; ++rows) {
        SetMaxiRowLaying(rows == 1);
        Page page(side, side, dpi);
        CbcWinHDC surface(page.dc);
        Symbol symbol(rotation);
        const int at = rotation == 0 ? 7 : side - 7;  // turned half round, the symbol lies up and left of it
        ASSERT_EQ(InternalEngineDraw(&surface, at, at, 0, symbol.handle, kMessage, ""), 0) << dpi << " " << rotation;
        for (int y = 0; y < side; ++y)
          for (int x = 0; x < side; ++x) pixels[rows].push_back(GetPixel(page.dc, x, y));
      }
      SetMaxiRowLaying(true);
      int dark = 0;
      for (COLORREF c : pixels[1]) dark += enginetest::IsDark(c);
      EXPECT_GT(dark, side * side / 8) << dpi << " " << rotation;
      EXPECT_TRUE(pixels[0] == pixels[1]) << dpi << " " << rotation;
    }
  }
}

// A device that measures but cannot be drawn on: the failed copy is the draw's error.
TEST(MaxiCodeDraw, FailedCopyIsReported) {
  const std::string device = "FILE:" + enginetest::TestRoot() + "/maxicode-ic.pdf";
  HDC ic = CreateICA(nullptr, device.c_str(), nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  CbcWinHDC surface(ic);
  Symbol symbol(0);
  const int result = InternalEngineDraw(&surface, 10, 10, 6, symbol.handle, kMessage, "");
  EXPECT_EQ(result, kErrInvalidSurface);
  DeleteDC(ic);
}
