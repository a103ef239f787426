/*
 * Checks how CreateScaledFont turns a size in tenths of a point into a font for one device
 * context. The tests draw up an in-memory page of known resolution, create fonts on it and read
 * back the LOGFONT, the text metrics or the drawn pixels. The expected pixel size is tenths / 10 *
 * dpi / 72. PageDC frees the page, while the tests delete the fonts themselves.
 */
#include "common/scaled_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Lets the smart pointer release the page with DeleteDC, also when a failed ASSERT leaves the test
// early.
struct DcDeleter {
  void operator()(HDC__* dc) const { DeleteDC(dc); }
};
using PageDC = std::unique_ptr<HDC__, DcDeleter>;

// The page measures 4 by 2 inches at any resolution: 1200 by 600 pixels at 300 dpi.
PageDC MakePage(int dpi) { return PageDC(QuellorCreateImageDC(dpi * 4, dpi * 2, dpi, dpi)); }

LOGFONTA Describe(HFONT font) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  // GetObjectA returns the number of bytes it copied, so the full size shows that the whole
  // structure was filled.
  EXPECT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  return lf;
}

TEXTMETRICA Metrics(HDC dc, HFONT font) {
  TEXTMETRICA tm;
  std::memset(&tm, 0, sizeof tm);
  // Metrics describe the selected font, so it is selected for the call only. The caller deletes it
  // later, which must not happen while it is still selected.
  HGDIOBJ previous = SelectObject(dc, font);
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  SelectObject(dc, previous);
  return tm;
}

// Rows that hold a black pixel, between the first and the last.
int InkHeight(HDC dc, int width, int height) {
  // -1 means no ink so far. Ink in rows 10 to 20 gives 20 - 10 + 1 = 11, a blank page 0.
  int top = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Only pure black counts, so grey pixels from smoothed edges do not add to the height.
      if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

TEST(CreateScaledFont, HeightInPixelsUnderMmText) {
  struct {
    int dpi;
    int tenths;
  } cases[] = {{96, 100}, {300, 100}, {300, 70}, {600, 360}};
  for (const auto& c : cases) {
    PageDC page = MakePage(c.dpi);
    ASSERT_TRUE(page);
    HFONT font = CreateScaledFont(page.get(), "Arial", c.tenths, 0, 0, false);
    ASSERT_NE(font, nullptr);
    // 70 tenths at 300 dpi: 7 * 300 / 72 = 29.2 pixels. 360 tenths at 600 dpi: 36 * 600 / 72 =
    // 300.
    const double em = c.tenths / 10.0 * c.dpi / 72.0;
    const LOGFONTA lf = Describe(font);
    EXPECT_LT(lf.lfHeight, 0);  // a character (em) height
    EXPECT_NEAR(-lf.lfHeight, em, 1.0) << c.dpi << " dpi, " << c.tenths;
    // Width 0 leaves the font its natural proportions.
    EXPECT_EQ(lf.lfWidth, 0);
    const TEXTMETRICA tm = Metrics(page.get(), font);
    // Without the internal leading, the cell height is the em height. The real font is rounded
    // once more, hence the wider tolerance.
    EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, em, 2.0);
    DeleteObject(font);
  }
}

TEST(CreateScaledFont, HeightInTwipsUnderMmTwips) {
  PageDC page = MakePage(300);
  // A logical unit is now 1/1440 inch, so the page's 300 dpi must drop out of the result.
  SetMapMode(page.get(), MM_TWIPS);
  HFONT font = CreateScaledFont(page.get(), "Arial", 100, 0, 0, false);
  ASSERT_NE(font, nullptr);
  EXPECT_NEAR(-Describe(font).lfHeight, 200, 3);  // 10 points = 200 twips
  DeleteObject(font);
}

TEST(CreateScaledFont, DrawnTextHasTheAskedSize) {
  // 36 points at 300 dpi: an em of 150 pixels; a capital H of Liberation Sans (Arial's
  // metrics) stands about 0.72 em tall.
  PageDC page = MakePage(300);
  // Style 3 is the bold bit and the italic bit together.
  HFONT font = CreateScaledFont(page.get(), "Arial", 360, 0, 3, false);
  ASSERT_NE(font, nullptr);
  HGDIOBJ previous = SelectObject(page.get(), font);
  SetTextColor(page.get(), RGB(0, 0, 0));
  ASSERT_TRUE(TextOutA(page.get(), 20, 20, "HHH", 3));
  SelectObject(page.get(), previous);
  DeleteObject(font);
  const int ink = InkHeight(page.get(), 600, 600);
  // 0.72 * 150 = 108 rows, with 6 to spare for rounding and edge pixels.
  EXPECT_NEAR(ink, 0.72 * 150, 6);
}

// The width is in the same tenths as the height and scales the natural average width by their
// ratio: 120 of 120 keeps it, 60 of 120 halves it.
TEST(CreateScaledFont, WidthEqualToHeightKeepsNaturalWidth) {
  PageDC page = MakePage(300);
  HFONT natural = CreateScaledFont(page.get(), "Arial", 120, 0, 0, false);
  HFONT same = CreateScaledFont(page.get(), "Arial", 120, 120, 0, false);
  HFONT narrow = CreateScaledFont(page.get(), "Arial", 120, 60, 0, false);
  ASSERT_TRUE(natural && same && narrow);
  const LONG naturalWidth = Metrics(page.get(), natural).tmAveCharWidth;
  EXPECT_NEAR(Describe(same).lfWidth, naturalWidth, 1);
  EXPECT_NEAR(Describe(narrow).lfWidth, naturalWidth / 2.0, 1);
  EXPECT_LT(Metrics(page.get(), narrow).tmAveCharWidth, naturalWidth);
  // A width without a height: the width alone, in tenths of a point.
  HFONT noHeight = CreateScaledFont(page.get(), "Arial", 0, 72, 0, false);
  ASSERT_NE(noHeight, nullptr);
  // Height 0 makes GDI use its default height.
  EXPECT_EQ(Describe(noHeight).lfHeight, 0);
  EXPECT_NEAR(Describe(noHeight).lfWidth, 30, 1);  // 7.2 points at 300 dpi
  for (HFONT f : {natural, same, narrow, noHeight}) DeleteObject(f);
}

TEST(CreateScaledFont, StyleBitsAndFaceName) {
  PageDC page = MakePage(96);
  // The style bits are 1 bold, 2 italic, 4 underline and 8 strike-out; 15 sets all four. Without
  // the bold bit the weight is 0, "don't care", rather than 400.
  struct {
    int style;
    LONG weight;
    BYTE italic, underline, strikeOut;
  } cases[] = {{0, 0, 0, 0, 0}, {1, 700, 0, 0, 0}, {2, 0, 1, 0, 0}, {4, 0, 0, 1, 0}, {8, 0, 0, 0, 1}, {15, 700, 1, 1, 1}};
  for (const auto& c : cases) {
    HFONT font = CreateScaledFont(page.get(), "Arial", 100, 0, c.style, false);
    const LOGFONTA lf = Describe(font);
    EXPECT_EQ(lf.lfWeight, c.weight) << c.style;
    EXPECT_EQ(lf.lfItalic, c.italic) << c.style;
    EXPECT_EQ(lf.lfUnderline, c.underline) << c.style;
    EXPECT_EQ(lf.lfStrikeOut, c.strikeOut) << c.style;
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    DeleteObject(font);
  }
  const std::string longFace(40, 'F');
  HFONT font = CreateScaledFont(page.get(), longFace.c_str(), 100, 0, 0, false);
  ASSERT_NE(font, nullptr);
  // lfFaceName has 32 bytes, which leaves 31 characters and the terminator.
  EXPECT_EQ(std::string(Describe(font).lfFaceName), longFace.substr(0, 31));
  DeleteObject(font);
  EXPECT_EQ(CreateScaledFont(nullptr, "Arial", 100, 0, 0, false), nullptr);
}

TEST(CreateScaledFont, LogicalResolutionWhenAsked) {
  PageDC page = MakePage(200);
  HFONT font = CreateScaledFont(page.get(), "Arial", 720, 0, 0, true);
  EXPECT_NEAR(-Describe(font).lfHeight, 200, 1);  // 72 points = one inch
  DeleteObject(font);
}

TEST(CreateScaledFont, LeavesTheDeviceContextAsItWas) {
  PageDC page = MakePage(300);
  HDC dc = page.get();
  SetMapMode(dc, MM_TWIPS);
  // Origins other than 0 would betray a context that was reset instead of restored.
  SetWindowOrgEx(dc, 100, -200, nullptr);
  SetViewportOrgEx(dc, 30, 40, nullptr);
  ASSERT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
  HFONT font = CreateScaledFont(dc, "Arial", 100, 100, 0, false);
  ASSERT_NE(font, nullptr);
  POINT org;
  EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
  EXPECT_EQ(GetMapMode(dc), MM_TWIPS);
  GetWindowOrgEx(dc, &org);
  EXPECT_EQ(org.x, 100);
  EXPECT_EQ(org.y, -200);
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.x, 30);
  EXPECT_EQ(org.y, 40);
  DeleteObject(font);

  // A world transform set under the advanced mode survives too.
  SetGraphicsMode(dc, GM_ADVANCED);
  // The fields are eM11, eM12, eM21, eM22, eDx and eDy: everything doubled, then moved by 5 and 6.
  XFORM scale = {2.0f, 0.0f, 0.0f, 2.0f, 5.0f, 6.0f};
  ASSERT_TRUE(SetWorldTransform(dc, &scale));
  font = CreateScaledFont(dc, "Arial", 100, 0, 0, false);
  XFORM after;
  ASSERT_TRUE(GetWorldTransform(dc, &after));
  // Compared byte by byte, so a transform that was recomputed with rounding would fail.
  EXPECT_EQ(std::memcmp(&after, &scale, sizeof after), 0);
  EXPECT_NEAR(-Describe(font).lfHeight, 200, 3);  // the transform does not shrink the size
  DeleteObject(font);
}

}  // namespace
