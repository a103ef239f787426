// Codabar read back by ZXingReader; MSI Plessey and ZIP Postnet, which ZXingReader cannot read,
// compared with zint's pattern.
#include "decode_support.h"

using decodetest::DecodeCase;
using decodetest::PatternCase;

namespace {

const DecodeCase kCodabar[] = {
    {"CODA", "A40156B", "P=0", "Codabar", "40156", 120},
    {"CODA", "1234", "P=0", "Codabar", "1234", 100},
    {"CODA", "C-$:/.+D", "P=0", "Codabar", "-$:/.+", 140},
};

// Start and stop letters in lower case are the same letters.
const DecodeCase kCodabarLowerCase[] = {
    {"CODA", "a123b", "P=0", "Codabar", "123", 100},
};

// Request P=1 is the engine's option 0 (one mod-10 digit), P=2 its option 1 (two of them).
const PatternCase kMsi[] = {
    {{"MSI", "1234", "P=1", "", "", 110}, 47, "1234", "--vers=1"},
    {{"MSI", "80523", "P=2", "", "", 140}, 47, "80523", "--vers=2"},
};

// Full (F) and short (S) bars in reading order.
std::string PostnetBars(const decodetest::Printed& p, int rotation) {
  RECT r = enginetest::DarkBounds(p.page->dc, p.width, p.height);
  std::string bars;
  if (r.left < 0) return bars;
  const bool turned = rotation == 1 || rotation == 3;
  // The line through the short bars: next to the baseline, which lies at the bottom of the
  // symbol's own axes.
  int along0 = turned ? r.top : r.left, along1 = turned ? r.bottom : r.right;
  int across = 0;
  switch (rotation) {
    case 0: across = r.bottom - 2; break;
    case 1: across = r.right - 2; break;
    case 2: across = r.top + 1; break;
    default: across = r.left + 1; break;
  }
  std::vector<int> heights;
  bool inBar = false;
  int start = 0;
  for (int a = along0; a <= along1; ++a) {
    bool dark = a < along1 && enginetest::IsDark(turned ? GetPixel(p.page->dc, across, a)
                                                        : GetPixel(p.page->dc, a, across));
    if (dark && !inBar) start = a;
    if (!dark && inBar) {
      int mid = (start + a) / 2;
      std::vector<int> runs = turned ? enginetest::RowRuns(p.page->dc, mid, r.left, r.right)
                                     : enginetest::ColumnRuns(p.page->dc, mid, r.top, r.bottom);
      heights.push_back(runs.empty() ? 0 : runs[0]);
    }
    inBar = dark;
  }
  int tallest = 0;
  for (int h : heights) tallest = std::max(tallest, h);
  for (int h : heights) bars += h * 10 > tallest * 7 ? 'F' : 'S';
  if (rotation == 1 || rotation == 2) bars = std::string(bars.rbegin(), bars.rend());
  return bars;
}

struct PostnetCase {
  const char* data;
  const char* zintData;  // as the engine pads it
};
const PostnetCase kPostnet[] = {
    {"12345", "12345"},
    {"1234", "12340"},
    {"123456", "123456000"},
    {"12345678901", "12345678901"},
};

void ExpectPostnetPatterns(int dpi) {
  for (size_t i = 0; i < std::size(kPostnet); ++i) {
    const PostnetCase& c = kPostnet[i];
    std::vector<std::string> rows = decodetest::ZintDump(40, c.zintData);
    ASSERT_EQ(rows.size(), 2u) << c.zintData;
    std::string expected;
    for (size_t i = 0; i < rows[1].size(); ++i) {
      if (rows[1][i] == '1') expected += rows[0][i] == '1' ? 'F' : 'S';
    }
    for (int rotation : decodetest::RotationsFor(i, std::size(kPostnet), dpi)) {
      DecodeCase request{"ZIP", c.data, "", "", "", 300};
      decodetest::Printed p = decodetest::PrintCase(request, dpi, rotation, "0");
      // Postnet has its own physical size: about 0.05 inch per bar pair.
      ASSERT_EQ(p.result, 1) << c.data << ": " << p.error;
      EXPECT_EQ(PostnetBars(p, rotation), expected)
          << c.data << " at " << dpi << " dpi, rotation " << rotation;
    }
  }
}

}  // namespace

TEST(DecodeCodabar, At200Dpi) { decodetest::ExpectDecodes(kCodabar, 200, "coda"); }
TEST(DecodeCodabar, At300Dpi) { decodetest::ExpectDecodes(kCodabar, 300, "coda"); }
TEST(DecodeCodabar, At600Dpi) { decodetest::ExpectDecodes(kCodabar, 600, "coda"); }
TEST(DecodeCodabar, LowerCaseStartStopAt600Dpi) { decodetest::ExpectDecodes(kCodabarLowerCase, 600, "coda-lc"); }
TEST(DecodeMsi, Patterns200) { decodetest::ExpectZintPatterns(kMsi, 200); }
TEST(DecodeMsi, Patterns300) { decodetest::ExpectZintPatterns(kMsi, 300); }
TEST(DecodeMsi, Patterns600) { decodetest::ExpectZintPatterns(kMsi, 600); }
TEST(DecodePostnet, Patterns200) { ExpectPostnetPatterns(200); }
TEST(DecodePostnet, Patterns300) { ExpectPostnetPatterns(300); }
TEST(DecodePostnet, Patterns600) { ExpectPostnetPatterns(600); }
