// Code 39 (with Full ASCII and HIBC) and Code 93 (with full ASCII) against zint.
#include <gtest/gtest.h>

#include <string>

#include "linear_test_support.h"

using namespace linear_test;

namespace {

enum Family { kCode39, kCode39Ext, kHibc, kCode93, kCode93Ext };

int Encode(Family f, const std::string& data, int check) {
  switch (f) {
    case kCode39: return EncodeCode39(data.c_str(), check);
    case kCode39Ext: return EncodeCode39Extended(data.c_str(), check);
    case kHibc: return EncodeHibc(data.c_str(), check);
    case kCode93: return EncodeCode93(data.c_str(), check);
    case kCode93Ext: return EncodeCode93Extended(data.c_str(), check);
  }
  return -1;
}

}  // namespace

TEST(LinearCode39, MatchesZintElements) {
  SKIP_WITHOUT_ZINT();
  struct Item {
    Family family;
    std::string data;
    int check;
    const char* zintOptions;
    std::string zintData;
    char checkChar;
    const char* comment;
    int zintWide = 2;
  } const data[] = {
      {kCode39, "CODE39", 0, "-b 8", "CODE39", 0, ""},
      {kCode39, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", 0, "-b 8", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", 0, "all 43 characters"},
      {kCode39, "code39", 0, "-b 8", "CODE39", 0, "lower case taken as capitals"},
      {kCode39, "ABC123", 1, "-b 8 --vers=1", "ABC123", '$', "mod 43: 10+11+12+1+2+3 = 39"},
      {kCode39, "HELLO-1", 2, "-b 8 --vers=1", "HELLO-1", '5', "option 2 is mod 43 too"},
      {kCode39Ext, "a[", 0, "-b 8", "+A%K", 0, "lower a and [ become +A%K"},
      {kCode39Ext, "Hello, World!", 0, "-b 9", "Hello, World!", 0, "Full ASCII"},
      {kCode39Ext, std::string("\x01\x1f\x7f@`~", 6), 1, "-b 9 --vers=1", std::string("\x01\x1f\x7f@`~", 6), 0, "controls, check over the rewritten text"},
      {kHibc, "A123BJC5D6E71", 1, "-b 99", "A123BJC5D6E71", 0, "HIBC: + in front, mod 43", 3},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data + " " + item.comment);
    ResetLinearState();
    ASSERT_EQ(Encode(item.family, item.data, item.check), kEncodeOk);
    if (item.checkChar) {
      EXPECT_EQ(SymbolCheckChar, item.checkChar);
    }
    const std::string zint = ZintRow(item.zintOptions, item.zintData);
    ASSERT_FALSE(zint.empty()) << "zint refused " << item.zintData;
    EXPECT_EQ(OurElements(), ZintElements(zint, item.zintWide));
  }
}

TEST(LinearCode93, MatchesZintModules) {
  SKIP_WITHOUT_ZINT();
  struct Item {
    Family family;
    std::string data;
    int check;
    std::string zintData;
    char checkChar;
    const char* comment;
  } const data[] = {
      {kCode93, "TEST93", 1, "TEST93", 0, "C and K"},
      {kCode93, "CODE 93-.", 2, "CODE 93-.", 0, "option 2 is C and K too"},
      {kCode93, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, "more than 20 characters: weights wrap"},
      {kCode93, "TEST93", 0, "TEST93", 0, "option 0 writes C and K as well"},
      {kCode93, "abc", 1, "ABC", 0, "lower case as capitals"},
      {kCode93, "\xa5" "A", 1, std::string("\x1b", 1), 0, "shift byte (%) then A is ESC"},
      {kCode93, "\xaf" "z", 1, ":", 0, "(/) then Z is a colon; a lower-case partner counts as its capital"},
      {kCode93Ext, "Hello, World!", 1, "Hello, World!", 0, "full ASCII"},
      {kCode93Ext, std::string("\x01\x1f\x7f@`~$%+/", 10), 1, std::string("\x01\x1f\x7f@`~$%+/", 10), 0, "controls and the shifted specials"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data + " " + item.comment);
    ResetLinearState();
    ASSERT_EQ(Encode(item.family, item.data, item.check), kEncodeOk);
    std::string zint = ZintRow("-b 25", item.zintData);
    ASSERT_FALSE(zint.empty()) << "zint refused";
    EXPECT_EQ(RowBits(), zint);
  }
}

TEST(LinearCode93, CheckCharacterIsC) {
  // TEST93: C = 3*1 + 9*2 + T(29)*3 + S(28)*4 + E(14)*5 + T(29)*6 = 464; 464 % 47 = 41 (+)
  ResetLinearState();
  ASSERT_EQ(EncodeCode93("TEST93", 1), kEncodeOk);
  EXPECT_EQ(SymbolCheckChar, '+');
  // A C value of 43 to 46 is a shift character, stored as its byte.
  ResetLinearState();
  ASSERT_EQ(EncodeCode93("AQ", 1), kEncodeOk);  // C = Q(26) * 1 + A(10) * 2 = 46
  EXPECT_EQ(SymbolCheckChar, kCode93ShiftPlus);
  ResetLinearState();
  ASSERT_EQ(EncodeCode93("TEST93", 0), kEncodeOk);
  EXPECT_EQ(SymbolCheckChar, 0) << "option 0: the text shows no check character";
  EXPECT_EQ(BarRowModuleCount, 9 + 8 * 9 + 10) << "C and K are written all the same";
}

TEST(LinearCode39, Refusals) {
  struct Item {
    Family family;
    std::string data;
    const char* comment;
  } const data[] = {
      {kCode39, "AB*C", "start/stop character in the data"},
      {kCode39, "A_B", "underscore"},
      {kCode39, "\xe9", "byte above 127"},
      {kHibc, "a!b", "exclamation mark"},
      {kCode93, "A*B", "asterisk"},
      {kCode93, "A\x01", "control character"},
      {kCode93Ext, "A\xe9", "byte above 127 other than a shift byte"},
      // Full ASCII Code 39 has no place for them either: refused, not dropped.
      {kCode39Ext, "12\x80" "34", "byte above 127"},
      {kCode39Ext, "\xff", "byte above 127 alone"},
      // A shift character needs its letter after it, or no reader decodes the symbol.
      {kCode93, "AB\xaf", "shift byte at the end"},
      {kCode93Ext, "AB\xaf", "shift byte at the end"},
      {kCode93, "\xab", "shift byte alone"},
      {kCode93, "\xa4" "1B", "shift byte before a digit"},
      {kCode93, "\xa5\xa5" "A", "shift byte before a shift byte"},
      {kCode93, "\xa4-", "shift byte before a special character"},
      {kCode93, "\xaf" "P", "(/) takes only A to O and Z"},
      {kCode93Ext, "\xab" "a", "raw shift byte before a rewritten lower-case letter"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data + " " + item.comment);
    ResetLinearState();
    EXPECT_EQ(Encode(item.family, item.data, 0), kEncodeRefused);
  }
}

TEST(LinearCode39, OverlongRewritesAreRefusedNotOverrun) {
  // 100 lower-case letters become 200 Code 39 characters: more than the work buffer and the
  // 3200-module row hold. The build must be refused as too long, with nothing past the end.
  const std::string lower(100, 'a');
  ResetLinearState();
  EXPECT_EQ(EncodeCode39Extended(lower.c_str(), 1), kEncodeTooLong);
  EXPECT_LE(BarRowModuleCount, kBarRowModules);
  ResetLinearState();
  EXPECT_EQ(EncodeCode93Extended(lower.c_str(), 1), kEncodeTooLong);
  // 100 control characters in Code 93 extended: 200 characters as well.
  ResetLinearState();
  EXPECT_EQ(EncodeCode93Extended(std::string(100, '\x01').c_str(), 1), kEncodeTooLong);
  // 99 lower-case letters fit the work buffer (198 characters) but not the Code 39 row.
  ResetLinearState();
  EXPECT_EQ(EncodeCode39Extended(std::string(99, 'a').c_str(), 0), kEncodeTooLong);
  EXPECT_TRUE(BarRowOverflow);
  EXPECT_LE(BarRowModuleCount, kBarRowModules);
  // 99 lower-case letters in Code 93 extended fit both (198 x 9 modules).
  ResetLinearState();
  EXPECT_EQ(EncodeCode93Extended(std::string(99, 'a').c_str(), 1), kEncodeOk);
  // Plain Code 39 of 100 characters with check fits the row.
  ResetLinearState();
  EXPECT_EQ(EncodeCode39(std::string(100, 'A').c_str(), 1), kEncodeOk);
  EXPECT_EQ(BarRowModuleCount, 103 * 29);
}
