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

// Data up to the symbol's digits, its check digit and its add-on digits prints (a check digit
// given is left out, the symbol takes its own); shorter data is padded with zeros; one character
// more is refused, never cut. Printed add-ons are compared with zint's row.
struct LengthCase {
  DecodeCase request;
  const char* error = nullptr;  // the record's error text; none: printed
  int zintSymbology = 0;        // with an add-on: zint's row of the same symbol
  const char* zintData = nullptr;
};

const char* const kTooLong = "-9: Bar Code Generation error (data too long for this Barcode)\n";

const LengthCase kLengths[] = {
    {{"E13", "4006381333931", "", "EAN-13", "4006381333931", 115}},
    {{"E13", "40063813339319", "", "", "", 115}, kTooLong},
    {{"E13", "40063813339312345678", "", "", "", 115}, kTooLong},
    {{"E13", "40063813339312345678", "B=40", "", "", 115}, kTooLong},  // width fitting measures it
    {{"E13", "4006381333", "", "EAN-13", "4006381333009", 115}},
    {{"E13+2", "400638133393112", "", "EAN-13", "4006381333931", 140}, nullptr, 13, "400638133393+12"},
    {{"E13+2", "4006381333931129", "", "", "", 140}, kTooLong},
    {{"E13+5", "400638133393154321", "", "EAN-13", "4006381333931", 165}, nullptr, 13, "400638133393+54321"},
    {{"E13+5", "40063813339312345999", "", "", "", 165}, kTooLong},
    {{"E13+5", "4006381333931", "", "EAN-13", "4006381333931", 165}, nullptr, 13, "400638133393+10000"},
    {{"E8", "96385074", "", "EAN-8", "96385074", 90}},
    {{"E8", "963850712345678", "", "", "", 90}, kTooLong},
    {{"E8", "96385", "", "EAN-8", "96385005", 90}},
    {{"E8+2", "9638507412", "", "EAN-8", "96385074", 115}, nullptr, 10, "9638507+12"},
    {{"E8+2", "96385074129", "", "", "", 115}, kTooLong},
    {{"E8+5", "9638507454321", "", "EAN-8", "96385074", 140}, nullptr, 10, "9638507+54321"},
    {{"E8+5", "96385074543219", "", "", "", 140}, kTooLong},
    {{"UPCA", "036000291452", "", "UPC-A", "036000291452", 115}},
    {{"UPCA", "0360002914529", "", "", "", 115}, kTooLong},
    {{"UPCA+2", "03600029145212", "", "UPC-A", "036000291452", 140}, nullptr, 34, "03600029145+12"},
    {{"UPCA+2", "036000291452129", "", "", "", 140}, kTooLong},
    {{"UPCA+2", "036000291", "", "UPC-A", "036000291001", 140}, nullptr, 34, "03600029100+00"},
    {{"UPCA+5", "03600029145254321", "", "UPC-A", "036000291452", 165}, nullptr, 34, "03600029145+54321"},
    {{"UPCA+5", "036000291452543219", "", "", "", 165}, kTooLong},
    {{"UPCE", "012345000065", "", "UPC-E", "01234565", 75}},
    {{"UPCE", "0123450000659", "", "", "", 75}, kTooLong},
    {{"UPCE+2", "01234500006512", "", "UPC-E", "01234565", 100}, nullptr, 37, "0123456+12"},
    {{"UPCE+2", "012345000065129", "", "", "", 100}, kTooLong},
    {{"UPCE+5", "01234500006554321", "", "UPC-E", "01234565", 125}, nullptr, 37, "0123456+54321"},
    {{"UPCE+5", "012345000065543219", "", "", "", 125}, kTooLong},
    {{"UPCE0", "1234565", "", "UPC-E", "01234565", 75}},
    {{"UPCE0", "01234565", "", "", "", 75}, kTooLong},  // number system and check: not six digits
    {{"UPCE0", "1234", "", "UPC-E", "01234000", 75}},
    {{"UPCE0+2", "123456512", "", "UPC-E", "01234565", 100}, nullptr, 37, "0123456+12"},
    {{"UPCE0+2", "1234565129", "", "", "", 100}, kTooLong},
    {{"UPCE0+5", "123456554321", "", "UPC-E", "01234565", 125}, nullptr, 37, "0123456+54321"},
    {{"UPCE0+5", "1234565543219", "", "", "", 125}, kTooLong},
    {{"UPCE1", "1234562", "", "UPC-E", "11234562", 75}},
    {{"UPCE1", "12345629", "", "", "", 75}, kTooLong},
    {{"UPCE1+2", "123456212", "", "UPC-E", "11234562", 100}, nullptr, 37, "1123456+12"},
    {{"UPCE1+2", "1234562129", "", "", "", 100}, kTooLong},
    {{"UPCE1+5", "123456254321", "", "UPC-E", "11234562", 125}, nullptr, 37, "1123456+54321"},
    {{"UPCE1+5", "1234562543219", "", "", "", 125}, kTooLong},
};

}  // namespace

TEST(DecodeEanUpc, DataLengths) {
  const int dpi = 300;
  for (const LengthCase& c : kLengths) {
    const std::string where = std::string(c.request.code) + " '" + c.request.data + "' " + c.request.options;
    decodetest::Printed p = decodetest::PrintCase(c.request, dpi, 0, "1");
    if (c.error) {
      EXPECT_EQ(p.result, 0) << where;
      EXPECT_EQ(p.error, c.error) << where;
      continue;
    }
    ASSERT_EQ(p.result, 1) << where << ": " << p.error;
    const std::string png = decodetest::TempPng("ean-length");
    ASSERT_TRUE(QuellorSavePng(p.page->dc, png.c_str())) << where;
    const std::string read = decodetest::ZXingRead(png, c.request.format);
    const std::string expected = std::string(c.request.format) + "|" + c.request.expected;
    // The reader may add the add-on after a blank; the add-on is compared with zint below.
    EXPECT_TRUE(read == expected || read.rfind(expected + " ", 0) == 0) << where << ": " << read;
    if (!c.zintData) continue;
    std::vector<std::string> rows = decodetest::ZintDump(c.zintSymbology, c.zintData, "--addongap=9");
    ASSERT_FALSE(rows.empty()) << c.zintData;
    std::vector<int> zint = decodetest::ModuleRuns(rows.back());
    for (size_t i = 1; i < zint.size(); i += 2) {
      if (zint[i] >= 7) zint[i] = 9;  // the gap before the add-on (zint puts 7 before EAN-8's)
    }
    const int px = decodetest::ModulePx(dpi);
    std::vector<int> modules;
    for (int r : decodetest::PrintedRuns(c.request, dpi, 0)) modules.push_back((r + px / 2) / px);
    EXPECT_EQ(decodetest::Joined(modules), decodetest::Joined(zint)) << where;
  }
}

TEST(DecodeEanUpc, At200Dpi) { decodetest::ExpectDecodes(kEanUpc, 200, "ean"); }
TEST(DecodeEanUpc, At300Dpi) { decodetest::ExpectDecodes(kEanUpc, 300, "ean"); }
TEST(DecodeEanUpc, At600Dpi) { decodetest::ExpectDecodes(kEanUpc, 600, "ean"); }
TEST(DecodeEanUpc, AddOnPatterns200) { ExpectAddOnPatterns(200); }
TEST(DecodeEanUpc, AddOnPatterns300) { ExpectAddOnPatterns(300); }
TEST(DecodeEanUpc, AddOnPatterns600) { ExpectAddOnPatterns(600); }
