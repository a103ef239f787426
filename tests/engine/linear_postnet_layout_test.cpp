// ZIP Postnet build, geometry and bars (against zint), and the human-readable layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "linear_fake_surface.h"
#include "linear_test_support.h"

using namespace linear_test;

namespace {

// Value initialisation zeroes the rest, so rotation, text style, font height and supplement start
// at 0 and a test sets just what it varies.
SymbolParams Params(int type) {
  SymbolParams p{};
  p.barCodeType = type;
  p.moduleWidth = 3;
  p.barHeight = 100;
  p.textPosition = 2;
  return p;
}

// Tall ("1") and short ("0") bars in drawing order.
std::string DrawnPostnet(CBarcodeObject& symbol, FakeSurface& surface) {
  // Earlier draws on the same surface would otherwise be counted as bars of this one.
  surface.rects.clear();
  symbol.Draw(&surface, 0, 0, 6);
  std::string out;
  // m_barHeight is read after Draw, because drawing converts it to surface units. Heights are
  // compared, so the string is meaningful for unrotated symbols; turned ones use this helper for
  // its recorded rectangles.
  for (const auto& r : surface.rects) out += (r.h == symbol.m_barHeight) ? '1' : '0';
  return out;
}

}  // namespace

TEST(LinearPostnet, BarsMatchZint) {
  SKIP_WITHOUT_ZINT();
  struct Item {
    const char* data;
    const char* zintData;
    // Five bars for each digit and for the check digit, plus a frame bar at either end: five
    // digits give 6 * 5 + 2 = 32, nine give 52, eleven give 62.
    int bars;
  } const data[] = {
      {"12345", "12345", 32},
      {"1234", "12340", 32},            // padded with one zero
      {"123456", "123456000", 52},      // padded to nine
      {"123456789", "123456789", 52},
      {"12345678901", "12345678901", 62},
      {"", "00000", 32},                // five zeros, check digit 0
      {"98765", "98765", 32},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data);
    SymbolParams p = Params(kTypePostnet);
    CBarcodeObject symbol(p, item.data, "");
    ASSERT_EQ(symbol.m_error, 0);
    FakeSurface surface;
    const std::string drawn = DrawnPostnet(symbol, surface);
    EXPECT_EQ(static_cast<int>(drawn.size()), item.bars);
    const auto rows = ZintRows("-b 40", item.zintData);
    // Both rows are indexed below, so another count must stop the test.
    ASSERT_EQ(rows.size(), 2u);
    std::string expected;
    // zint's lower row holds all bars and its upper row just the tall parts. Bar and gap are one
    // module each, so bars sit at even columns. The upper row has lost its trailing spaces, so a
    // column past its end means a short bar.
    for (size_t i = 0; i < rows[1].size(); i += 2) expected += (i < rows[0].size() && rows[0][i] == '1') ? '1' : '0';
    EXPECT_EQ(drawn, expected);
  }
}

// Every expected size is thousandths of an inch converted and rounded: width 1508, bar 20, tall
// bar 125, short bar 50. At 300 dpi they give 452.4, 6, 37.5 and 15, hence 452, 6, 38 and 15. In
// twips the factor is 1.44, so the width is 2171.5, rounded to 2172.
TEST(LinearPostnet, Geometry) {
  struct Item {
    int rotation;
    int dpiX, dpiY, mapMode;
    // When set, this replaces the surface's dpi: 1508 * 200 / 1000 gives 302, where 96 dpi would
    // give 145.
    int fixed;  // 0 or the bitmap resolution
    int width, barWidth, height, shortBar;
    const char* comment;
  } const data[] = {
      {0, 300, 300, MM_TEXT, 0, 452, 6, 38, 15, "300 dpi"},
      {0, 600, 600, MM_TEXT, 0, 905, 12, 75, 30, "600 dpi"},
      {1, 300, 600, MM_TEXT, 0, 905, 12, 38, 15, "rotation 1: width with 600, heights with 300"},
      {0, 300, 300, MM_TWIPS, 0, 2172, 29, 180, 72, "twips"},
      {0, 300, 300, MM_LOMETRIC, 0, 383, 5, 32, 13, "tenths of a millimetre"},
      {0, 300, 300, MM_HIENGLISH, 0, 1508, 20, 125, 50, "thousandths of an inch"},
      {0, 96, 96, MM_TEXT, 200, 302, 4, 25, 10, "bitmap resolution wins"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.comment);
    SymbolParams p = Params(kTypePostnet);
    p.rotation = item.rotation;
    CBarcodeObject symbol(p, "12345", "");
    ASSERT_EQ(symbol.m_error, 0);
    // The 32 bars stand 48 apart and the last is 20 wide: 31 * 48 + 20 = 1508. Each further digit
    // adds five bars, or 240.
    EXPECT_EQ(symbol.m_width, 240 * 5 + 308);  // thousandths until converted
    FakeSurface surface;
    surface.dpiX = item.dpiX;
    surface.dpiY = item.dpiY;
    surface.mapMode = item.mapMode;
    if (item.fixed) {
      symbol.m_fixedResolution = 1;
      symbol.m_fixedResX = symbol.m_fixedResY = item.fixed;
    }
    symbol.LayoutHumanReadable(&surface);
    // Converting again would take 452 for thousandths and shrink it to 136.
    symbol.LayoutHumanReadable(&surface);  // converted once only
    EXPECT_EQ(symbol.m_width, item.width);
    EXPECT_EQ(symbol.m_moduleWidth, item.barWidth);
    EXPECT_EQ(symbol.m_height, item.height);
    EXPECT_EQ(symbol.m_barHeight, item.height);
    DrawnPostnet(symbol, surface);
    // Without a rectangle the loop below would pass having checked nothing.
    ASSERT_FALSE(surface.rects.empty());
    // No room is reserved for text, although Params asks for text position 2.
    EXPECT_EQ(symbol.m_marginLeft + symbol.m_marginRight + symbol.m_marginTop + symbol.m_marginBottom, 0);
    for (const auto& r : surface.rects) {
      const int length = item.rotation % 2 ? r.w : r.h;  // along the page's x axis when turned
      // A bar that is not full height must have exactly the short length; no third length is
      // accepted.
      if (length != item.height) {
        EXPECT_EQ(length, item.shortBar);
      }
    }
  }
}

TEST(LinearPostnet, BarPositions) {
  SymbolParams p = Params(kTypePostnet);
  CBarcodeObject symbol(p, "12345", "");
  FakeSurface surface;
  // No layout call comes first: Draw itself converts the sizes, so the positions below are in 300
  // dpi pixels.
  DrawnPostnet(symbol, surface);
  ASSERT_EQ(surface.rects.size(), 32u);
  // x(i) = (452 - 6) * i / 31 + 0.5, the last bar at width - bar width; short bars stand on the baseline.
  EXPECT_EQ(surface.rects[0].x, 0);
  // 446 / 31 + 0.5 = 14.89, cut to 14.
  EXPECT_EQ(surface.rects[1].x, 14);
  // Each position is computed from the bar's index, so rounding does not add up. Repeating a step
  // of 14 would put this bar at 224 and the last one at 434.
  EXPECT_EQ(surface.rects[16].x, 230);
  EXPECT_EQ(surface.rects[31].x, 446);
  for (const auto& r : surface.rects) {
    EXPECT_EQ(r.w, 6);
    // Tall bars start at 0 and short ones, 15 high, at 23, so both end at 38.
    EXPECT_EQ(r.y + r.h, 38);
  }
}

// The constructor validates and encodes, so m_error is final before any surface is involved. It
// holds one code, which is why the rows with two mistakes pin down the one that stays.
TEST(LinearPostnet, Errors) {
  struct Item {
    int rotation;
    const char* data;
    int error;
  } const data[] = {
      {0, "1234A", kErrEncoding},
      {4, "12345", kErrRotation},
      {-1, "12345", kErrRotation},
      {7, "12a", kErrEncoding},  // the encoding error comes last
      // Eleven digits at most: longer data is refused, never cut.
      {0, "123456789012", kErrEncoding},
      {0, "123456789012345678901234567890", kErrEncoding},
      {7, "123456789012", kErrEncoding},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data);
    SymbolParams p = Params(kTypePostnet);
    p.rotation = item.rotation;
    CBarcodeObject symbol(p, item.data, "");
    EXPECT_EQ(symbol.m_error, item.error);
  }
}

// The symbol is built from valid data and then its sizes are overwritten, so each expected height
// follows from the table and not from the encoder's own width.
TEST(LinearLayout, FontAndTextHeight) {
  struct Item {
    int type;
    int moduleWidth;
    int width;
    const char* text;
    // Positive is a height in surface units, 0 takes the surface's font height, and negative is a
    // size in points converted with the resolution.
    int fontHeight;
    // Bit 128 asks for shrinking to the symbol width. Bits 32 and 64 add the asterisks and the
    // check character to the measured text: 16 characters are 320 wide, giving 200 * 40 / 320 = 25
    // and then 15. The 13 characters alone would give 30 and then 18.
    int textStyle;
    int textPosition;
    int rotation;
    // With 0 the measured width is 0, which would be the divisor of both fitting formulas.
    int charWidthTenths;
    int expectedHeight;  // lfHeight of the last font created
    // Can differ from the font height: at rotation 1 the font measures 83, but the text height
    // stops at 50, half the symbol height of 100.
    int textHeight;
    const char* comment;
  } const data[] = {
      {kTypeCode39, 2, 200, "ABCDEFGHIJKLMNO", 40, 128, 2, 0, 5, 15, 15,
       "shrink: 200 * 40 / 300 = 26, * 6 / 10 = 15"},
      {kTypeCode39, 2, 2000, "ABCDEFGHIJKLMNO", 40, 128, 2, 0, 5, 40, 40, "shrink not needed"},
      {kTypeCode39, 2, 200, "ABCDEFGHIJKLM", 40, 128 | 32 | 64, 2, 0, 5, 15, 15,
       "asterisks and check character measured too"},
      {kTypeEan13, 2, 190, "", 40, 0, 2, 0, 6, 20, 20, "EAN digits too wide: 10 * 12 * 40 / 240"},
      {kTypeEan13, 2, 190, "", 10, 0, 2, 0, 6, 20, 20, "EAN digits too narrow: 10 * 12 * 10 / 60"},
      {kTypeEan13, 3, 190, "", 30, 0, 2, 0, 6, 30, 30, "EAN digits fit: kept"},
      {kTypeCode39, 2, 200, "ABC", 0, 0, 2, 0, 6, 20, 20, "height 0: the surface's X"},
      {kTypeCode39, 2, 200, "ABC", -10, 0, 2, 0, 6, -42, 42, "points: -10 * 300 / 72"},
      {kTypeCode39, 2, 200, "ABC", -10, 0, 2, 1, 6, -83, 50, "rotation 1 takes LOGPIXELSX (600), capped at half the height"},
      {kTypeCode39, 2, 200, "ABCDEFGHIJKLMNO", 40, 128, 2, 0, 0, 40, 40, "text 0 pixels wide: no division"},
      {kTypeEan13, 2, 190, "", 40, 0, 2, 0, 0, 40, 40, "digits 0 pixels wide: no division"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.comment);
    SymbolParams p = Params(item.type);
    CBarcodeObject symbol(p, item.type == kTypeEan13 ? "400638133393" : "ABC", "");
    symbol.m_params.fontHeight = item.fontHeight;
    symbol.m_params.textStyle = item.textStyle;
    symbol.m_params.textPosition = item.textPosition;
    symbol.m_rotation = item.rotation;
    symbol.m_moduleWidth = item.moduleWidth;
    symbol.m_width = item.width;
    symbol.m_height = 100;
    // An empty entry keeps the text the constructor produced.
    if (*item.text) symbol.m_text.Assign(item.text);
    FakeSurface surface;
    // dpiY stays at 300, so the -83 at rotation 1 can come from the x resolution alone: -10 * 600
    // / 72.
    surface.dpiX = item.rotation == 1 ? 600 : 300;
    surface.charWidthTenths = item.charWidthTenths;
    symbol.LayoutHumanReadable(&surface);
    ASSERT_FALSE(surface.createdFonts.empty());
    // Fitting may create a font to measure with and then another in the final size, so the last
    // request is the one that counts.
    EXPECT_EQ(surface.createdFonts.back().lfHeight, item.expectedHeight);
    // Escapement is in tenths of a degree, so a quarter turn is 900.
    EXPECT_EQ(surface.createdFonts.back().lfEscapement, item.rotation * 900);
    EXPECT_EQ(symbol.m_textHeight, item.textHeight);
    // One font left in the symbol, the surface's own font selected again.
    EXPECT_EQ(surface.liveFonts, 1);
    EXPECT_EQ(surface.Selected(), nullptr);
    // The font is deleted through the surface that created it, and the pointer is cleared so that
    // a second release finds nothing to delete.
    symbol.ReleaseTextFont(&surface);
    EXPECT_EQ(surface.liveFonts, 0);
    EXPECT_EQ(symbol.m_textFont, nullptr);
    symbol.ReleaseTextFont(&surface);  // twice is harmless
  }
}

TEST(LinearLayout, NoTextMakesNoFont) {
  // Text position 0: no text height, no margins, and not a single font made or text measured.
  struct Item {
    int type;
    const char* data;
    int supplement;
    int textStyle;
    int fontHeight;
  } const data[] = {
      {kTypeCode39, "ABC", 0, 128, 30},
      {kTypeCode128, "Hello", 0, 0, 0},
      {kTypeEan13, "400638133393", 0, 0, 30},
      {kTypeUpcA, "0360002914512", 2, 0, 0},
      {kTypeGermanPtt, "21802580906", 0, 64, -10},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.type);
    SymbolParams p = Params(item.type);
    p.textPosition = 0;
    p.supplement = item.supplement;
    // The shrink bit, the check character bit and a size in points would each call for a font or a
    // measurement if the text were shown.
    p.textStyle = item.textStyle;
    p.fontHeight = item.fontHeight;
    CBarcodeObject symbol(p, item.data, "");
    ASSERT_EQ(symbol.m_error, 0);
    FakeSurface surface;
    symbol.LayoutHumanReadable(&surface);
    EXPECT_TRUE(surface.createdFonts.empty());
    EXPECT_EQ(symbol.m_textFont, nullptr);
    EXPECT_EQ(symbol.m_textHeight, 0);
    SIZE withMargins{}, bare{};
    symbol.GetSymbolSize(&withMargins, true);
    symbol.GetSymbolSize(&bare, false);
    // Asking for the size with and without margins must give the same answer, as no text claims
    // any room.
    EXPECT_EQ(withMargins.cx, bare.cx);
    EXPECT_EQ(withMargins.cy, bare.cy);
    surface.rects.clear();
    symbol.Draw(&surface, 0, 0, 6);
    EXPECT_TRUE(surface.createdFonts.empty());
    // Bars must still appear, or a Draw that did nothing would satisfy the font check.
    EXPECT_FALSE(surface.rects.empty());
  }
}

TEST(LinearLayout, TextAlignmentPerRunAndHostsAlignmentKept) {
  // Each run is drawn with its own alignment (the host's current-position flag kept), and the
  // host finds its own alignment again after every draw.
  const UINT top = TA_TOP, bottom = TA_BOTTOM;
  struct Item {
    int type;
    const char* data;
    // Expected flags in drawing order. For EAN-13 the leading digit comes first, right-aligned on
    // its bottom edge, followed by the two centred digit groups.
    std::vector<UINT> runs;
  } const data[] = {
      {kTypeEan13, "400638133393", {TA_RIGHT | bottom, TA_CENTER | top, TA_CENTER | top}},
      {kTypeCode128, "Hello", {TA_CENTER | top}},
  };
  for (const auto& item : data) {
    for (const UINT host : {UINT{TA_TOP | TA_LEFT}, UINT{TA_BASELINE | TA_RIGHT | TA_UPDATECP},
                            UINT{TA_CENTER | TA_TOP}}) {
      SCOPED_TRACE(std::to_string(item.type) + " host " + std::to_string(host));
      CBarcodeObject symbol(Params(item.type), item.data, "");
      ASSERT_EQ(symbol.m_error, 0);
      FakeSurface surface;
      surface.SetTextAlign(host);
      // The second draw catches state left behind by the first, such as an alignment that was not
      // restored.
      for (int draw = 0; draw < 2; ++draw) {
        surface.textAligns.clear();
        symbol.Draw(&surface, 0, 0, 6);
        std::vector<UINT> expected = item.runs;
        // Just the current-position flag is taken from the host. Its horizontal and vertical
        // alignment must not leak into the runs, which the right-aligned baseline host would show.
        for (UINT& flags : expected) flags |= host & TA_UPDATECP;
        EXPECT_EQ(surface.textAligns, expected);
        EXPECT_EQ(surface.GetTextAlign(), host);
      }
    }
  }
}

TEST(LinearLayout, FontDescription) {
  SymbolParams p = Params(kTypeCode128);
  // The trailing blank, tab and newline must be stripped, or the font mapper would look for a
  // different face name.
  std::strcpy(p.fontFace, "Courier \t\n");
  // Bit 1 gives the weight of 700 and bit 2 the italic flag checked below.
  p.textStyle = 1 | 2;
  CBarcodeObject symbol(p, "Hello", "");
  FakeSurface surface;
  symbol.LayoutHumanReadable(&surface);
  ASSERT_FALSE(surface.createdFonts.empty());
  // A reference into the surface's vector: it must not be used after the next layout, since adding
  // a font may move the elements.
  const LOGFONTA& lf = surface.createdFonts.back();
  EXPECT_STREQ(lf.lfFaceName, "Courier");
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
  symbol.ReleaseTextFont(&surface);

  // A blank face takes the surface's; a 31-character face stays whole.
  std::memset(p.fontFace, 0, sizeof p.fontFace);
  std::strcpy(p.fontFace, "   ");
  CBarcodeObject blank(p, "Hello", "");
  blank.LayoutHumanReadable(&surface);
  EXPECT_STREQ(surface.createdFonts.back().lfFaceName, "Surface Face");
  blank.ReleaseTextFont(&surface);
  // LOGFONT reserves 32 characters for the face including the terminator, so 31 is the longest
  // name that fits.
  std::memset(p.fontFace, 'F', 31);
  p.fontFace[31] = 0;
  CBarcodeObject longFace(p, "Hello", "");
  longFace.LayoutHumanReadable(&surface);
  EXPECT_EQ(std::strlen(surface.createdFonts.back().lfFaceName), 31u);
  longFace.ReleaseTextFont(&surface);

  // A font that cannot be created leaves the surface's font in use.
  FakeSurface failing;
  // The request is still recorded, but the returned handle is null.
  failing.failFonts = true;
  CBarcodeObject noFont(Params(kTypeCode128), "Hello", "");
  noFont.LayoutHumanReadable(&failing);
  EXPECT_EQ(noFont.m_textFont, nullptr);
  // The text height is then measured with the surface's own font, 20 high, so room for text is
  // still kept.
  EXPECT_EQ(noFont.m_textHeight, 20);
}

TEST(LinearLayout, Margins) {
  // The fake font: 20 pixels high, characters 12 wide; no overhangs.
  struct Item {
    int type;
    const char* data;
    const char* text;
    // 1, 2 and 3 put the text below the bars, aligned left, centred and right; 5 puts it above,
    // centred.
    int textPosition;
    int supplement;
    int width, height;
    // For Code 39 the side margins share out the excess of the text over the bars: 13 * 12 - 100 =
    // 56. For EAN-13 and UPC-A the left margin is one module plus one digit, 2 + 12 = 14. The
    // digits reach half their height of 20 into the bars, which leaves 10 outside.
    int left, top, right, bottom;
    const char* comment;
  } const data[] = {
      {kTypeCode39, "ABC", "ABCDEFGHIJKLM", 2, 0, 100, 100, 28, 0, 28, 20, "centred: (156 - 100) / 2 each side"},
      {kTypeCode39, "ABC", "ABCDEFGHIJKLM", 1, 0, 100, 100, 0, 0, 56, 20, "left-aligned"},
      {kTypeCode39, "ABC", "ABCDEFGHIJKLM", 3, 0, 100, 100, 56, 0, 0, 20, "right-aligned"},
      {kTypeCode39, "ABC", "ABCDEFGHIJKLM", 5, 0, 100, 100, 28, 20, 28, 0, "above, centred"},
      {kTypeCode39, "ABC", "AB", 2, 0, 100, 100, 0, 0, 0, 20, "narrow text: no side margins"},
      // EAN/UPC at module 2: ten digits of 12 pixels span 60 modules, so the font stays at 20.
      {kTypeEan13, "400638133393", "", 2, 0, 190, 100, 2 + 12, 0, 0, 10, "EAN-13: leading digit left, half the digit below"},
      {kTypeUpcA, "03600029145", "", 2, 0, 190, 100, 2 + 12, 0, 2 + 12, 10, "UPC-A: check digit right"},
      {kTypeUpcA, "0360002914512", "", 2, 2, 190, 100, 2 + 12, 0, 0, 10, "UPC-A with add-on: nothing right"},
      {kTypeUpcE0, "123455", "", 2, 0, 102, 100, 2 + 12, 0, 2 + 12, 10, "UPC-E0 like UPC-A"},
      {kTypeEan8, "1234567", "", 2, 0, 134, 100, 0, 0, 0, 10, "EAN-8: nothing outside"},
      {kTypeEan13, "400638133393", "", 5, 0, 190, 100, 2 + 12, 10, 0, 0, "EAN-13 text above"},
      {kTypeEan13, "400638133393", "", 2, 0, 190, 10, 2 + 12, 10, 0, 18, "bars lower than a digit"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.comment);
    SymbolParams p = Params(item.type);
    p.fontHeight = 20;
    p.textPosition = item.textPosition;
    p.supplement = item.supplement;
    p.moduleWidth = 2;
    CBarcodeObject symbol(p, item.data, item.text);
    ASSERT_EQ(symbol.m_error, 0);
    // These must be set before the layout, which derives the margins from them; they replace the
    // sizes the constructor computed.
    symbol.m_width = item.width;
    symbol.m_height = item.height;
    symbol.m_moduleWidth = 2;
    FakeSurface surface;
    surface.charWidthTenths = 6;
    symbol.LayoutHumanReadable(&surface);
    EXPECT_EQ(symbol.m_marginLeft, item.left);
    EXPECT_EQ(symbol.m_marginTop, item.top);
    EXPECT_EQ(symbol.m_marginRight, item.right);
    EXPECT_EQ(symbol.m_marginBottom, item.bottom);
    // The surface lives for one pass of the loop, so the font has to be released while it still
    // exists.
    symbol.ReleaseTextFont(&surface);
  }
}
