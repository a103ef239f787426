// The MaxiCode encoder: primary parse, text compaction, codewords against zint's symbol for the
// same data, and the check words by their syndromes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/engine/engine_errors.h"
#include "barcode/engine/maxicode/maxicode_encoder.h"
#include "barcode/engine/maxicode/maxicode_tables.h"
#include "barcode/engine/reed_solomon.h"
#include "decode_support.h"

namespace {

std::vector<int> Compact(const std::string& text) {
  int out[maxi::kCompactCapacity];
  int n = maxi::CompactMaxiText(text.c_str(), out, maxi::kCompactCapacity);
  return std::vector<int>(out, out + std::min(n, maxi::kCompactCapacity));
}

std::vector<int> Codewords(const std::string& text) {
  maxi::Primary p;
  EXPECT_TRUE(maxi::ParseMaxiPrimary(text.c_str(), &p)) << text;
  std::vector<int> cw(maxi::kCodewordCount);
  EXPECT_GE(maxi::BuildMaxiCodewords(p, cw.data()), 0) << text;
  return cw;
}

// The 144 codewords of zint's symbol, read from its modules by the module sequence.
std::vector<int> ZintCodewords(int mode, const std::string& primary, const std::string& data) {
  std::vector<std::string> rows = decodetest::ZintDump(
      57, data, "--esc --mode=" + std::to_string(mode) + " --primary='" + primary + "'");
  std::vector<int> cw(maxi::kCodewordCount, 0);
  if (rows.size() != 33) return {};
  for (int r = 0; r < 33; ++r) {
    for (int c = 0; c < 30; ++c) {
      const int bit = maxi::kModuleSequence[r * 30 + c];
      if (bit && rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '1')
        cw[static_cast<size_t>((bit - 1) / 6)] |= 1 << (5 - (bit - 1) % 6);
    }
  }
  return cw;
}

std::vector<int> Slice(const std::vector<int>& v, int from, int count) {
  return std::vector<int>(v.begin() + from, v.begin() + from + count);
}

}  // namespace

TEST(MaxiCodeEncoder, PrimaryParse) {
  struct Case {
    const char* text;
    int mode;  // 0: refused
    long long postal = 0;
    int length = 0;
    const char* secondary = "";
  } cases[] = {
      {"12345 6789 840 001 REST", 2, 123456789, 9, "REST"},
      {"12345 0000 840 001 ", 2, 123450000, 9, ""},
      {"EC1A1A 826 066 SHIP", 3, 0, 0, "SHIP"},
      {"B1050   56  12 ", 3, 0, 0, ""},
      {"12345 6789 840 001", 0},   // shorter than its layout
      {"12345 6789 840", 0},
      {"EC1A1A 826 066", 0},
      {"", 0},
      {"123   0000 840 001 ", 0},  // neither five nor nine digits
      {"1234A 6789 840 001 ", 0},
      {"12345 67 9 840 001 ", 0},
      {"ec1a1a 826 066 ", 0},      // lower case outside code set A's values
      {"EC1A1A 840 066 ", 0},      // 840 in the international layout
      {"12345 6789 826 001 ", 0},  // another country in the US layout
      {"12345 6789 840 -01 X", 0}, // signed: a class or country outside 0-999
      {"12345 6789 840 +01 X", 2, 123456789, 9, "X"},
      {"EC1A1A -82 066 ", 0},
      {"EC1A1A 826 -66 ", 0},
  };
  for (const Case& c : cases) {
    maxi::Primary p;
    const bool ok = maxi::ParseMaxiPrimary(c.text, &p);
    EXPECT_EQ(ok, c.mode != 0) << c.text;
    if (!ok || !c.mode) continue;
    EXPECT_EQ(p.mode, c.mode) << c.text;
    EXPECT_STREQ(p.secondary, c.secondary) << c.text;
    if (c.mode == 2) {
      EXPECT_EQ(p.postalValue, c.postal) << c.text;
      EXPECT_EQ(p.postalLength, c.length) << c.text;
    }
  }
  uint8_t grid[33][30];
  EXPECT_EQ(maxi::EncodeMaxiMessage("ec1a1a 826 066 ", grid), -9);
  EXPECT_EQ(maxi::EncodeMaxiMessage("HELLO", grid), -9);
  EXPECT_EQ(maxi::EncodeMaxiMessage("12345 6789 840 -01 X", grid), -9);
  // A US postal code of other than five or nine digits is refused as the postal code.
  EXPECT_EQ(maxi::EncodeMaxiMessage("123   0000 840 001 ", grid), kErrMaxiPostalCode);
  EXPECT_EQ(maxi::EncodeMaxiMessage("12345 6    840 001 ", grid), kErrMaxiPostalCode);
}

TEST(MaxiCodeEncoder, Compaction) {
  using V = std::vector<int>;
  struct Case {
    std::string text;
    V expected;
  } cases[] = {
      {"AB 1", {1, 2, 32, 49}},
      {"123456789", {31, 7, 22, 60, 52, 21}},  // 123456789 in 30 bits
      {"12345678", {49, 50, 51, 52, 53, 54, 55, 56}},
      {"ab", {63, 1, 2}},          // latch B
      {"aB", {59, 1, 2}},          // shift B
      {"a", {59, 1}},
      {"abA", {63, 1, 2, 59, 1}},  // in set B: one, two, three shifts A, then latch A
      {"abABc", {63, 1, 2, 56, 1, 2, 3}},
      {"abABC", {63, 1, 2, 57, 1, 2, 3}},
      {"abABCDe", {63, 1, 2, 63, 1, 2, 3, 4, 59, 5}},
      {"\x01\x02\x03", {62, 1, 62, 2, 62, 3}},
      {"\x01\x02\x03\x04", {62, 62, 1, 2, 3, 4}},  // lock-in E
      {"\x01\x02\x03\x04" "A", {62, 62, 1, 2, 3, 4, 58, 1}},
      {"\x1f", {62, 35}},          // US through set E, not the numeric shift
      {"!", {59, 53}},             // "!" in set B, not the pad
      {"\xc0\xe0", {60, 0, 61, 0}},
      {"\xe0\xe1\xe2\xe3" "a", {61, 61, 0, 1, 2, 3, 63, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(c.text), c.expected) << c.text;

  // Padding: the first 63, the rest 33.
  std::vector<int> empty = Codewords("12345 6789 840 001 ");
  EXPECT_EQ(empty[20], 63);
  for (int k = 21; k < 104; ++k) EXPECT_EQ(empty[static_cast<size_t>(k)], 33) << k;
}

TEST(MaxiCodeEncoder, SecondaryTooLong) {
  int out[maxi::kCompactCapacity];
  // 84 fit, 85 do not; the whole text is compacted, nothing is cut.
  EXPECT_EQ(maxi::CompactMaxiText(std::string(84, 'A').c_str(), out, maxi::kCompactCapacity), 84);
  EXPECT_GT(maxi::CompactMaxiText(std::string(85, 'A').c_str(), out, maxi::kCompactCapacity), 84);
  EXPECT_GT(maxi::CompactMaxiText(std::string(300, 'A').c_str(), out, maxi::kCompactCapacity), 84);
  // A numeric shift started at 83 and a lock-in with four values at 84: written whole.
  EXPECT_EQ(maxi::CompactMaxiText((std::string(83, 'A') + "123456789").c_str(), out,
                                  maxi::kCompactCapacity), 89);
  EXPECT_EQ(maxi::CompactMaxiText((std::string(84, 'A') + "\x01\x02\x03\x04").c_str(), out,
                                  maxi::kCompactCapacity), 90);
  uint8_t grid[33][30];
  EXPECT_EQ(maxi::EncodeMaxiMessage(("12345 6789 840 001 " + std::string(85, 'A')).c_str(), grid), -2);
  EXPECT_EQ(maxi::EncodeMaxiMessage(("12345 6789 840 001 " + std::string(84, 'A')).c_str(), grid), 0);
}

TEST(MaxiCodeEncoder, CodewordsEqualZint) {
  const std::string setA84 =
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, 0123 4567-89 AND THEN SOME MORE TEXT: A";
  ASSERT_EQ(setA84.size(), 84u);
  struct Case {
    int mode;
    const char* zintPrimary;
    std::string ours;  // our text, primary layout included
    std::string zintData;
    bool secondary;    // the secondary codewords compare too
  } cases[] = {
      {2, "152382802840001", "15238 2802 840 001 " + setA84, setA84, true},
      {2, "123450000840666", "12345 0000 840 666 " + setA84, setA84, true},
      {3, "B1050 056012", "B1050  056 012 " + setA84, setA84, true},
      {3, "EC1A1A826066", "EC1A1A 826 066 " + setA84, setA84, true},
      // zint pads differently: the primary codewords and its check words only.
      {2, "987654321840999", "98765 4321 840 999 HELLO", "HELLO", false},
  };
  for (const Case& c : cases) {
    std::vector<int> zint = ZintCodewords(c.mode, c.zintPrimary, c.zintData);
    ASSERT_EQ(zint.size(), 144u) << c.zintPrimary;
    std::vector<int> ours = Codewords(c.ours);
    EXPECT_EQ(Slice(ours, 0, 20), Slice(zint, 0, 20)) << c.zintPrimary;
    if (c.secondary) {
      EXPECT_EQ(Slice(ours, 20, 124), Slice(zint, 20, 124)) << c.zintPrimary;
    }
  }
}

TEST(MaxiCodeEncoder, CheckWordsHaveZeroSyndromes) {
  const GaloisField& field = MaxiCodeField();
  for (const char* text : {"12345 6789 840 001 Hello! abc\x1f\x01\xe9\xc0 123456789",
                           "EC1A1A 826 066 ", "B1050  056 012 [)>\x1e" "01\x1d" "96XYZ\x1e\x04"}) {
    std::vector<int> cw = Codewords(text);
    EXPECT_TRUE(ReedSolomonSyndromesZero(field, 1, cw.data(), 20, 10)) << text;
    for (int half = 0; half < 2; ++half) {
      std::vector<int> part;
      for (int k = 0; k < 42; ++k) part.push_back(cw[static_cast<size_t>(20 + 2 * k + half)]);
      for (int k = 0; k < 20; ++k) part.push_back(cw[static_cast<size_t>(104 + 2 * k + half)]);
      EXPECT_TRUE(ReedSolomonSyndromesZero(field, 1, part.data(), 62, 20)) << text;
    }
  }
}

TEST(MaxiCodeEncoder, GridHoldsOrientationAndNoModuleCells) {
  uint8_t grid[33][30];
  ASSERT_EQ(maxi::EncodeMaxiMessage("12345 6789 840 001 X", grid), 0);
  for (const maxi::Cell& c : maxi::kOrientationDark) EXPECT_EQ(grid[c.row][c.column], maxi::kDark);
  for (const maxi::Cell& c : maxi::kOrientationLight) EXPECT_EQ(grid[c.row][c.column], maxi::kLight);
  for (int r = 1; r < 33; r += 2) EXPECT_EQ(grid[r][29], maxi::kNoModule) << r;
  EXPECT_EQ(grid[16][14], maxi::kNoModule);  // bullseye
}
