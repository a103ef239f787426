// EAN/UPC read back by ZXingReader; the add-on bars compared with zint's pattern.
#include "decode_support.h"

using decodetest::DecodeCase;

namespace {

const DecodeCase kEanUpc[] = {
    {"E13", "400638133393", "", "EAN-13", "4006381333931", 115},
    {"E13+2", "40063813339312", "", "EAN-13", "4006381333931", 140, "12"},
    {"E13+5", "40063813339354321", "", "EAN-13", "4006381333931", 165, "54321"},
    {"E8", "9638507", "", "EAN-8", "96385074", 90},
    {"E8+5", "963850712345", "", "EAN-8", "96385074", 140, "12345"},
    {"UPCA", "03600029145", "", "UPC-A", "036000291452", 115},
    {"UPCA+2", "0360002914512", "", "UPC-A", "036000291452", 140, "12"},
    {"UPCE", "01234500006", "", "UPC-E", "01234565", 75},
    {"UPCE+5", "0123450000654321", "", "UPC-E", "01234565", 125, "54321"},
    {"UPCE0", "123456", "", "UPC-E", "01234565", 75},
    {"UPCE1", "123456", "", "UPC-E", "11234562", 75},
    {"UPCE1+2", "12345612", "", "UPC-E", "11234562", 100, "12"},
};

// The whole row, add-on included, in modules against zint's row for the same symbol.
struct PatternCase {
  DecodeCase request;
  int zintSymbology;
  const char* zintData;
};
const PatternCase kAddOns[] = {
    {{"E13+2", "40063813339312", "", "", "", 140}, 13, "400638133393+12"},
    {{"E13+5", "40063813339354321", "", "", "", 165}, 13, "400638133393+54321"},
    {{"E8+2", "963850799", "", "", "", 115}, 10, "9638507+99"},
    {{"UPCA+5", "0360002914590000", "", "", "", 165}, 34, "03600029145+90000"},
    {{"UPCE+2", "0123450000624", "", "", "", 100}, 37, "0123456+24"},
    {{"UPCE0+5", "12345654321", "", "", "", 125}, 37, "0123456+54321"},
};

void ExpectAddOnPatterns(int dpi) {
  for (size_t i = 0; i < std::size(kAddOns); ++i) {
    const PatternCase& c = kAddOns[i];
    std::vector<std::string> rows =
        decodetest::ZintDump(c.zintSymbology, c.zintData, "--addongap=9");
    ASSERT_FALSE(rows.empty()) << c.zintData;
    std::vector<int> expected = decodetest::ModuleRuns(rows.back());
    // The engine leaves 9 modules before every add-on; zint puts 7 before an EAN-8 add-on.
    for (size_t i = 1; i < expected.size(); i += 2) {
      if (expected[i] >= 7) expected[i] = 9;
    }
    for (int rotation : decodetest::RotationsFor(i, std::size(kAddOns), dpi)) {
      std::vector<int> runs = decodetest::PrintedRuns(c.request, dpi, rotation);
      const int px = decodetest::ModulePx(dpi);
      std::vector<int> modules;
      for (int r : runs) modules.push_back((r + px / 2) / px);
      EXPECT_EQ(decodetest::Joined(modules), decodetest::Joined(expected)) << c.zintData << " at " << dpi << " dpi, rotation " << rotation;
    }
  }
}

}  // namespace

TEST(DecodeEanUpc, At200Dpi) { decodetest::ExpectDecodes(kEanUpc, 200, "ean"); }
TEST(DecodeEanUpc, At300Dpi) { decodetest::ExpectDecodes(kEanUpc, 300, "ean"); }
TEST(DecodeEanUpc, At600Dpi) { decodetest::ExpectDecodes(kEanUpc, 600, "ean"); }
TEST(DecodeEanUpc, AddOnPatterns200) { ExpectAddOnPatterns(200); }
TEST(DecodeEanUpc, AddOnPatterns300) { ExpectAddOnPatterns(300); }
TEST(DecodeEanUpc, AddOnPatterns600) { ExpectAddOnPatterns(600); }
