// Fonts and text: metrics from the real font file, alignment, escapement and Windows-1252.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/gdi_test_support.h"

using gdi_test::Box;
using gdi_test::kWhite;
using gdi_test::Page;
using gdi_test::ScanColor;
using gdi_test::ScanInk;

namespace {

// Returns the standard output of a shell command byte for byte, so a trailing newline would stay
// in the string; the callers pass fc-match formats without one. The exit status is dropped and a
// failed popen gives an empty string, so failure shows only through what the caller checks next.
std::string RunCommand(const char* command) {
  std::string out;
  if (FILE* p = popen(command, "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The few fields of the font file that GDI's metrics come from, read straight from its tables.
struct FileMetrics {
  // Values are in font design units. A table that is not found leaves its fields at 0, so a caller
  // must check unitsPerEm before dividing by it.
  int unitsPerEm = 0, winAscent = 0, winDescent = 0, xAvgCharWidth = 0, advanceWidthMax = 0;
};

// Loads the whole file, then walks the table directory. A path that cannot be opened gives an
// empty buffer, for which every read yields 0, so the result is all zeros rather than an error.
FileMetrics ReadFontFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Font tables are big-endian: bytes 0x08 0x00 read as 2048. A read that would pass the end of
  // the file gives 0, which lets a damaged offset through without touching memory outside the
  // buffer.
  auto u16 = [&](size_t at) { return at + 1 < f.size() ? (f[at] << 8) | f[at + 1] : 0; };
  auto s16 = [&](size_t at) { return static_cast<int16_t>(u16(at)); };
  // The high half is widened to unsigned before the shift, because shifting an int with bit 15 set
  // by 16 would run into its sign bit.
  auto u32 = [&](size_t at) { return (static_cast<uint32_t>(u16(at)) << 16) | u16(at + 2); };
  FileMetrics m;
  const int tables = u16(4);
  for (int i = 0; i < tables; ++i) {
    // The directory follows a 12-byte header, with 16 bytes per table: the tag comes first and the
    // table's offset from the start of the file is at byte 8.
    const size_t rec = 12 + 16 * static_cast<size_t>(i);
    // The tag below is read through a plain pointer, without the range check that u16 makes, so
    // the whole record must lie inside the buffer.
    if (rec + 16 > f.size()) break;
    const std::string tag(reinterpret_cast<const char*>(&f[rec]), 4);
    const size_t off = u32(rec + 8);
    if (tag == "head") m.unitsPerEm = u16(off + 18);
    if (tag == "hhea") m.advanceWidthMax = u16(off + 10);
    if (tag == "OS/2") {
      m.xAvgCharWidth = s16(off + 2);
      m.winAscent = u16(off + 74);
      m.winDescent = u16(off + 76);
    }
  }
  return m;
}

// The caller owns the returned font; the tests hand it to UseFont, which deletes it. Height is in
// logical units (negative for the em, positive for the cell), escapement in tenths of a degree,
// and width 0 keeps the face's own proportions.
HFONT MakeFont(const char* face, int height, int escapement = 0, int weight = FW_NORMAL, int width = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = weight;
  // Copies at most 31 characters, so the last byte of the zeroed field stays 0 and the name is
  // always terminated.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

// Selects a font for the life of the object.
class UseFont {
 public:
  // Takes ownership of the font. Declare the object after its Page, so that it is destroyed first
  // and the DC still exists when the old font goes back.
  UseFont(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {}
  ~UseFont() {
    // The old font is selected again before the deletion, since a GDI object must not be deleted
    // while a DC has it selected.
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  // A copy would restore the DC and delete the same font a second time.
  UseFont(const UseFont&) = delete;
  UseFont& operator=(const UseFont&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
long Round(double v) { return static_cast<long>(std::floor(v + 0.5)); }

TEST(GdiFonts, ArialIsLiberationSansWithMetricsFromTheFontFile) {
  EXPECT_EQ(RunCommand("fc-match -f '%{family[0]}' Arial"), "Liberation Sans");
  const std::string file = RunCommand("fc-match -f '%{file}' Arial");
  const FileMetrics fm = ReadFontFile(file);
  // Stops the test when the file was not found or not understood, before unitsPerEm is used as a
  // divisor.
  ASSERT_GT(fm.unitsPerEm, 0) << file;
  struct Case {
    int height, dpi;
  };
  const Case cases[] = {{-100, 96}, {-37, 96}, {-12, 300}, {-50, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " at " << c.dpi << " dpi");
    Page page(10, 10, c.dpi, c.dpi);
    UseFont use(page, MakeFont("Arial", c.height));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(page, &tm));
    // The page is in MM_TEXT, so a logical unit is a pixel and the em is the same at every dpi in
    // the table.
    const double em = -c.height;
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);  // em height in pixels
    // Design units scale by em / unitsPerEm. With 2048 units per em, a winAscent of 1854 at height
    // -100 would come to 90.5 and round to 91.
    EXPECT_EQ(tm.tmAscent, Round(fm.winAscent * em / fm.unitsPerEm));
    EXPECT_EQ(tm.tmDescent, Round(fm.winDescent * em / fm.unitsPerEm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmAveCharWidth, Round(fm.xAvgCharWidth * em / fm.unitsPerEm));
    EXPECT_EQ(tm.tmMaxCharWidth, Round(fm.advanceWidthMax * em / fm.unitsPerEm));
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmDigitizedAspectX, c.dpi);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    char face[LF_FACESIZE];
    // The count leaves out the terminator. The name reported is the one asked for, not that of the
    // Liberation face that stands in for it.
    EXPECT_EQ(GetTextFaceA(page, sizeof face, face), 5);
    EXPECT_STREQ(face, "Arial");
  }
}

TEST(GdiFonts, PositiveHeightIsTheCellHeight) {
  Page page(10, 10);
  UseFont use(page, MakeFont("Arial", 112));
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(page, &tm));
  // A cell of 112 pixels at 1.117 em leaves an em of about 100.3; the tolerance of 1 covers the
  // rounding of the em and of the ascent and descent.
  EXPECT_NEAR(tm.tmHeight, 112, 1);
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 100, 1);  // Arial's cell is 1.117 em
}

TEST(GdiFonts, MetricsAreInLogicalUnits) {
  // 144 dpi in MM_TWIPS: 10 twips per pixel. A -1000 twip font is 100 pixels to the em.
  Page page(10, 10, 144, 144);
  SetMapMode(page, MM_TWIPS);
  UseFont use(page, MakeFont("Arial", -1000));
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(page, &tm));
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 1000);
  Page pixels(10, 10, 144, 144);
  // The same font at the same pixel size, but measured in pixels: each twip value must be exactly
  // ten times its counterpart here, so scaling happens after rounding to the device.
  UseFont usePixels(pixels, MakeFont("Arial", -100));
  TEXTMETRICA px{};
  GetTextMetricsA(pixels, &px);
  EXPECT_EQ(tm.tmHeight, px.tmHeight * 10);
  SIZE twips, dev;
  GetTextExtentPointA(page, "Barcode", 7, &twips);
  GetTextExtentPointA(pixels, "Barcode", 7, &dev);
  EXPECT_EQ(twips.cx, dev.cx * 10);
  EXPECT_EQ(twips.cy, dev.cy * 10);
}

TEST(GdiFonts, BoldAndWidthSelectOtherFacesAndProportions) {
  Page page(10, 10);
  TEXTMETRICA regular{}, bold{}, same{}, wide{};
  {
    UseFont use(page, MakeFont("Arial", -100));
    GetTextMetricsA(page, &regular);
  }
  {
    UseFont use(page, MakeFont("Arial", -100, 0, FW_BOLD));
    GetTextMetricsA(page, &bold);
  }
  EXPECT_EQ(bold.tmWeight, FW_BOLD);
  EXPECT_GT(bold.tmAveCharWidth, regular.tmAveCharWidth);  // Liberation Sans Bold is wider
  {
    // Asking for the average width the face already has must change nothing; doubling it below
    // stretches the glyphs sideways and leaves the height alone.
    UseFont use(page, MakeFont("Arial", -100, 0, FW_NORMAL, regular.tmAveCharWidth));
    GetTextMetricsA(page, &same);
  }
  EXPECT_EQ(same.tmAveCharWidth, regular.tmAveCharWidth);
  EXPECT_EQ(same.tmHeight, regular.tmHeight);
  {
    UseFont use(page, MakeFont("Arial", -100, 0, FW_NORMAL, 2 * regular.tmAveCharWidth));
    GetTextMetricsA(page, &wide);
  }
  EXPECT_NEAR(wide.tmAveCharWidth, 2 * regular.tmAveCharWidth, 1);
  EXPECT_EQ(wide.tmHeight, regular.tmHeight);
}

TEST(GdiText, AbcWidthsMatchTheInkAndTheAdvance) {
  Page page(400, 200);
  UseFont use(page, MakeFont("Arial", -100));
  SetBkMode(page, TRANSPARENT);
  const char chars[] = {'H', 'j', 'f', 'W', 'o'};
  int sum = 0;
  for (char ch : chars) {
    SCOPED_TRACE(ch);
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsA(page, static_cast<unsigned char>(ch), static_cast<unsigned char>(ch), &abc));
    SIZE one{};
    GetTextExtentPointA(page, &ch, 1, &one);
    int width = 0;
    GetCharWidth32A(page, static_cast<unsigned char>(ch), static_cast<unsigned char>(ch), &width);
    // abcB is unsigned. Without the cast, a negative abcA or abcC would turn the sum into unsigned
    // arithmetic.
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, one.cx);
    EXPECT_EQ(width, one.cx);
    EXPECT_GT(abc.abcB, 0u);
    sum += one.cx;
    PatBlt(page, 0, 0, 400, 200, WHITENESS);
    TextOutA(page, 100, 20, &ch, 1);
    Box ink = ScanInk(page, 400, 200);
    ASSERT_FALSE(ink.empty());
    // The ink starts abcA to the right of the reference point and is abcB wide. One pixel of slack
    // allows for antialiased edges too light for ScanInk to count.
    EXPECT_NEAR(ink.left, 100 + abc.abcA, 1);
    EXPECT_NEAR(ink.right, 100 + abc.abcA + static_cast<int>(abc.abcB), 1);
  }
  SIZE all{};
  GetTextExtentPointA(page, chars, 5, &all);
  EXPECT_EQ(all.cx, sum);  // no kerning, as GDI
  ABC range[3];
  // Both ends of the range count, so 'a' to 'c' fills all three entries; a reversed range is
  // refused.
  EXPECT_TRUE(GetCharABCWidthsA(page, 'a', 'c', range));
  EXPECT_FALSE(GetCharABCWidthsA(page, 'c', 'a', range));
}

TEST(GdiText, OpaqueCellFollowsTheAlignment) {
  // "HHH" keeps its ink inside its cell, so the painted box is the cell.
  Page page(300, 200);
  UseFont use(page, MakeFont("Arial", -40));
  SIZE ext{};
  GetTextExtentPointA(page, "HHH", 3, &ext);
  TEXTMETRICA tm{};
  GetTextMetricsA(page, &tm);
  const int w = ext.cx, h = tm.tmHeight, a = tm.tmAscent;
  struct Case {
    UINT align;
    int left, top;
  };
  // The reference point is (100, 100) throughout. The halving is in whole pixels: a width of 87
  // would put the centred cell at 57.
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 100, 100},
      {TA_CENTER | TA_TOP, 100 - w / 2, 100},
      {TA_RIGHT | TA_TOP, 100 - w, 100},
      {TA_LEFT | TA_BASELINE, 100, 100 - a},
      {TA_RIGHT | TA_BOTTOM, 100 - w, 100 - h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    PatBlt(page, 0, 0, 300, 200, WHITENESS);
    // The background mode is left at a new DC's default, OPAQUE, and the test needs that:
    // otherwise only the glyphs would be painted and the box would be smaller than the cell.
    SetBkColor(page, RGB(255, 0, 0));
    SetTextAlign(page, c.align);
    ASSERT_TRUE(TextOutA(page, 100, 100, "HHH", 3));
    Box box = gdi_test::Scan(page, 300, 200, [](COLORREF p) { return p != kWhite; });
    EXPECT_EQ(box.left, c.left);
    EXPECT_EQ(box.top, c.top);
    EXPECT_EQ(box.right, c.left + w);
    EXPECT_EQ(box.bottom, c.top + h);
    EXPECT_GT(ScanColor(page, 300, 200, RGB(255, 0, 0)).count, 0);
  }
}

TEST(GdiText, Escapement900RunsUpwards) {
  Page page(200, 300);
  UseFont use(page, MakeFont("Arial", -40, 900));
  SIZE ext{};
  // The extent is measured along the baseline whatever the escapement, so ext.cx becomes the
  // height of the painted box and tmHeight its width.
  GetTextExtentPointA(page, "HHHH", 4, &ext);
  TEXTMETRICA tm{};
  GetTextMetricsA(page, &tm);
  SetBkColor(page, RGB(255, 0, 0));
  ASSERT_TRUE(TextOutA(page, 100, 250, "HHHH", 4));  // TA_LEFT | TA_TOP
  // The cell turns counter-clockwise about the reference point: it rises from y = 250 and its
  // top (the ascent side) faces left, so it lies right of x = 100.
  Box box = gdi_test::Scan(page, 200, 300, [](COLORREF p) { return p != kWhite; });
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.right, 100 + tm.tmHeight);
  EXPECT_EQ(box.bottom, 250);
  EXPECT_EQ(box.top, 250 - ext.cx);
  // The ink of the letters, taller than wide.
  Box ink = ScanInk(page, 200, 300);
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
}

TEST(GdiText, SingleByteTextIsWindows1252) {
  Page page(200, 100);
  UseFont use(page, MakeFont("Arial", -60));
  SetBkMode(page, TRANSPARENT);
  TextOutA(page, 10, 10, "A", 1);
  Box a = ScanInk(page, 200, 100);
  PatBlt(page, 0, 0, 200, 100, WHITENESS);
  TextOutA(page, 10, 10, "\xC4", 1);  // Ä
  Box umlaut = ScanInk(page, 200, 100);
  // The dieresis lies within the width of the A and above it, so only the top of the ink box may
  // move.
  EXPECT_EQ(umlaut.left, a.left);
  EXPECT_EQ(umlaut.right, a.right);
  EXPECT_EQ(umlaut.bottom, a.bottom);
  EXPECT_LT(umlaut.top, a.top - 3);  // the dieresis stands above the A
  ABC abcA{}, abcU{};
  GetCharABCWidthsA(page, 'A', 'A', &abcA);
  GetCharABCWidthsA(page, 0xC4, 0xC4, &abcU);
  EXPECT_EQ(abcA.abcA + static_cast<int>(abcA.abcB) + abcA.abcC,
            abcU.abcA + static_cast<int>(abcU.abcB) + abcU.abcC);

  // 0x80 is the euro sign, not a missing glyph (0x81 has none).
  PatBlt(page, 0, 0, 200, 100, WHITENESS);
  TextOutA(page, 10, 10, "\x80", 1);
  Box euro = ScanInk(page, 200, 100);
  PatBlt(page, 0, 0, 200, 100, WHITENESS);
  TextOutA(page, 10, 10, "\x81", 1);
  Box missing = ScanInk(page, 200, 100);
  EXPECT_FALSE(euro.empty());
  // A placeholder glyph would leave ink too, so finding some is not enough: the count must also
  // differ from what an undefined code draws.
  EXPECT_NE(euro.count, missing.count);
}

TEST(GdiText, UpdateCpAdvancesTheCurrentPosition) {
  Page page(300, 100);
  UseFont use(page, MakeFont("Arial", -20));
  SIZE ext{};
  GetTextExtentPointA(page, "AB", 2, &ext);
  SetTextAlign(page, TA_UPDATECP);
  MoveToEx(page, 10, 10, nullptr);
  TextOutA(page, 0, 0, "AB", 2);  // the coordinates are ignored
  TextOutA(page, 0, 0, "AB", 2);
  POINT cp{};
  GetCurrentPositionEx(page, &cp);
  // Each call moves the position by one extent: with ext.cx of 27 it would go from 10 to 37 to 64.
  // The text is not turned, so y stays.
  EXPECT_EQ(cp.x, 10 + 2 * ext.cx);
  EXPECT_EQ(cp.y, 10);
}

TEST(GdiText, TextOnAMonochromeBitmapIsBlackAndWhite) {
  HDC mem = CreateCompatibleDC(nullptr);
  // A new memory DC holds a monochrome bitmap, so a bitmap made compatible with it is monochrome
  // too.
  HBITMAP bmp = CreateCompatibleBitmap(mem, 80, 40);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  PatBlt(mem, 0, 0, 80, 40, WHITENESS);
  {
    // The inner block puts the old font back before the DC is deleted at the end.
    UseFont use(mem, MakeFont("Arial", -30));
    ASSERT_TRUE(TextOutA(mem, 2, 2, "Ag", 2));
  }
  int black = 0, other = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      COLORREF c = GetPixel(mem, x, y);
      if (c == gdi_test::kBlack)
        ++black;
      else if (c != kWhite)
        ++other;
    }
  EXPECT_GT(black, 50);
  EXPECT_EQ(other, 0);
  SelectObject(mem, oldBmp);
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST(GdiText, FaceNameCopies) {
  Page page(10, 10);
  UseFont use(page, MakeFont("Arial", -10));
  char buf[8];
  EXPECT_EQ(GetTextFaceA(page, 0, nullptr), 6);  // size needed, terminator included
  // A short buffer gets as many characters as fit before the terminator: two of them in three
  // bytes.
  EXPECT_EQ(GetTextFaceA(page, 3, buf), 2);
  EXPECT_STREQ(buf, "Ar");
  // A face name that fills the whole field is cut to 31 characters.
  LOGFONTA lf{};
  lf.lfHeight = -10;
  // Filled by hand because MakeFont always leaves room for a terminator, and this case needs a
  // field without one.
  std::memset(lf.lfFaceName, 'x', LF_FACESIZE);
  HFONT longName = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(page, longName);
  char face[64];
  EXPECT_EQ(GetTextFaceA(page, sizeof face, face), 31);
  TEXTMETRICA tm{};
  EXPECT_TRUE(GetTextMetricsA(page, &tm));  // falls back to a face that exists
  SelectObject(page, old);
  DeleteObject(longName);
}

TEST(GdiText, StockFontOfANewDc) {
  Page page(10, 10, 192, 192);
  char face[LF_FACESIZE];
  EXPECT_GT(GetTextFaceA(page, sizeof face, face), 0);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(page, &tm));
  // No font has been selected, so this measures what the DC starts with; 192 dpi is twice the
  // usual 96.
  EXPECT_GT(tm.tmHeight, 20);  // sized for the device, not 16 pixels at every resolution
  SIZE s{};
  EXPECT_TRUE(GetTextExtentPointA(page, "X", 1, &s));
  EXPECT_GT(s.cx, 0);
  // An empty string is a valid request with zero width, whereas a null pointer with a length, or a
  // negative length, must fail.
  EXPECT_TRUE(GetTextExtentPointA(page, "", 0, &s));
  EXPECT_EQ(s.cx, 0);
  EXPECT_FALSE(GetTextExtentPointA(page, nullptr, 3, &s));
  EXPECT_FALSE(TextOutA(page, 0, 0, "X", -1));
}

}  // namespace

TEST(GdiFonts, AFontMadeAgainMeasuresAndDrawsAsOneMadeOnAFreshDc) {
  // A print makes its text fonts anew, mostly with descriptions the DC has seen: such a font
  // must measure and draw exactly as one that a DC of its own realizes for the first time.
  struct Step {
    int height, weight, escapement;
  };
  // The third, fifth and seventh steps repeat earlier descriptions, with another size, weight or
  // turn used in between, so a stale match on any of these would show. The last differs from a
  // seen font by one unit of height.
  const Step steps[] = {{-40, FW_NORMAL, 0}, {-60, FW_NORMAL, 0}, {-40, FW_NORMAL, 0}, {-40, FW_BOLD, 0},
                        {-60, FW_NORMAL, 0}, {-40, FW_NORMAL, 900}, {-40, FW_NORMAL, 0}, {-61, FW_NORMAL, 0}};
  struct Result {
    SIZE extent{};
    ABC abc{};
    std::vector<COLORREF> pixels;
  };
  // Clears the page first, so ink from an earlier step on the reused DC cannot reach the
  // comparison. The font is deleted on return, so every step creates its own.
  auto print = [](HDC dc, const Step& s) {
    Result r;
    PatBlt(dc, 0, 0, 300, 300, WHITENESS);
    UseFont use(dc, MakeFont("Arial", s.height, s.escapement, s.weight));
    // EXPECT rather than ASSERT, since a failing ASSERT returns without a value and this lambda
    // returns a Result.
    EXPECT_TRUE(GetTextExtentPointA(dc, "0123456789", 10, &r.extent));
    EXPECT_TRUE(GetCharABCWidthsA(dc, '4', '4', &r.abc));
    // Starting low on the page leaves room for the run turned by 900, which rises from this point.
    EXPECT_TRUE(TextOutA(dc, 20, 250, "0123456789", 10));
    for (int y = 0; y < 300; y += 1)
      for (int x = 0; x < 300; x += 1) r.pixels.push_back(GetPixel(dc, x, y));
    return r;
  };
  // This DC lives through all the steps and collects their history, while the one inside the loop
  // is new each time.
  Page reused(300, 300, 300, 300);
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "height " << s.height << " weight " << s.weight << " turn " << s.escapement);
    Page fresh(300, 300, 300, 300);
    const Result again = print(reused, s);
    const Result first = print(fresh, s);
    EXPECT_EQ(again.extent.cx, first.extent.cx);
    EXPECT_EQ(again.extent.cy, first.extent.cy);
    EXPECT_EQ(again.abc.abcA, first.abc.abcA);
    EXPECT_EQ(again.abc.abcB, first.abc.abcB);
    EXPECT_EQ(again.abc.abcC, first.abc.abcC);
    EXPECT_TRUE(again.pixels == first.pixels);
  }
}
