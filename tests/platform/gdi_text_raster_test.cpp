// Text on raster pages: glyphs come from a cache shared by all DCs, drawn at quarter turns, with
// the opaque cell and the glyphs kept inside a clipping rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/gdi_test_support.h"

using gdi_test::kWhite;
using gdi_test::Page;

namespace {

struct TextStyle {
  int height;
  int escapement;
  int weight;
  BYTE quality;
  COLORREF fg, bg;
  int bkMode;
};

void Draw(HDC dc, const TextStyle& s, int x, int y, UINT align, const char* text) {
  LOGFONTA lf{};
  lf.lfHeight = s.height;
  lf.lfEscapement = lf.lfOrientation = s.escapement;
  lf.lfWeight = s.weight;
  lf.lfQuality = s.quality;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, s.fg);
  SetBkColor(dc, s.bg);
  SetBkMode(dc, s.bkMode);
  SetTextAlign(dc, align);
  TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
  SelectObject(dc, old);
  DeleteObject(font);
}

std::vector<COLORREF> Pixels(HDC dc, int width, int height) {
  std::vector<COLORREF> out;
  out.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
  return out;
}

int Gray(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; }

TEST(GdiTextRaster, QuarterTurnsDrawTheUprightPixelsTurned) {
  // Turned about the reference point, pixel (dx, dy) of the upright text lands on the pixel
  // given here; the cell (opaque, red) turns with it.
  struct Turn {
    int escapement;
    int (*x)(int dx, int dy);
    int (*y)(int dx, int dy);
  };
  const Turn turns[] = {
      {900, [](int, int dy) { return dy; }, [](int dx, int) { return -dx - 1; }},
      {1800, [](int dx, int) { return -dx - 1; }, [](int, int dy) { return -dy - 1; }},
      {2700, [](int, int dy) { return -dy - 1; }, [](int dx, int) { return dx; }},
      {-900, [](int, int dy) { return -dy - 1; }, [](int dx, int) { return dx; }},
  };
  constexpr int kSize = 400, kRef = 200;
  const TextStyle upright{-37, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 90), RGB(255, 0, 0), OPAQUE};
  Page page(kSize, kSize);
  Draw(page, upright, kRef, kRef, TA_LEFT | TA_BASELINE, "Hgjy 5%");
  const std::vector<COLORREF> want = Pixels(page, kSize, kSize);
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.escapement);
    Page turned(kSize, kSize);
    TextStyle s = upright;
    s.escapement = t.escapement;
    Draw(turned, s, kRef, kRef, TA_LEFT | TA_BASELINE, "Hgjy 5%");
    const std::vector<COLORREF> got = Pixels(turned, kSize, kSize);
    int ink = 0, far = 0, worst = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const COLORREF w = want[static_cast<size_t>(y) * kSize + x];
        if (w == kWhite) continue;
        const int tx = kRef + t.x(x - kRef, y - kRef), ty = kRef + t.y(x - kRef, y - kRef);
        ASSERT_TRUE(tx >= 0 && tx < kSize && ty >= 0 && ty < kSize);
        const COLORREF g = got[static_cast<size_t>(ty) * kSize + tx];
        ink += Gray(w) < 128;
        const int d = std::abs(GetRValue(w) - GetRValue(g)) + std::abs(GetBValue(w) - GetBValue(g));
        worst = std::max(worst, d);
        far += d > 24;
      }
    EXPECT_GT(ink, 300);
    EXPECT_LE(far, 2) << "worst difference " << worst;
  }
}

TEST(GdiTextRaster, TransparentTextOverBlackStaysBlack) {
  // Black text blended over black bars (pixels that hold 0) is black, also where the clip
  // leaves out the pixel the run starts at.
  const TextStyle black{-40, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255), TRANSPARENT};
  for (bool clipped : {false, true}) {
    SCOPED_TRACE(clipped);
    Page page(300, 80);
    PatBlt(page, 0, 0, 300, 80, BLACKNESS);
    if (clipped) {
      LOGFONTA lf{};
      lf.lfHeight = black.height;
      std::strcpy(lf.lfFaceName, "Arial");
      HFONT font = CreateFontIndirectA(&lf);
      HGDIOBJ old = SelectObject(page, font);
      SetTextColor(page, black.fg);
      SetBkMode(page, TRANSPARENT);
      SetTextAlign(page, TA_LEFT | TA_BASELINE);
      const RECT clip{30, 0, 300, 80};  // the run starts at x = 20, outside
      ASSERT_TRUE(ExtTextOutA(page, 20, 50, ETO_CLIPPED, &clip, "Quellor 4.1.3", 13, nullptr));
      SelectObject(page, old);
      DeleteObject(font);
    } else {
      Draw(page, black, 20, 50, TA_LEFT | TA_BASELINE, "Quellor 4.1.3");
    }
    EXPECT_EQ(gdi_test::ScanColor(page, 300, 80, RGB(0, 0, 0)).count, 300 * 80);
  }
}

TEST(GdiTextRaster, TransparentTextIsTheSameWhateverPixelItsRunStartsOn) {
  // Rows over the colour found where the run starts may be copied from glyphs tinted for it,
  // the others are blended: both must give the pixels that blending gives everywhere. The same
  // text over the same grey with a white stripe, once with the start pixel grey and once with
  // it white, differs in that one pixel only.
  const TextStyle dark{-36, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(20, 40, 160), RGB(255, 255, 255), TRANSPARENT};
  constexpr int kW = 320, kH = 80, kX = 15, kY = 55;
  auto render = [&](bool whiteStart) {
    Page page(kW, kH);
    HBRUSH grey = CreateSolidBrush(RGB(200, 210, 220));
    HGDIOBJ old = SelectObject(page, grey);
    PatBlt(page, 0, 0, kW, kH, PATCOPY);
    SelectObject(page, old);
    DeleteObject(grey);
    PatBlt(page, 0, 30, kW, 6, WHITENESS);  // through the middle of the glyphs
    PatBlt(page, 140, 0, 9, kH, BLACKNESS);  // and a bar across them
    if (whiteStart) SetPixel(page, kX, kY, RGB(255, 255, 255));
    Draw(page, dark, kX, kY, TA_LEFT | TA_BASELINE, "Quellor 4.1.3");
    std::vector<COLORREF> pixels = Pixels(page, kW, kH);
    pixels[static_cast<size_t>(kY) * kW + kX] = 0;
    return pixels;
  };
  const std::vector<COLORREF> greyStart = render(false), whiteStart = render(true);
  int differ = 0;
  for (size_t i = 0; i < greyStart.size(); ++i) differ += greyStart[i] != whiteStart[i];
  EXPECT_EQ(differ, 0);
  int ink = 0;
  for (COLORREF p : greyStart) ink += GetBValue(p) > GetRValue(p) + 60;
  EXPECT_GT(ink, 200);
}

TEST(GdiTextRaster, ClippedTextKeepsItsCellInsideTheRectangle) {
  Page page(400, 120);
  LOGFONTA lf{};
  lf.lfHeight = -60;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(page, font);
  SetBkMode(page, OPAQUE);
  SetBkColor(page, RGB(255, 200, 200));
  const RECT clip{60, 15, 200, 80};
  struct Case {
    UINT options;
    bool cellFillsClip;  // ETO_OPAQUE paints the whole rectangle
  };
  for (const Case& c : {Case{ETO_CLIPPED, false}, Case{ETO_CLIPPED | ETO_OPAQUE, true}}) {
    SCOPED_TRACE(c.options);
    PatBlt(page, 0, 0, 400, 120, WHITENESS);
    ASSERT_TRUE(ExtTextOutA(page, 20, 20, c.options, &clip, "Clipped Text", 12, nullptr));
    const gdi_test::Box painted = gdi_test::Scan(page, 400, 120, [](COLORREF p) { return p != kWhite; });
    EXPECT_GE(painted.left, clip.left);
    EXPECT_GE(painted.top, clip.top);
    EXPECT_LE(painted.right, clip.right);
    EXPECT_LE(painted.bottom, clip.bottom);
    EXPECT_GT(gdi_test::ScanInk(page, 400, 120).count, 200);
    EXPECT_GT(gdi_test::ScanColor(page, 400, 120, RGB(255, 200, 200)).count, 1000);
    // Above the cell (which starts at y = 20) only an opaque rectangle paints.
    EXPECT_EQ(GetPixel(page, clip.left + 1, clip.top + 1) == RGB(255, 200, 200), c.cellFillsClip);
  }
  SelectObject(page, old);
  DeleteObject(font);
}

TEST(GdiTextRaster, TextLooksTheSameWhateverWasDrawnBefore) {
  // Glyphs are cached across DCs by face, size, turn and antialiasing, and tinted by colour:
  // none of that may leak from one run into another.
  const TextStyle plain{-30, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255), OPAQUE};
  const TextStyle others[] = {
      {-30, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(200, 0, 0), RGB(255, 255, 0), OPAQUE},
      {-30, 0, FW_NORMAL, NONANTIALIASED_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255), OPAQUE},
      {-30, 0, FW_BOLD, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255), OPAQUE},
      {-30, 1800, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255), OPAQUE},
      {-31, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 255), TRANSPARENT},
  };
  auto render = [&](const TextStyle& s) {
    Page page(300, 80);
    Draw(page, s, 150, 40, TA_CENTER | TA_BASELINE, "Quellor 4.1.3");
    return Pixels(page, 300, 80);
  };
  const std::vector<COLORREF> first = render(plain);
  for (const TextStyle& other : others) {
    SCOPED_TRACE(testing::Message() << other.height << " " << other.escapement << " " << other.weight);
    EXPECT_NE(render(other), first);
    EXPECT_EQ(render(plain), first);
  }
  // Opaque text on its white cell is the same as transparent text on a white page, in any
  // number of colours (past the few whose tinted glyphs are kept).
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    TextStyle opaque = plain;
    opaque.fg = RGB(10 * i, 255 - 10 * i, (37 * i) % 256);
    TextStyle transparent = opaque;
    transparent.bkMode = TRANSPARENT;
    EXPECT_EQ(render(opaque), render(transparent));
  }
  // Over ink already on the page the glyphs blend with it rather than with the cell colour.
  Page page(300, 80);
  Draw(page, others[0], 150, 40, TA_CENTER | TA_BASELINE, "Quellor 4.1.3");
  TextStyle over = plain;
  over.bkMode = TRANSPARENT;
  Draw(page, over, 150, 40, TA_CENTER | TA_BASELINE, "Quellor 4.1.3");
  int red = 0;
  for (COLORREF p : Pixels(page, 300, 80)) red += GetRValue(p) > GetGValue(p) + 40;
  EXPECT_GT(red, 0);  // the red text's antialiased rims still show through
}

TEST(GdiTextRaster, LongRunDrawsAsItsPartsOneAfterAnother) {
  // Runs of many glyphs keep their per-glyph values apart from short ones: a long run must
  // look the same as its halves drawn on from the current position.
  std::string text;
  for (int i = 0; i < 9; ++i) text += "Q0123456789";
  const int half = static_cast<int>(text.size()) / 2;
  const TextStyle styles[] = {
      {-12, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 0), RGB(255, 255, 0), OPAQUE},
      {-12, 0, FW_NORMAL, DEFAULT_QUALITY, RGB(0, 0, 160), RGB(255, 255, 255), TRANSPARENT},
  };
  for (const TextStyle& s : styles) {
    SCOPED_TRACE(s.bkMode);
    Page whole(700, 30), parts(700, 30);
    Draw(whole, s, 4, 6, TA_LEFT | TA_TOP, text.c_str());
    MoveToEx(parts, 4, 6, nullptr);
    Draw(parts, s, 0, 0, TA_LEFT | TA_TOP | TA_UPDATECP, text.substr(0, half).c_str());
    Draw(parts, s, 0, 0, TA_LEFT | TA_TOP | TA_UPDATECP, text.substr(half).c_str());
    const std::vector<COLORREF> expected = Pixels(parts, 700, 30);
    EXPECT_EQ(Pixels(whole, 700, 30), expected);
    int inked = 0;
    for (COLORREF p : expected) inked += Gray(p) < 100;
    EXPECT_GT(inked, 200);
  }
}

}  // namespace
