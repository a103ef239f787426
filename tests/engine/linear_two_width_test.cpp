// Two-width symbologies (2 of 5 family, German PTT, MSI, Codabar) against zint's element
// sequences and the published check rules.
#include <gtest/gtest.h>

#include <string>

#include "linear_test_support.h"

using namespace linear_test;

namespace {

enum Family { kIndustrial, kMatrix, kInterleaved, kItf14, kPtt, kMsi, kCodabar };

int Encode(Family f, const char* data, int check) {
  switch (f) {
    case kIndustrial: return Encode2of5Industrial(data, check);
    case kMatrix: return Encode2of5Matrix(data, check);
    case kInterleaved: return EncodeInterleaved2of5(data, check, 0);
    case kItf14: return EncodeInterleaved2of5(data, check, 1);
    case kPtt: return EncodeGermanPtt(data);
    case kMsi: return EncodeMsi(data, check);
    case kCodabar: return EncodeCodabar(data, check);
  }
  return -1;
}

}  // namespace

TEST(LinearTwoWidth, MatchesZintElements) {
  SKIP_WITHOUT_ZINT();
  struct Item {
    Family family;
    const char* data;
    int check;
    const char* zintOptions;
    const char* zintData;
    int zintWide;        // modules of zint's wide element
    int zintDoubleWide;  // modules of zint's start/stop bar that stands for twice the wide width
    char checkChar;
    const char* comment;
  } const data[] = {
      {kIndustrial, "123", 0, "-b 7", "123", 3, 0, 0, "Industrial"},
      {kIndustrial, "1234567890", 0, "-b 7", "1234567890", 3, 0, 0, "every digit"},
      {kIndustrial, "123", 1, "-b 7 --vers=1", "123", 3, 0, '6', "Industrial with check"},
      {kIndustrial, "987654", 2, "-b 7 --vers=1", "987654", 3, 0, '5', "option 2 is mod 10 too"},
      {kMatrix, "123", 0, "-b 2", "123", 3, 4, 0, "Matrix: start bar twice the wide width"},
      {kMatrix, "9876543210", 0, "-b 2", "9876543210", 3, 4, 0, ""},
      {kMatrix, "12345", 1, "-b 2 --vers=1", "12345", 3, 4, '7', "Matrix with check"},
      {kInterleaved, "1234", 0, "-b 3", "1234", 3, 0, 0, "even count"},
      {kInterleaved, "123", 0, "-b 3", "0123", 3, 0, 0, "odd count: leading 0"},
      {kInterleaved, "123", 1, "-b 3 --vers=1", "123", 3, 0, '6', "123 and check: four digits"},
      {kInterleaved, "1234567890", 1, "-b 3 --vers=1", "1234567890", 3, 0, '5', "check makes it odd"},
      {kPtt, "21802580906", 0, "-b 22", "21802580906", 3, 0, '6', "Identcode, published check 6"},
      {kPtt, "2134807501640", 0, "-b 21", "2134807501640", 3, 0, '1', "Leitcode, published check 1"},
      {kPtt, "12345678901", 0, "-b 22", "12345678901", 3, 0, 0, "Identcode"},
      {kMsi, "1234567", 0, "-b 47 --vers=1", "1234567", 2, 0, '4', "option 0: one mod 10"},
      {kMsi, "80523", 0, "-b 47 --vers=1", "80523", 2, 0, '4', ""},
      {kMsi, "1234567", 1, "-b 47 --vers=2", "1234567", 2, 0, '4', "option 1: mod 10 + mod 10"},
      {kMsi, "1234567", 2, "-b 47 --vers=4", "1234567", 2, 0, '4', "option 2: mod 11 + mod 10"},
      {kMsi, "9876", 2, "-b 47 --vers=4", "9876", 2, 0, 0, "mod 11 + mod 10"},
      {kCodabar, "A1B", 0, "-b 18", "A1B", 2, 0, 0, "Codabar"},
      {kCodabar, "A0123456789-$:/.+B", 0, "-b 18", "A0123456789-$:/.+B", 2, 0, 0, "every data character"},
      {kCodabar, "C1D", 0, "-b 18", "C1D", 2, 0, 0, "C and D"},
      {kCodabar, "a1234b", 0, "-b 18", "A1234B", 2, 0, 0, "lower-case start and stop"},
      {kCodabar, "A123B", 1, "-b 18 --vers=1", "A123B", 2, 0, 0, "mod 16 before the stop"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(std::string(item.data) + " " + item.comment);
    ResetLinearState();
    ASSERT_EQ(Encode(item.family, item.data, item.check), kEncodeOk);
    if (item.checkChar) {
      EXPECT_EQ(SymbolCheckChar, item.checkChar);
    }
    const std::string zint = ZintRow(item.zintOptions, item.zintData);
    ASSERT_FALSE(zint.empty()) << "zint refused " << item.zintData;
    EXPECT_EQ(OurElements(), ZintElements(zint, item.zintWide, item.zintDoubleWide));
  }
}

TEST(LinearTwoWidth, Itf14BearersAroundTheInterleavedSymbol) {
  SKIP_WITHOUT_ZINT();
  struct Item {
    const char* data;
    int check;
    const char* zintOptions;
    const char* zintData;
  } const data[] = {
      {"1234567890123", 1, "-b 89", "1234567890123"},
      {"12345", 0, "-b 3", "012345"},  // any length is taken
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data);
    ResetLinearState();
    ASSERT_EQ(EncodeInterleaved2of5(item.data, item.check, 1), kEncodeOk);
    const std::string zint = ZintRow(item.zintOptions, item.zintData);
    ASSERT_FALSE(zint.empty());
    // A bar of five narrow widths (10 units, shown as D) and a space of ten at each end.
    EXPECT_EQ(OurElements(), "D<10>" + ZintElements(zint, 3) + "<10>D");
  }
}

TEST(LinearTwoWidth, PublishedCheckDigits) {
  struct Item {
    const char* digits;
    int check;
  } const data[] = {
      {"21802580906", 6},    // published Identcode example
      {"2134807501640", 1},  // Leitcode example
      {"1234567890", -1},  // neither 11 nor 13 digits
      {"2180258090A", -1},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.digits);
    EXPECT_EQ(GermanPttCheckDigit(item.digits), item.check);
  }
}

TEST(LinearTwoWidth, ChecksAndLayouts) {
  // MSI option 2 where the mod-11 value is 10: only the mod-10 digit follows the data.
  std::string ten;
  for (int v = 0; v < 1000 && ten.empty(); ++v) {
    std::string s = std::to_string(v);
    int sum = 0;
    for (int i = static_cast<int>(s.size()) - 1, w = 2; i >= 0; --i, w = w == 7 ? 2 : w + 1) sum += (s[i] - '0') * w;
    if ((11 - sum % 11) % 11 == 10) ten = s;
  }
  ASSERT_FALSE(ten.empty());
  ResetLinearState();
  ASSERT_EQ(EncodeMsi(ten.c_str(), 2), kEncodeOk);
  EXPECT_EQ(SymbolCheckChar, 0);
  const int withOneDigit = BarRowModuleCount;
  ResetLinearState();
  ASSERT_EQ(EncodeMsi(ten.c_str(), 0), kEncodeOk);
  EXPECT_EQ(BarRowModuleCount, withOneDigit);  // data + one mod-10 digit either way

  // Codabar option 2: mod 10 over the data characters, doubling from the rightmost.
  ResetLinearState();
  ASSERT_EQ(EncodeCodabar("A1234B", 2), kEncodeOk);
  // 4*2=8, 3, 2*2=4, 1 -> 16 -> check 4
  EXPECT_EQ(SymbolCheckChar, '4');
  ResetLinearState();
  ASSERT_EQ(EncodeCodabar("A123B", 1), kEncodeOk);
  // A16 + 1 + 2 + 3 + B17 = 39 -> (16 - 39 % 16) % 16 = 9
  EXPECT_EQ(SymbolCheckChar, '9');

  // Interleaved: 123 without check is written as 0123 (two pairs), with check as 1236.
  ResetLinearState();
  ASSERT_EQ(EncodeInterleaved2of5("123", 0, 0), kEncodeOk);
  const std::string noCheck = OurElements();
  ResetLinearState();
  ASSERT_EQ(EncodeInterleaved2of5("0123", 0, 0), kEncodeOk);
  EXPECT_EQ(OurElements(), noCheck);
  EXPECT_EQ(noCheck.size(), 4u + 20u + 3u);
}

TEST(LinearTwoWidth, Refusals) {
  constexpr int kChar = kEncodeRefused;
  struct Item {
    Family family;
    const char* data;
    int check;
    int expected;
    const char* comment;
  } const data[] = {
      {kIndustrial, "12a", 0, kChar, "letter"},
      {kMatrix, "1 2", 0, kChar, "blank"},
      {kInterleaved, "12-4", 1, kChar, "dash"},
      {kItf14, "x", 0, kChar, "letter"},
      {kPtt, "123456789012", 0, kEncodeRefusedLength, "12 digits"},
      {kPtt, "1234567890", 0, kEncodeRefusedTooShort, "10 digits"},
      {kPtt, "", 0, kEncodeRefusedTooShort, "empty"},
      {kPtt, "12345678901234", 0, kEncodeRefusedOverLength, "14 digits"},
      {kPtt, "1234567890A", 0, kChar, "letter"},
      {kPtt, "12345678901A", 0, kChar, "letter, 12 characters"},
      {kMsi, "12A", 0, kChar, "letter"},
      {kCodabar, "1234A", 0, kChar, "first not a letter"},
      {kCodabar, "A1234", 0, kChar, "last not a letter"},
      {kCodabar, "A12B34A", 0, kChar, "letter inside"},
      {kCodabar, "A12*4A", 0, kChar, "outside the set"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(std::string(item.data) + " " + item.comment);
    ResetLinearState();
    EXPECT_EQ(Encode(item.family, item.data, item.check), item.expected);
  }
}
