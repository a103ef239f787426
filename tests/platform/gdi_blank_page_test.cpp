// Tall bars drawn together on a page larger than the processor's cache, blanked whole before:
// the rows go out whole, spaces included, wherever the page still holds what the blank left.
// Whatever the page held before, the pixels equal PatBlt's, rectangle by rectangle.
#include <functional>
#include <vector>

#include "gdi_test_support.h"
#include "platform/cpu_cache.h"

namespace {

// Rows enough for a page of 2480 pixels a row to outgrow the last-level cache of this machine.
int RowsBeyondCache() { return static_cast<int>(quellor::LastLevelCacheBytes() / (2480 * 4)) + 64; }

// A linear symbol's bars from x: narrow and wide, two guard bars reaching below the others, and
// one bar wider than a cache line.
std::vector<POLYPATBLT> Bars(int x, int y) {
  std::vector<POLYPATBLT> bars;
  const int widths[] = {3, 9, 3, 3, 12, 6, 3, 21, 9, 3, 6, 3, 15, 3, 9, 6, 3, 3, 12, 3};
  int pen = x;
  for (size_t i = 0; i < sizeof widths / sizeof widths[0]; ++i) {
    const bool guard = i == 0 || i + 1 == sizeof widths / sizeof widths[0];
    bars.push_back(POLYPATBLT{pen, y, widths[i], guard ? 190 : 170, nullptr});
    pen += widths[i] + 3 + static_cast<int>(i % 3) * 4;
  }
  return bars;
}

struct PageCase {
  const char* name;
  std::function<void(HDC, int, int)> before;  // (page, width, height): what the page holds first
};

TEST(GdiBlankPage, BarsTogetherEqualPatBltWhateverThePageHolds) {
  const int width = 2480, height = RowsBeyondCache();
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  HBRUSH cream = CreateSolidBrush(RGB(250, 240, 200));
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  const auto blank = [&](HDC dc, int w, int h) {
    SelectObject(dc, black);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  };
  const PageCase cases[] = {
      {"blanked white", blank},
      {"blanked in colour",
       [&](HDC dc, int w, int h) {
         SelectObject(dc, cream);
         PatBlt(dc, 0, 0, w, h, PATCOPY);
       }},
      {"never blanked", [](HDC, int, int) {}},
      {"a rectangle where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SelectObject(dc, grey);
         PatBlt(dc, 150, 140, 40, 100, PATCOPY);
       }},
      {"a pixel where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SetPixel(dc, 260, 150, RGB(255, 0, 0));
       }},
      {"text where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SetBkMode(dc, TRANSPARENT);  // the glyphs alone
         TextOutA(dc, 120, 150, "QUELLOR 0123", 12);
       }},
      {"an ellipse where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SelectObject(dc, grey);
         Ellipse(dc, 200, 120, 260, 200);
       }},
      {"a symbol overlapping the bars",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SelectObject(dc, black);
         const std::vector<POLYPATBLT> earlier = Bars(-40, 120);
         PolyPatBlt(dc, PATCOPY, earlier.data(), static_cast<DWORD>(earlier.size()), 0);
         SelectObject(dc, grey);
         PatBlt(dc, 0, 0, 2, 2, PATCOPY);  // the written area grows elsewhere after it
       }},
      {"blanked below the bars' top only",
       [&](HDC dc, int w, int h) {
         SelectObject(dc, grey);
         PatBlt(dc, 0, 0, w, h, PATCOPY);
         PatBlt(dc, 0, 200, w, h - 200, WHITENESS);  // most of the page; the bars start above it
       }},
  };
  for (const PageCase& c : cases)
    for (int x : {100, 101, 103, 108, 113, 116}) {  // every phase of a 64-byte line
      gdi_test::Page one(width, height, 300, 300), together(width, height, 300, 300);
      c.before(one, width, height);
      c.before(together, width, height);
      const std::vector<POLYPATBLT> bars = Bars(x, 130);
      SelectObject(one, black);
      for (const POLYPATBLT& r : bars) PatBlt(one, r.nXLeft, r.nYLeft, r.nWidth, r.nHeight, PATCOPY);
      SelectObject(together, black);
      ASSERT_TRUE(PolyPatBlt(together, PATCOPY, bars.data(), static_cast<DWORD>(bars.size()), 0));
      int differ = 0;
      for (int y = 100; y < 360; ++y)
        for (int px = 0; px < 700; ++px) differ += GetPixel(one, px, y) != GetPixel(together, px, y);
      EXPECT_EQ(differ, 0) << c.name << ", bars from x " << x;
    }
  DeleteObject(black);
  DeleteObject(cream);
  DeleteObject(grey);
}

}  // namespace
