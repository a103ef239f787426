// Tall bars drawn together on a page larger than the processor's cache, blanked whole before:
// the rows go out whole, spaces included, wherever the page still holds what the blank left.
// Whatever the page held before, the pixels equal PatBlt's, rectangle by rectangle.
#include <functional>
#include <string>
#include <vector>

#include "gdi_test_support.h"

namespace {

// The cache size the platform takes for the kernel's while it lives.
class CacheFigure {
 public:
  explicit CacheFigure(size_t bytes) : previous_(QuellorSetCacheBytes(bytes)) {}
  ~CacheFigure() { QuellorSetCacheBytes(previous_); }
  CacheFigure(const CacheFigure&) = delete;
  CacheFigure& operator=(const CacheFigure&) = delete;

 private:
  size_t previous_;
};

constexpr size_t kMB = size_t{1} << 20;
constexpr int kA4Width300 = 2480, kA4Height300 = 3508;  // 34.8 MB of pixels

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

// The pixels around the bars of Bars(x, 130) on two pages that differ.
int Differing(HDC one, HDC other) {
  int differ = 0;
  for (int y = 100; y < 360; ++y)
    for (int px = 0; px < 700; ++px) differ += GetPixel(one, px, y) != GetPixel(other, px, y);
  return differ;
}

struct PageCase {
  const char* name;
  std::function<void(HDC, int, int)> before;  // (page, width, height): what the page holds first
  bool streams;                               // the bars go out as whole rows
};

TEST(GdiBlankPage, BarsTogetherEqualPatBltWhateverThePageHolds) {
  const int width = 2480, height = 600;  // 5.7 MB: beyond the cache as set here
  const CacheFigure cache(4 * kMB);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  HBRUSH cream = CreateSolidBrush(RGB(250, 240, 200));
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  const auto blank = [&](HDC dc, int w, int h) {
    SelectObject(dc, black);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  };
  const PageCase cases[] = {
      {"blanked white", blank, true},
      {"blanked in colour",
       [&](HDC dc, int w, int h) {
         SelectObject(dc, cream);
         PatBlt(dc, 0, 0, w, h, PATCOPY);
       },
       true},
      {"never blanked", [](HDC, int, int) {}, false},
      {"a rectangle where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SelectObject(dc, grey);
         PatBlt(dc, 150, 140, 40, 100, PATCOPY);
       },
       false},
      {"a pixel where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SetPixel(dc, 260, 150, RGB(255, 0, 0));
       },
       false},
      {"text where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SetBkMode(dc, TRANSPARENT);  // the glyphs alone
         TextOutA(dc, 120, 150, "QUELLOR 0123", 12);
       },
       false},
      {"an ellipse where the bars go",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SelectObject(dc, grey);
         Ellipse(dc, 200, 120, 260, 200);
       },
       false},
      {"a symbol overlapping the bars",
       [&](HDC dc, int w, int h) {
         blank(dc, w, h);
         SelectObject(dc, black);
         const std::vector<POLYPATBLT> earlier = Bars(-40, 120);
         PolyPatBlt(dc, PATCOPY, earlier.data(), static_cast<DWORD>(earlier.size()), 0);
         SelectObject(dc, grey);
         PatBlt(dc, 0, 0, 2, 2, PATCOPY);  // the written area grows elsewhere after it
       },
       false},
      {"blanked below the bars' top only",
       [&](HDC dc, int w, int h) {
         SelectObject(dc, grey);
         PatBlt(dc, 0, 0, w, h, PATCOPY);
         PatBlt(dc, 0, 200, w, h - 200, WHITENESS);  // most of the page; the bars start above it
       },
       false},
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
      const unsigned long streamed = QuellorStreamedBarBatches();
      ASSERT_TRUE(PolyPatBlt(together, PATCOPY, bars.data(), static_cast<DWORD>(bars.size()), 0));
      EXPECT_EQ(QuellorStreamedBarBatches() - streamed, c.streams ? 1u : 0u) << c.name << ", bars from x " << x;
      EXPECT_EQ(Differing(one, together), 0) << c.name << ", bars from x " << x;
    }
  DeleteObject(black);
  DeleteObject(cream);
  DeleteObject(grey);
}

// A text's opaque cell on a blanked page is filled only where the page no longer holds the
// blank: in the last rows of the bars above it, and wherever anything else was drawn. The pixels
// equal those of a page the platform knows nothing about.
TEST(GdiBlankPage, OpaqueTextCellEqualsAFullFill) {
  const int width = 900, height = 400;
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  struct CellCase {
    const char* name;
    COLORREF cell;
    std::function<void(HDC)> between;  // drawn after the bars, before the text
  };
  const CellCase cases[] = {
      {"white cell under the bars", RGB(255, 255, 255), [](HDC) {}},
      {"a pixel in the cell's lower rows", RGB(255, 255, 255),
       [&](HDC dc) {
         SelectObject(dc, black);
         PatBlt(dc, 850, 10, 20, 20, PATCOPY);  // a write elsewhere first: the pixel is not taken into the bars' box
         SetPixel(dc, 150, 338, RGB(255, 0, 0));
       }},
      {"a rectangle in the cell", RGB(255, 255, 255),
       [&](HDC dc) {
         SelectObject(dc, black);
         PatBlt(dc, 170, 325, 6, 20, PATCOPY);
       }},
      {"cream cell", RGB(250, 240, 200), [](HDC) {}},
  };
  for (const CellCase& c : cases) {
    gdi_test::Page known(width, height, 300, 300), unknown(width, height, 300, 300);
    PatBlt(known, 0, 0, width, height, WHITENESS);  // the blank the platform keeps track of
    for (HDC dc : {static_cast<HDC>(known), static_cast<HDC>(unknown)}) {
      SelectObject(dc, black);
      const std::vector<POLYPATBLT> bars = Bars(100, 130);
      ASSERT_TRUE(PolyPatBlt(dc, PATCOPY, bars.data(), static_cast<DWORD>(bars.size()), 0));
      c.between(dc);
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, c.cell);
      SetTextAlign(dc, TA_TOP | TA_LEFT);
      // The cell lies under the bars and its top reaches into them (they end at rows 300 and 320).
      ASSERT_TRUE(TextOutA(dc, 130, 290, "0123", 4));
    }
    int differ = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) differ += GetPixel(known, x, y) != GetPixel(unknown, x, y);
    EXPECT_EQ(differ, 0) << c.name;
    EXPECT_EQ(GetPixel(known, 150, 338), c.cell) << c.name << ": the cell covers what was drawn in it";
  }
  DeleteObject(black);
}

// Whether the bars go out as whole rows depends on the page against the cache size the kernel
// gives, at most 32 MB (what one core holds): so an A4 page at 300 dpi streams also where a
// virtual machine reports its host's 480 MB. The pixels stay PatBlt's on either side.
TEST(GdiBlankPage, StreamsOnAPageBeyondWhatOneCoreHolds) {
  const size_t label = size_t{1181} * 827 * 4;  // 100 x 70 mm at 300 dpi
  const struct {
    size_t cache;
    int width, height;
    bool streams;
  } cases[] = {
      {480 * kMB, kA4Width300, kA4Height300, true},
      {480 * kMB, 1181, 827, false},
      {32 * kMB, kA4Width300, kA4Height300, true},
      {48 * kMB, kA4Width300, kA4Height300, true},
      {8 * kMB, 1181, 827, false},
      {label, 1181, 827, false},  // as large as the cache: not beyond it
      {label - 1, 1181, 827, true},
      {kMB, 1181, 827, true},
  };
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  for (const auto& c : cases) {
    const CacheFigure cache(c.cache);
    gdi_test::Page one(c.width, c.height, 300, 300), together(c.width, c.height, 300, 300);
    for (HDC page : {static_cast<HDC>(one), static_cast<HDC>(together)}) {
      PatBlt(page, 0, 0, c.width, c.height, WHITENESS);
      SelectObject(page, black);
    }
    const std::vector<POLYPATBLT> bars = Bars(101, 130);
    for (const POLYPATBLT& r : bars) PatBlt(one, r.nXLeft, r.nYLeft, r.nWidth, r.nHeight, PATCOPY);
    const unsigned long streamed = QuellorStreamedBarBatches();
    ASSERT_TRUE(PolyPatBlt(together, PATCOPY, bars.data(), static_cast<DWORD>(bars.size()), 0));
    const std::string name = std::to_string(c.cache) + " bytes of cache, page " + std::to_string(c.width) + "x" +
                             std::to_string(c.height);
    EXPECT_EQ(QuellorStreamedBarBatches() - streamed, c.streams ? 1u : 0u) << name;
    EXPECT_EQ(Differing(one, together), 0) << name;
  }
  DeleteObject(black);
}

}  // namespace
