// Pixel rules of the GDI stand-in, read back pixel by pixel from real cairo images.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/gdi_test_support.h"

using gdi_test::Box;
using gdi_test::kBlack;
using gdi_test::kWhite;
using gdi_test::Page;
using gdi_test::ScanColor;

namespace {

TEST(GdiPatBlt, FillsExactlyTheNamedPixelsAtAnyResolution) {
  struct Case {
    int dpi;
    int x, y, w, h;
  };
  const Case cases[] = {
      {72, 0, 0, 1, 1},    {96, 3, 4, 5, 6},     {203, 10, 2, 1, 30},
      {300, 7, 9, 17, 3},  {600, 1, 1, 38, 38},  {1200, 20, 0, 2, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dpi " << c.dpi << " rect " << c.x << "," << c.y << " " << c.w << "x" << c.h);
    Page page(48, 48, c.dpi, c.dpi);
    ASSERT_NE(page, nullptr);
    HGDIOBJ old = SelectObject(page, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(PatBlt(page, c.x, c.y, c.w, c.h, PATCOPY));
    SelectObject(page, old);
    Box b = ScanColor(page, 48, 48, kBlack);
    EXPECT_EQ(b.left, c.x);
    EXPECT_EQ(b.top, c.y);
    EXPECT_EQ(b.right, c.x + c.w);
    EXPECT_EQ(b.bottom, c.y + c.h);
    EXPECT_EQ(b.count, c.w * c.h);  // solid, no antialiased fringe
  }
}

TEST(GdiPatBlt, NegativeExtentsMirrorAroundTheStartPixel) {
  struct Case {
    int x, y, w, h;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {10, 10, -4, 3, 7, 10, 11, 13},   // 7..10
      {10, 10, 3, -4, 10, 7, 13, 11},
      {10, 10, -1, -1, 10, 10, 11, 11},  // one pixel, the start one
      {10, 10, 0, 5, 0, 0, 0, 0},        // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    Page page(24, 24);
    SelectObject(page, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(PatBlt(page, c.x, c.y, c.w, c.h, PATCOPY));
    Box b = ScanColor(page, 24, 24, kBlack);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.right, c.right);
    EXPECT_EQ(b.bottom, c.bottom);
  }
}

TEST(GdiPatBlt, RasterOperations) {
  struct Case {
    DWORD rop;
    COLORREF before, brush, after;
  };
  const Case cases[] = {
      {BLACKNESS, kWhite, RGB(10, 20, 30), kBlack},
      {WHITENESS, kBlack, RGB(10, 20, 30), kWhite},
      {PATCOPY, kWhite, RGB(10, 20, 30), RGB(10, 20, 30)},
      {DSTINVERT, RGB(255, 0, 15), RGB(10, 20, 30), RGB(0, 255, 240)},
      {PATINVERT, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x0F), RGB(0x0F, 0xF0, 0xF0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rop);
    Page page(4, 4);
    HBRUSH before = CreateSolidBrush(c.before);
    HBRUSH brush = CreateSolidBrush(c.brush);
    HGDIOBJ old = SelectObject(page, before);
    PatBlt(page, 0, 0, 4, 4, PATCOPY);
    SelectObject(page, brush);
    ASSERT_TRUE(PatBlt(page, 1, 1, 2, 2, c.rop));
    EXPECT_EQ(GetPixel(page, 1, 1), c.after);
    EXPECT_EQ(GetPixel(page, 2, 2), c.after);
    EXPECT_EQ(GetPixel(page, 0, 0), c.before);
    EXPECT_EQ(GetPixel(page, 3, 3), c.before);
    SelectObject(page, old);
    DeleteObject(before);
    DeleteObject(brush);
  }
}

TEST(GdiPatBlt, RefusesSourceOperationsAndHollowBrushPaintsNothing) {
  Page page(8, 8);
  EXPECT_FALSE(PatBlt(page, 0, 0, 4, 4, SRCCOPY));
  SelectObject(page, GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(PatBlt(page, 0, 0, 4, 4, PATCOPY));
  EXPECT_TRUE(ScanColor(page, 8, 8, kWhite).count == 64);
}

TEST(GdiPatBlt, MetricMapModeRunsUpwards) {
  // 144 dpi and MM_TWIPS: 10 twips per pixel, y grows upwards from the viewport origin (0, 50).
  struct Case {
    int x, y, w, h;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      // Device corners (10, 40) and (30, 70): downwards on the page, rows 40..69.
      {100, 100, 200, -300, 10, 40, 30, 70},
      // Device corners (10, 40) and (30, 10): a negative device height, mirrored at row 40.
      {100, 100, 200, 300, 10, 11, 30, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    Page page(80, 80, 144, 144);
    SetMapMode(page, MM_TWIPS);
    SetViewportOrgEx(page, 0, 50, nullptr);
    SelectObject(page, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(PatBlt(page, c.x, c.y, c.w, c.h, PATCOPY));
    Box b = ScanColor(page, 80, 80, kBlack);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.right, c.right);
    EXPECT_EQ(b.bottom, c.bottom);
  }
}

// Every function refuses a null, unknown or deleted handle with its failure value.
TEST(GdiHandles, NullUnknownAndDeletedHandlesAreRefused) {
  int notAnObject = 0;
  HDC deleted = QuellorCreateImageDC(4, 4, 96, 96);
  ASSERT_TRUE(DeleteDC(deleted));
  const HDC bad[] = {nullptr, reinterpret_cast<HDC>(&notAnObject), deleted};
  Page good(4, 4);
  for (HDC dc : bad) {
    POINT pt{1, 1};
    SIZE sz;
    TEXTMETRICA tm;
    ABC abc;
    char face[32];
    XFORM xf{1, 0, 0, 1, 0, 0};
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, PATCOPY));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, good, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(good, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 1, 1, good, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
    EXPECT_EQ(SetTextAlign(dc, TA_CENTER), GDI_ERROR);
    EXPECT_EQ(GetTextAlign(dc), GDI_ERROR);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "A", 1));
    EXPECT_EQ(SaveDC(dc), 0);
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_EQ(GetMapMode(dc), 0);
    EXPECT_EQ(SetMapMode(dc, MM_TWIPS), 0);
    EXPECT_FALSE(GetViewportExtEx(dc, &sz));
    EXPECT_FALSE(GetWindowExtEx(dc, &sz));
    EXPECT_FALSE(GetWindowOrgEx(dc, &pt));
    EXPECT_FALSE(SetWindowOrgEx(dc, 0, 0, nullptr));
    EXPECT_FALSE(SetViewportOrgEx(dc, 0, 0, nullptr));
    EXPECT_FALSE(LPtoDP(dc, &pt, 1));
    EXPECT_FALSE(DPtoLP(dc, &pt, 1));
    EXPECT_EQ(SetTextColor(dc, kBlack), CLR_INVALID);
    EXPECT_EQ(SetBkColor(dc, kWhite), CLR_INVALID);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
    EXPECT_EQ(GetTextFaceA(dc, 32, face), 0);
    EXPECT_FALSE(GetTextExtentPointA(dc, "A", 1, &sz));
    EXPECT_FALSE(GetCharABCWidthsA(dc, 'A', 'A', &abc));
    EXPECT_FALSE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), nullptr);
    EXPECT_EQ(SetGraphicsMode(dc, GM_ADVANCED), 0);
    EXPECT_FALSE(SetWorldTransform(dc, &xf));
    EXPECT_FALSE(ModifyWorldTransform(dc, &xf, MWT_IDENTITY));
    EXPECT_FALSE(Polygon(dc, &pt, 1));
    EXPECT_FALSE(Ellipse(dc, 0, 0, 2, 2));
    if (dc) {
      EXPECT_EQ(CreateCompatibleDC(dc), nullptr);  // NULL asks for the screen's
    }
    EXPECT_EQ(CreateCompatibleBitmap(dc, 2, 2), nullptr);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(StartDocA(dc, nullptr), SP_ERROR);
    EXPECT_LE(StartPage(dc), 0);
    EXPECT_LE(EndPage(dc), 0);
    EXPECT_LE(EndDoc(dc), 0);
    EXPECT_FALSE(QuellorSavePng(dc, "/nonexistent/x.png"));
    RECT rc{0, 0, 1, 1};
    int width;
    EXPECT_FALSE(SetWindowExtEx(dc, 1, 1, nullptr));
    EXPECT_FALSE(SetViewportExtEx(dc, 1, 1, nullptr));
    EXPECT_FALSE(OffsetWindowOrgEx(dc, 1, 1, nullptr));
    EXPECT_FALSE(OffsetViewportOrgEx(dc, 1, 1, nullptr));
    EXPECT_FALSE(GetViewportOrgEx(dc, &pt));
    EXPECT_EQ(GetGraphicsMode(dc), 0);
    EXPECT_FALSE(GetWorldTransform(dc, &xf));
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), 0);
    EXPECT_EQ(GetStretchBltMode(dc), 0);
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), 0);
    EXPECT_EQ(GetPolyFillMode(dc), 0);
    EXPECT_EQ(SetDCBrushColor(dc, kBlack), CLR_INVALID);
    EXPECT_EQ(SetDCPenColor(dc, kBlack), CLR_INVALID);
    EXPECT_EQ(GetTextColor(dc), CLR_INVALID);
    EXPECT_EQ(GetBkColor(dc), CLR_INVALID);
    EXPECT_EQ(GetBkMode(dc), 0);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), nullptr);
    EXPECT_FALSE(GetCurrentPositionEx(dc, &pt));
    EXPECT_FALSE(MoveToEx(dc, 1, 1, nullptr));
    EXPECT_FALSE(LineTo(dc, 2, 2));
    EXPECT_FALSE(Rectangle(dc, 0, 0, 2, 2));
    EXPECT_EQ(FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(SetPixel(dc, 0, 0, kBlack), CLR_INVALID);
    EXPECT_FALSE(Polyline(dc, &pt, 1));
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, "A", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "A", 1, &sz));
    EXPECT_FALSE(GetCharWidth32A(dc, 'A', 'A', &width));
    EXPECT_LE(AbortDoc(dc), 0);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
  }
  RECT rc{0, 0, 1, 1};
  EXPECT_EQ(FillRect(good, &rc, nullptr), 0);
  HBRUSH freed = CreateSolidBrush(kBlack);
  ASSERT_TRUE(DeleteObject(freed));
  const HGDIOBJ badObjects[] = {nullptr, &notAnObject, freed, deleted};
  for (HGDIOBJ o : badObjects) {
    BITMAP bm;
    char bits[4];
    EXPECT_EQ(SelectObject(good, o), nullptr);
    EXPECT_FALSE(DeleteObject(o));
    EXPECT_EQ(GetObjectA(o, sizeof bm, &bm), 0);
    EXPECT_EQ(GetObjectType(o), 0u);
    EXPECT_EQ(GetBitmapBits(static_cast<HBITMAP>(o), sizeof bits, bits), 0);
    EXPECT_EQ(SetBitmapBits(static_cast<HBITMAP>(o), sizeof bits, bits), 0);
  }
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

TEST(GdiSaveDC, RestoresMapModeOriginsExtentsObjectsColoursAndAlignment) {
  Page page(20, 20);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  const HGDIOBJ brush0 = GetCurrentObject(page, OBJ_BRUSH);
  const HGDIOBJ pen0 = GetCurrentObject(page, OBJ_PEN);
  const HGDIOBJ font0 = GetCurrentObject(page, OBJ_FONT);

  const int level = SaveDC(page);
  EXPECT_EQ(level, 1);
  SetMapMode(page, MM_ANISOTROPIC);
  SetWindowExtEx(page, 7, 9, nullptr);
  SetViewportExtEx(page, 3, -5, nullptr);
  SetWindowOrgEx(page, 11, 12, nullptr);
  SetViewportOrgEx(page, 13, 14, nullptr);
  SelectObject(page, red);
  SelectObject(page, pen);
  SelectObject(page, font);
  SetTextColor(page, RGB(1, 2, 3));
  SetBkColor(page, RGB(4, 5, 6));
  SetBkMode(page, TRANSPARENT);
  SetTextAlign(page, TA_CENTER | TA_BASELINE | TA_UPDATECP);
  EXPECT_EQ(SaveDC(page), 2);
  SetMapMode(page, MM_TWIPS);
  EXPECT_TRUE(RestoreDC(page, -1));  // back to level 2's state, which was the changed one
  EXPECT_EQ(GetMapMode(page), MM_ANISOTROPIC);

  ASSERT_TRUE(RestoreDC(page, level));
  POINT p;
  SIZE s;
  EXPECT_EQ(GetMapMode(page), MM_TEXT);
  GetWindowExtEx(page, &s);
  EXPECT_EQ(s.cx, 1);
  EXPECT_EQ(s.cy, 1);
  GetViewportExtEx(page, &s);
  EXPECT_EQ(s.cx, 1);
  EXPECT_EQ(s.cy, 1);
  GetWindowOrgEx(page, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  GetViewportOrgEx(page, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(GetCurrentObject(page, OBJ_BRUSH), brush0);
  EXPECT_EQ(GetCurrentObject(page, OBJ_PEN), pen0);
  EXPECT_EQ(GetCurrentObject(page, OBJ_FONT), font0);
  EXPECT_EQ(GetTextColor(page), kBlack);
  EXPECT_EQ(GetBkColor(page), kWhite);
  EXPECT_EQ(GetBkMode(page), OPAQUE);
  EXPECT_EQ(GetTextAlign(page), static_cast<UINT>(TA_LEFT | TA_TOP));
  // The stack is used up: restoring level 1 again fails, and so do levels never saved.
  EXPECT_FALSE(RestoreDC(page, 1));
  EXPECT_FALSE(RestoreDC(page, -1));
  EXPECT_FALSE(RestoreDC(page, 0));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
}

TEST(GdiObjects, DeletingASelectedObjectWaitsForItsDeselection) {
  Page page(4, 4);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(page, red);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetObjectType(red), static_cast<DWORD>(OBJ_BRUSH));  // still alive while selected
  EXPECT_TRUE(PatBlt(page, 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(GetPixel(page, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(SelectObject(page, old), red);
  EXPECT_EQ(GetObjectType(red), 0u);  // gone now

  // A saved state keeps its objects too.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(page, blue);
  SaveDC(page);
  SelectObject(page, old);
  EXPECT_TRUE(DeleteObject(blue));
  ASSERT_TRUE(RestoreDC(page, -1));
  EXPECT_TRUE(PatBlt(page, 1, 1, 1, 1, PATCOPY));
  EXPECT_EQ(GetPixel(page, 1, 1), RGB(0, 0, 255));
  SelectObject(page, old);
  EXPECT_EQ(GetObjectType(blue), 0u);

  // Stock objects are never deleted.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(GdiBitmaps, MonochromeBitsArePaddedTo16BitsAndSetMeansWhite) {
  // 10 x 2: each row takes 2 bytes. Row 0: pixels 0 and 9 white; row 1: pixel 8 white.
  const unsigned char bits[] = {0x80, 0x40, 0x00, 0x80};
  HBITMAP bmp = CreateBitmap(10, 2, 1, 1, bits);
  ASSERT_NE(bmp, nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 10);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetObjectA(bmp, 0, nullptr), static_cast<int>(sizeof bm));

  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(GetPixel(mem, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mem, 1, 0), kBlack);
  EXPECT_EQ(GetPixel(mem, 9, 0), kWhite);
  EXPECT_EQ(GetPixel(mem, 8, 1), kWhite);
  EXPECT_EQ(GetPixel(mem, 9, 1), kBlack);
  // Drawing in colour on a monochrome bitmap gives black or white only.
  HBRUSH light = CreateSolidBrush(RGB(200, 200, 100));
  SelectObject(mem, light);
  PatBlt(mem, 1, 1, 2, 1, PATCOPY);
  EXPECT_EQ(GetPixel(mem, 1, 1), kWhite);
  SelectObject(mem, GetStockObject(WHITE_BRUSH));
  DeleteObject(light);
  SelectObject(mem, old);
  DeleteDC(mem);

  unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(GetBitmapBits(bmp, sizeof out, out), 4);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x40);
  EXPECT_EQ(out[2], 0x60);  // pixels 1 and 2 made white above
  EXPECT_EQ(out[3], 0x80);
  EXPECT_EQ(GetBitmapBits(bmp, 0, nullptr), 4);
  unsigned char part[3] = {0, 0, 0x55};
  EXPECT_EQ(GetBitmapBits(bmp, 1, part), 1);  // never writes past the buffer it was given
  EXPECT_EQ(part[0], 0x80);
  EXPECT_EQ(part[1], 0x00);
  EXPECT_TRUE(DeleteObject(bmp));
}

TEST(GdiBitmaps, MonochromeBitsRoundTripAtEveryWidth) {
  // Widths around the eight pixels of a byte and the two bytes of a row's padding; the rows
  // carry a pattern with no repeat inside a byte, so a bit in the wrong place shows.
  for (int width : {1, 7, 8, 9, 15, 16, 17, 31, 37, 64, 100}) {
    SCOPED_TRACE(width);
    const int height = 3, stride = (width + 15) / 16 * 2;
    std::vector<unsigned char> in(static_cast<size_t>(stride) * height);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 37 + 11);
    for (int y = 0; y < height; ++y)  // bits past the width are padding: they read back as 0
      for (int x = width; x < stride * 8; ++x)
        in[static_cast<size_t>(y) * stride + x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
    HBITMAP bmp = CreateBitmap(width, height, 1, 1, in.data());
    ASSERT_NE(bmp, nullptr);
    std::vector<unsigned char> out(in.size(), 0xAA);
    EXPECT_EQ(GetBitmapBits(bmp, static_cast<LONG>(out.size()), out.data()), static_cast<LONG>(out.size()));
    EXPECT_EQ(out, in);
    // A part row at the end comes out the same.
    std::vector<unsigned char> part(static_cast<size_t>(stride) + 1, 0xAA);
    EXPECT_EQ(GetBitmapBits(bmp, static_cast<LONG>(part.size()), part.data()), static_cast<LONG>(part.size()));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), in.begin()));
    EXPECT_TRUE(DeleteObject(bmp));
  }
}

TEST(GdiBitmaps, NewBitmapsAreBlackWhateverTheOnesBeforeHeld) {
  // Pixel memory of a freed bitmap serves the next one: it must not bring its pixels along.
  HDC mem = CreateCompatibleDC(nullptr);
  for (int round = 0; round < 3; ++round)
    for (int bits : {1, 32}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << bits << " bits");
      const int width = 300 - 20 * round, height = 200;  // each smaller than the one before
      HBITMAP bmp = CreateBitmap(width, height, 1, static_cast<UINT>(bits), nullptr);
      ASSERT_NE(bmp, nullptr);
      HGDIOBJ old = SelectObject(mem, bmp);
      EXPECT_EQ(GetPixel(mem, 0, 0), kBlack);
      EXPECT_EQ(GetPixel(mem, width - 1, height - 1), kBlack);
      EXPECT_EQ(ScanColor(mem, width, height, kWhite).count, 0);
      PatBlt(mem, 0, 0, width, height, WHITENESS);
      SelectObject(mem, old);
      EXPECT_TRUE(DeleteObject(bmp));
    }
  DeleteDC(mem);
}

TEST(GdiBitmaps, CompatibleBitmapOfAMemoryDcIsMonochrome) {
  Page page(8, 8);
  HDC mem = CreateCompatibleDC(page);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 96);
  EXPECT_EQ(GetObjectType(mem), static_cast<DWORD>(OBJ_MEMDC));
  HBITMAP mono = CreateCompatibleBitmap(mem, 5, 3);
  HBITMAP colour = CreateCompatibleBitmap(page, 5, 3);
  BITMAP bm{};
  GetObjectA(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  GetObjectA(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // A bitmap lives in one DC at a time.
  HDC other = CreateCompatibleDC(page);
  HGDIOBJ old = SelectObject(mem, mono);
  EXPECT_EQ(SelectObject(other, mono), nullptr);
  EXPECT_EQ(SelectObject(page, mono), nullptr);  // not a memory DC
  SelectObject(mem, old);
  EXPECT_NE(SelectObject(other, mono), nullptr);
  DeleteDC(other);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(colour));
}

// A memory DC with a monochrome bitmap holding a 4 x 2 pattern: black at (1,0), (2,1).
HBITMAP MakePattern() {
  const unsigned char bits[] = {0xB0, 0x00, 0xD0, 0x00};
  return CreateBitmap(4, 2, 1, 1, bits);
}

TEST(GdiBitBlt, MonochromeSourceTakesTheDestinationsTextAndBackgroundColours) {
  Page page(10, 10);
  HDC mem = CreateCompatibleDC(page);
  HBITMAP bmp = MakePattern();
  HGDIOBJ old = SelectObject(mem, bmp);
  SetTextColor(page, RGB(200, 0, 0));
  SetBkColor(page, RGB(0, 0, 200));
  ASSERT_TRUE(BitBlt(page, 2, 3, 4, 2, mem, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(page, 2, 3), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(page, 3, 3), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(page, 4, 4), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(page, 5, 4), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(page, 6, 4), kWhite);  // outside
  EXPECT_EQ(GetPixel(page, 1, 3), kWhite);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST(GdiBitBlt, SourceAndKeepsDarkPixelsOfBoth) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(mem, 4, 2);
  HGDIOBJ old = SelectObject(mem, canvas);
  PatBlt(mem, 0, 0, 4, 2, WHITENESS);
  PatBlt(mem, 0, 0, 1, 2, BLACKNESS);  // column 0 black
  HDC stampDc = CreateCompatibleDC(nullptr);
  HBITMAP stamp = MakePattern();
  HGDIOBJ oldStamp = SelectObject(stampDc, stamp);
  ASSERT_TRUE(BitBlt(mem, 0, 0, 4, 2, stampDc, 0, 0, SRCAND));
  const COLORREF want[2][4] = {{kBlack, kBlack, kWhite, kWhite}, {kBlack, kWhite, kBlack, kWhite}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(mem, x, y), want[y][x]) << x << "," << y;
  SelectObject(stampDc, oldStamp);
  DeleteDC(stampDc);
  DeleteObject(stamp);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(canvas);
}

TEST(GdiStretchBlt, ScalesMirrorsAndKeepsBlackWhenShrinking) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = MakePattern();
  HGDIOBJ old = SelectObject(mem, bmp);
  {
    Page page(20, 20);
    ASSERT_TRUE(StretchBlt(page, 0, 0, 8, 4, mem, 0, 0, 4, 2, SRCCOPY));  // x2
    EXPECT_EQ(ScanColor(page, 20, 20, kBlack).count, 8);
    EXPECT_EQ(GetPixel(page, 2, 0), kBlack);
    EXPECT_EQ(GetPixel(page, 3, 1), kBlack);
    EXPECT_EQ(GetPixel(page, 4, 2), kBlack);
    EXPECT_EQ(GetPixel(page, 1, 0), kWhite);
  }
  {
    Page page(20, 20);
    // Mirrored: a negative destination width runs leftwards from x = 10 (pixels 7..10).
    ASSERT_TRUE(StretchBlt(page, 10, 0, -4, 2, mem, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(page, 9, 0), kBlack);   // source column 1
    EXPECT_EQ(GetPixel(page, 8, 1), kBlack);   // source column 2
    EXPECT_EQ(ScanColor(page, 20, 20, kBlack).count, 2);
  }
  {
    Page page(20, 20);
    // Halving: the default mode (BLACKONWHITE) keeps a black pixel of each pair.
    ASSERT_TRUE(StretchBlt(page, 0, 0, 2, 1, mem, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(page, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(page, 1, 0), kBlack);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST(GdiShapes, PolygonFillsItsInteriorAndOutline) {
  Page page(30, 30);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  SelectObject(page, black);
  SelectObject(page, GetStockObject(NULL_PEN));
  const POINT square[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  ASSERT_TRUE(Polygon(page, square, 4));
  Box b = ScanColor(page, 30, 30, kBlack);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 5);
  EXPECT_EQ(b.right, 15);
  EXPECT_EQ(b.bottom, 15);
  EXPECT_EQ(b.count, 100);

  Page outlined(30, 30);
  SelectObject(outlined, GetStockObject(NULL_BRUSH));
  SelectObject(outlined, GetStockObject(BLACK_PEN));
  ASSERT_TRUE(Polygon(outlined, square, 4));
  b = ScanColor(outlined, 30, 30, kBlack);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.right, 16);  // the outline covers the pixels its corners name
  EXPECT_EQ(GetPixel(outlined, 10, 10), kWhite);
  EXPECT_EQ(GetPixel(outlined, 10, 5), kBlack);
  EXPECT_FALSE(Polygon(outlined, square, 1));
  EXPECT_FALSE(Polygon(outlined, nullptr, 4));
}

TEST(GdiShapes, EllipseStaysInsideItsBoxAndIsRound) {
  Page page(40, 40);
  SelectObject(page, GetStockObject(BLACK_BRUSH));
  SelectObject(page, GetStockObject(BLACK_PEN));
  ASSERT_TRUE(Ellipse(page, 10, 10, 30, 30));
  Box b = ScanColor(page, 40, 40, kBlack);
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.top, 10);
  EXPECT_EQ(b.right, 30);
  EXPECT_EQ(b.bottom, 30);
  EXPECT_EQ(GetPixel(page, 10, 10), kWhite);  // corners of the box stay empty
  EXPECT_EQ(GetPixel(page, 29, 29), kWhite);
  EXPECT_EQ(GetPixel(page, 20, 20), kBlack);
  EXPECT_NEAR(b.count, 3.14159 * 100, 20);

  // A white brush inside a black pen leaves a ring.
  Page ring(40, 40);
  SelectObject(ring, GetStockObject(WHITE_BRUSH));
  SelectObject(ring, GetStockObject(BLACK_PEN));
  Ellipse(ring, 10, 10, 30, 30);
  EXPECT_EQ(GetPixel(ring, 20, 20), kWhite);
  EXPECT_EQ(GetPixel(ring, 10, 20), kBlack);
}

TEST(GdiPages, SavePngAndDeviceCaps) {
  Page page(100, 50, 300, 200);
  EXPECT_EQ(GetDeviceCaps(page, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(page, LOGPIXELSY), 200);
  EXPECT_EQ(GetDeviceCaps(page, HORZRES), 100);
  EXPECT_EQ(GetDeviceCaps(page, VERTRES), 50);
  EXPECT_EQ(GetDeviceCaps(page, HORZSIZE), 8);   // 8.47 mm
  EXPECT_EQ(GetDeviceCaps(page, VERTSIZE), 6);   // 6.35 mm
  EXPECT_EQ(GetDeviceCaps(page, PHYSICALWIDTH), 100);
  EXPECT_EQ(GetDeviceCaps(page, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(page, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(QuellorCreateImageDC(0, 10, 96, 96), nullptr);
  EXPECT_EQ(QuellorCreateImageDC(10, 10, 0, 96), nullptr);
  const std::string png = testing::TempDir() + "gdi_page.png";
  EXPECT_TRUE(QuellorSavePng(page, png.c_str()));
  FILE* f = fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(fread(sig, 1, 8, f), 8u);
  fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  EXPECT_EQ(sig[3], 'G');
}

TEST(GdiPages, ScreenIs96DpiUnlessSet) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_TRUE(PatBlt(screen, 0, 0, 10, 10, WHITENESS));  // accepted, nothing to see
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  setenv("QUELLOR_SCREEN_DPI", "120", 1);
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSY), 120);
  DeleteDC(mem);
  unsetenv("QUELLOR_SCREEN_DPI");
}

}  // namespace

namespace {

// Coordinates far outside the page are clipped, never overflowed.
TEST(GdiPatBlt, ExtremeCoordinatesAreClipped) {
  struct Case {
    int x, y, w, h;
    int count;
  };
  const int big = 2147483647, small = -2147483647 - 1;
  const Case cases[] = {
      {big, big, big, big, 0},
      {-1000, -1000, big, big, 64},  // covers the whole page
      {0, 0, big, 1, 8},
      {small, 0, small, 1, 0},
      {7, 7, small, small, 64},      // mirrored from the last pixel over the page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    Page page(8, 8);
    SelectObject(page, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(PatBlt(page, c.x, c.y, c.w, c.h, PATCOPY));
    EXPECT_EQ(ScanColor(page, 8, 8, kBlack).count, c.count);
    EXPECT_TRUE(StretchBlt(page, c.x, c.y, c.w, c.h, page, 0, 0, 2, 2, SRCCOPY));
  }
  Page page(8, 8);
  SetMapMode(page, MM_ANISOTROPIC);
  SetWindowExtEx(page, 1, 1, nullptr);
  SetViewportExtEx(page, big, big, nullptr);
  EXPECT_TRUE(PatBlt(page, 1, 1, 1, 1, BLACKNESS));
  EXPECT_TRUE(OffsetWindowOrgEx(page, big, big, nullptr));
  EXPECT_TRUE(OffsetWindowOrgEx(page, big, big, nullptr));
  HFONT huge = CreateFontA(small, big, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(page, huge);
  TEXTMETRICA tm;
  EXPECT_TRUE(GetTextMetricsA(page, &tm));
  EXPECT_TRUE(TextOutA(page, 0, 0, "W", 1));
  SelectObject(page, old);
  DeleteObject(huge);
}

}  // namespace

namespace {

TEST(GdiBitmaps, ColourBitsAreBlueGreenRedUnused) {
  Page page(4, 4);
  HBITMAP bmp = CreateCompatibleBitmap(page, 2, 1);
  HDC mem = CreateCompatibleDC(page);
  HGDIOBJ old = SelectObject(mem, bmp);
  SetPixel(mem, 0, 0, RGB(1, 2, 3));
  SetPixel(mem, 1, 0, RGB(250, 251, 252));
  SelectObject(mem, old);
  unsigned char bits[8] = {};
  ASSERT_EQ(GetBitmapBits(bmp, sizeof bits, bits), 8);
  const unsigned char want[8] = {3, 2, 1, 0, 252, 251, 250, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bits[i], want[i]) << i;
  const unsigned char back[8] = {30, 20, 10, 0, 0, 0, 255, 0};
  EXPECT_EQ(SetBitmapBits(bmp, sizeof back, back), 8);
  SelectObject(mem, bmp);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 0, 0));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 24, nullptr), nullptr);  // 1 and 32 bits only
  EXPECT_EQ(CreateBitmap(-4, 4, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 1, nullptr), nullptr);
}

}  // namespace

namespace {

TEST(GdiShapes, LineToLeavesOutItsLastPixel) {
  struct Case {
    POINT from, to;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {{2, 5}, {8, 5}, 2, 5, 8, 6},
      {{8, 5}, {2, 5}, 3, 5, 9, 6},
      {{4, 1}, {4, 9}, 4, 1, 5, 9},
  };
  for (const Case& c : cases) {
    Page page(12, 12);
    MoveToEx(page, c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(page, c.to.x, c.to.y));
    Box b = ScanColor(page, 12, 12, kBlack);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.right, c.right);
    EXPECT_EQ(b.bottom, c.bottom);
    POINT cp{};
    GetCurrentPositionEx(page, &cp);
    EXPECT_EQ(cp.x, c.to.x);
    EXPECT_EQ(cp.y, c.to.y);
  }
}

TEST(GdiShapes, RectangleOutlinesAndFillsInsideItsBox) {
  Page page(20, 20);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(page, red);
  ASSERT_TRUE(Rectangle(page, 2, 3, 12, 9));
  Box outline = ScanColor(page, 20, 20, kBlack);
  EXPECT_EQ(outline.left, 2);
  EXPECT_EQ(outline.top, 3);
  EXPECT_EQ(outline.right, 12);
  EXPECT_EQ(outline.bottom, 9);
  Box inside = ScanColor(page, 20, 20, RGB(255, 0, 0));
  EXPECT_EQ(inside.left, 3);
  EXPECT_EQ(inside.right, 11);
  // Without a pen the fill is one pixel smaller on the right and at the bottom.
  Page bare(20, 20);
  SelectObject(bare, red);
  SelectObject(bare, GetStockObject(NULL_PEN));
  Rectangle(bare, 2, 3, 12, 9);
  Box fill = ScanColor(bare, 20, 20, RGB(255, 0, 0));
  EXPECT_EQ(fill.left, 2);
  EXPECT_EQ(fill.right, 11);
  EXPECT_EQ(fill.bottom, 8);
  SelectObject(bare, GetStockObject(WHITE_BRUSH));
  SelectObject(page, old);
  DeleteObject(red);
}

}  // namespace
