// EAN/UPC encoders against zint's patterns and the published check digits.
#include <gtest/gtest.h>

#include <string>

#include "linear_test_support.h"

using namespace linear_test;

namespace {

// Encodes the padded data of one EAN/UPC engine type the way the linear build slices it.
int EncodeFamily(int type, const std::string& d, int supplement) {
  // A start at or past the end yields an empty piece where substr could throw, so short data still
  // reaches the encoder. For type 1, "0123456789" becomes "0", "12345" and "6789", and the last
  // piece is one digit short.
  auto s = [&](size_t pos, size_t n) { return d.size() > pos ? d.substr(pos, n) : std::string(); };
  // A type without a case below keeps this refusal, which also keeps both add-on calls from
  // running.
  int rc = kEncodeRefused;
  // Index of the first supplement digit, which is the length of the main data: 11 for UPC-A, 12
  // for EAN-13, 7 for EAN-8.
  size_t addOn = 0;
  switch (type) {
    case 1: rc = EncodeUpcA(s(0, 1).c_str(), s(1, 5).c_str(), s(6, 5).c_str()); addOn = 11; break;
    // UPC-E takes the same eleven digits as UPC-A; EncodeUpcE itself reduces them to the six it
    // draws.
    case 2: rc = EncodeUpcE(s(0, 1).c_str(), s(1, 5).c_str(), s(6, 5).c_str()); addOn = 11; break;
    case 3: rc = EncodeEan13(s(0, 2).c_str(), s(2, 5).c_str(), s(7, 5).c_str()); addOn = 12; break;
    case 4: rc = EncodeEan8(s(0, 2).c_str(), s(2, 5).c_str()); addOn = 7; break;
    // Types 17 and 18 receive the six digits ready-made and differ in the number system passed as
    // a character.
    case 17: rc = EncodeUpcE6('0', s(0, 6).c_str()); addOn = 6; break;
    case 18: rc = EncodeUpcE6('1', s(0, 6).c_str()); addOn = 6; break;
  }
  // The add-on goes into the same bar row after the main symbol, so it must wait until that one
  // has succeeded. Its own result then replaces rc, and a bad supplement refuses the whole symbol.
  if (rc == kEncodeOk && supplement == 2) rc = EncodeAddOn2(s(addOn, 2).c_str());
  if (rc == kEncodeOk && supplement == 5) rc = EncodeAddOn5(s(addOn, 5).c_str());
  return rc;
}

}  // namespace

TEST(LinearEanUpc, MatchesZintModules) {
  // Must stand directly in the test body, because GTEST_SKIP returns from the function it is used
  // in.
  SKIP_WITHOUT_ZINT();
  struct Item {
    int type;
    const char* data;  // padded data as the build hands it
    int supplement;
    // The add-on gap is set to nine modules where zint's default would differ from the engine's
    // gap; the UPC-A row relies on the default.
    const char* zintOptions;
    // For UPC-E, zint gets the number system and the six digits already chosen: "01234500005" is
    // compared with "0123455". Supplement digits follow a plus sign.
    const char* zintData;
    // Weights 1 and 3 alternate from the left for EAN-13: 400638133393 gives 20 + 3 * 23 = 89, and
    // 1 is missing to the next ten.
    char check;
    const char* comment;
  } const data[] = {
      {3, "400638133393", 0, "-b 13", "400638133393", '1', "published EAN-13 4006381333931"},
      {3, "012345678901", 0, "-b 13", "012345678901", '2', "leading 0: all set A"},
      {3, "123456789012", 0, "-b 13", "123456789012", '8', ""},
      {3, "234567890123", 0, "-b 13", "234567890123", '4', ""},
      {3, "345678901234", 0, "-b 13", "345678901234", '0', ""},
      {3, "456789012345", 0, "-b 13", "456789012345", '6', ""},
      {3, "567890123456", 0, "-b 13", "567890123456", '2', ""},
      {3, "678901234567", 0, "-b 13", "678901234567", '8', ""},
      {3, "789012345678", 0, "-b 13", "789012345678", '4', ""},
      {3, "890123456789", 0, "-b 13", "890123456789", '0', ""},
      {3, "901234567890", 0, "-b 13", "901234567890", '6', ""},
      {3, "12345678901212", 2, "-b 13 --addongap=9", "123456789012+12", '8', "add-on 2"},
      {3, "12345678901299", 2, "-b 13 --addongap=9", "123456789012+99", '8', "add-on 2, both set B"},
      {3, "12345678901254321", 5, "-b 13 --addongap=9", "123456789012+54321", '8', "add-on 5"},
      {3, "12345678901290000", 5, "-b 13 --addongap=9", "123456789012+90000", '8', "add-on 5"},
      {4, "1234567", 0, "-b 13", "1234567", '0', "EAN-8"},
      {4, "9638507", 0, "-b 13", "9638507", '4', "EAN-8 published 96385074"},
      {4, "123456712", 2, "-b 13 --addongap=9", "1234567+12", '0', "EAN-8 add-on 2"},
      {1, "03600029145", 0, "-b 34", "03600029145", '2', "published UPC-A 036000291452"},
      {1, "01234567890", 0, "-b 34", "01234567890", '5', ""},
      {1, "0123456789012345", 5, "-b 34", "01234567890+12345", '5', "UPC-A add-on 5"},
      {2, "01234500005", 0, "-b 37", "0123455", '8', "UPC-E: M5 not 0"},
      {2, "01200000345", 0, "-b 37", "0123450", '5', "UPC-E: M3 0..2"},
      {2, "01220000345", 0, "-b 37", "0123452", '3', "UPC-E: M3 is 2"},
      {2, "01230000045", 0, "-b 37", "0123453", '1', "UPC-E: M3 3..9"},
      {2, "01234000005", 0, "-b 37", "0123454", '3', "UPC-E: M4 not 0"},
      {2, "11234500005", 0, "-b 37", "1123455", '5', "UPC-E number system 1: parity inverted"},
      {2, "0123450000512", 2, "-b 37 --addongap=9", "0123455+12", '8', "UPC-E add-on 2"},
      {17, "123455", 0, "-b 37", "0123455", '8', "UPC-E0"},
      {17, "654321", 0, "-b 37", "0654321", '7', "UPC-E0 last digit 1"},
      {18, "123455", 0, "-b 37", "1123455", '5', "UPC-E1"},
      {18, "12345512345", 5, "-b 37 --addongap=9", "1123455+12345", '5', "UPC-E1 add-on 5"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(std::string(item.data) + " " + item.comment);
    // The bar row and check characters are engine-wide, so without this an item would start with
    // what the previous one left.
    ResetLinearState();
    // A refused symbol leaves nothing worth comparing, so the assertion ends the test here.
    ASSERT_EQ(EncodeFamily(item.type, item.data, item.supplement), kEncodeOk);
    EXPECT_EQ(SymbolCheckChar, item.check);
    const std::string expected = ZintRow(item.zintOptions, item.zintData);
    ASSERT_FALSE(expected.empty()) << "zint refused " << item.zintData;
    // Both strings have their trailing spaces removed, so they compare from the first module to
    // the last bar.
    EXPECT_EQ(RowBits(), expected);
  }
}

// These totals follow from the symbol structure and need no zint. EAN-13 is 3 + 42 + 5 + 42 + 3 =
// 95, EAN-8 is 3 + 28 + 5 + 28 + 3 = 67 and UPC-E is 3 + 42 + 6 = 51. An add-on 2 takes 4 + 7 + 2
// + 7 = 20 modules and an add-on 5 takes 4 + 35 + 8 = 47, each after a gap of 9.
TEST(LinearEanUpc, ModuleCounts) {
  struct Item {
    int type;
    const char* data;
    int supplement;
    int modules;
  } const data[] = {
      {3, "123456789012", 0, 95}, {4, "1234567", 0, 67},  {1, "01234567890", 0, 95},
      {17, "123455", 0, 51},      {3, "12345678901212", 2, 95 + 9 + 20},
      {3, "12345678901212345", 5, 95 + 9 + 47},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data);
    ResetLinearState();
    ASSERT_EQ(EncodeFamily(item.type, item.data, item.supplement), kEncodeOk);
    // The raw count is checked because RowBits would drop any trailing spaces.
    EXPECT_EQ(BarRowModuleCount, item.modules);
  }
}

// The sixth digit tells how the zeros were dropped. 12000 and 00345 become 12, 345 and 0; 12300
// and 00045 become 123, 45 and 3; 12340 and 00005 become 1234, 5 and 4. With no zero to drop,
// 12345 and 00005 become 12345 and 5.
TEST(LinearEanUpc, UpcEChoosesSixDigits) {
  struct Item {
    const char* data;
    const char* six;
  } const data[] = {
      {"01234500005", "123455"}, {"01200000345", "123450"}, {"01230000045", "123453"},
      {"01234000005", "123454"}, {"00000000001", "000010"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(item.data);
    ResetLinearState();
    const std::string d = item.data;
    ASSERT_EQ(EncodeUpcE(d.substr(0, 1).c_str(), d.substr(1, 5).c_str(), d.substr(6, 5).c_str()), kEncodeOk);
    EXPECT_STREQ(UpcEDigits, item.six);
  }
}

TEST(LinearEanUpc, Refusals) {
  // A code of its own lets a caller tell well-formed digits that cannot be shortened from
  // malformed data.
  constexpr int kRule = kEncodeRefusedUpcEZeroSuppression;
  struct Item {
    int type;
    const char* data;
    int expected;
    const char* comment;
  } const data[] = {
      {3, "12345A789012", kEncodeRefused, "letter in EAN-13"},
      {4, "123 567", kEncodeRefused, "blank in EAN-8"},
      {1, "0123456789", kEncodeRefused, "too short: the piece ends early"},
      {2, "21234500005", kEncodeRefusedUpcENumberSystem, "UPC-E number system 2"},
      {2, "2123450000X", kEncodeRefused, "a letter before the number system"},
      {2, "01234500004", kRule, "M5 not 0 needs P5 from 5 to 9"},
      {2, "01234500105", kRule, "M5 not 0 needs product 0000x"},
      {2, "01200001345", kRule, "M3 0..2 needs P1 P2 zero"},
      {2, "01230000145", kRule, "M3 3..9 needs P1 to P3 zero"},
      {2, "01234000015", kRule, "M4 not 0 needs P1 to P4 zero"},
      {17, "12345x", kEncodeRefused, "UPC-E0 non-digit"},
  };
  for (const auto& item : data) {
    SCOPED_TRACE(std::string(item.data) + " " + item.comment);
    ResetLinearState();
    // The result is compared exactly, since a different refusal code would also be wrong.
    // Supplement 0 keeps the add-on encoders out of the answer.
    EXPECT_EQ(EncodeFamily(item.type, item.data, 0), item.expected);
  }
  // The add-on encoders are called directly here, so the refusals are their own: one for a
  // non-digit, one for a missing fifth digit.
  ResetLinearState();
  EXPECT_EQ(EncodeAddOn2("1x"), kEncodeRefused);
  EXPECT_EQ(EncodeAddOn5("1234"), kEncodeRefused);
}
