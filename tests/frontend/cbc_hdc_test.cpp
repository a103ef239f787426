#include "barcode/frontend/CbcHDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct DcDeleter {
  void operator()(HDC__* dc) const { DeleteDC(dc); }
};
using PageDC = std::unique_ptr<HDC__, DcDeleter>;

TEST(CbcWinHDC, NullDeviceContextIsInvalidAndFailsQuietly) {
  CbcWinHDC surface(nullptr);
  EXPECT_FALSE(surface.IsValid());
  EXPECT_EQ(surface.GetHDC(), nullptr);
  EXPECT_FALSE(surface.PatBlt(0, 0, 5, 5, BLACKNESS));
  EXPECT_FALSE(surface.TextOut(0, 0, "x", 1));
  EXPECT_EQ(surface.CreateFont("Arial", 100, 0, 0, false), nullptr);
}

TEST(CbcWinHDC, HighResolutionAbove150Dpi) {
  struct {
    int dpi;
    bool high;
  } cases[] = {{96, false}, {150, false}, {151, true}, {600, true}};
  for (const auto& c : cases) {
    PageDC page(QuellorCreateImageDC(200, 100, c.dpi, c.dpi));
    CbcWinHDC surface(page.get());
    EXPECT_TRUE(surface.IsValid());
    EXPECT_EQ(surface.IsHighResolution(), c.high) << c.dpi;
  }
}

TEST(CbcWinHDC, DrawsOnTheWrappedContextAndLeavesItOpen) {
  PageDC page(QuellorCreateImageDC(200, 100, 300, 300));
  HDC dc = page.get();
  {
    CbcWinHDC surface(dc);
    CbcHDC& base = surface;  // the engine sees only the interface
    EXPECT_EQ(base.GetHDC(), dc);
    EXPECT_EQ(static_cast<const CbcHDC&>(base).GetHDC(), dc);
    EXPECT_EQ(base.GetDeviceCaps(LOGPIXELSX), 300);

    HBRUSH brush = base.CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ previous = base.SelectObject(brush);
    EXPECT_TRUE(base.PatBlt(10, 10, 4, 6, PATCOPY));
    base.SelectObject(static_cast<HBRUSH>(previous));
    EXPECT_TRUE(base.DeleteObject(brush));

    const int saved = base.SaveDC();
    EXPECT_EQ(base.SetMapMode(MM_TWIPS), MM_TEXT);
    POINT p = {1440, -1440};
    EXPECT_TRUE(base.LPtoDP(&p, 1));
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 300);
    EXPECT_TRUE(base.RestoreDC(saved));
    EXPECT_EQ(base.GetMapMode(), MM_TEXT);

    POINT old;
    EXPECT_TRUE(base.SetWindowOrg(-5, -7, &old));
    POINT now;
    EXPECT_TRUE(base.GetWindowOrg(&now));
    EXPECT_EQ(now.x, -5);
    EXPECT_TRUE(base.SetWindowOrg(old.x, old.y, nullptr));
  }
  // The wrapper is gone; the context still works and holds what was drawn.
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 13, 15), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 14, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 10, 16), RGB(255, 255, 255));
}

TEST(CbcWinHDC, FontsAndText) {
  PageDC page(QuellorCreateImageDC(400, 200, 300, 300));
  CbcWinHDC surface(page.get());
  HFONT font = surface.CreateFont("Arial", 70, 0, 0, false);  // the failure report's 7 points
  ASSERT_NE(font, nullptr);
  HGDIOBJ previous = surface.SelectObject(font);
  TEXTMETRICA tm;
  ASSERT_TRUE(surface.GetTextMetrics(&tm));
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 7.0 * 300 / 72, 2);
  SIZE extent;
  ASSERT_TRUE(surface.GetTextExtent("WWW", 3, &extent));
  EXPECT_GT(extent.cx, 0);
  EXPECT_EQ(extent.cy, tm.tmHeight);
  ABC abc[2];
  ASSERT_TRUE(surface.GetCharABCWidths('A', 'B', abc));
  EXPECT_GT(abc[0].abcB, 0u);
  char face[32] = {};
  EXPECT_GT(surface.GetTextFace(sizeof face, face), 0);
  surface.SetTextColor(RGB(0, 0, 0));
  surface.SetTextAlign(TA_TOP | TA_LEFT);
  EXPECT_EQ(surface.GetTextAlign(), static_cast<UINT>(TA_TOP | TA_LEFT));
  EXPECT_TRUE(surface.TextOut(5, 5, "WWW", 3));
  surface.SelectObject(static_cast<HFONT>(previous));
  EXPECT_TRUE(surface.DeleteObject(font));

  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = -40;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT direct = surface.CreateFontIndirect(&lf);
  ASSERT_NE(direct, nullptr);
  EXPECT_TRUE(surface.DeleteObject(direct));

  int ink = 0;
  for (int x = 0; x < extent.cx + 10; ++x) {
    for (int y = 0; y < extent.cy + 10; ++y) ink += GetPixel(page.get(), x, y) == RGB(0, 0, 0);
  }
  EXPECT_GT(ink, 20);
}

}  // namespace
