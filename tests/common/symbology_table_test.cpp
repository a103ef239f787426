#include "common/symbology_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(SymbologyTable, ShapeOfTheTable) {
  EXPECT_EQ(SymbologyTableSize(), 56);
  // The last of the 56 rows only ends the table, so the loops run over 55.
  EXPECT_EQ(SymbologyTable[55].longName, nullptr);
  std::multiset<int> ids;
  std::set<std::string> codes;
  for (int i = 0; i < 55; ++i) {
    ids.insert(SymbologyTable[i].id);
    // insert reports false for a value already present, so a repeated short code fails here.
    EXPECT_TRUE(codes.insert(SymbologyTable[i].shortCode).second) << SymbologyTable[i].shortCode;
    EXPECT_EQ(SymbologyTable[i].rotation, 1);
  }
  // 51 ids once and id 30 four times make 51 + 4 = 55 rows, which leaves no room for an id outside
  // 1 to 52.
  for (int id = 1; id <= 52; ++id) EXPECT_EQ(ids.count(id), id == 30 ? 4u : 1u) << id;
}

// A code has to fill the text up to a comma or the end: "128," is found, while "E13 " and
// "PDF417X" are not, although they begin with a code.
TEST(SymbologyTable, NameFromCode) {
  struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"128A,D=123", "Code 128 Subset A"},  // "128" comes first but is followed by "A"
      {"128", "Code 128"},
      {"128,", "Code 128"},
      {"E13+2", "EAN13+2"},
      {"E13", "EAN13"},
      {"E13+5,x", "EAN13+5"},
      {"E13 ", "??"},
      {"e13", "??"},
      {"UPCE1+5", "UPCE1+5"},
      {"PSN11", "ZIP Postnet 11"},
      {"PDF417T", "PDF 417 Truncated"},
      {"PDF417X", "??"},
      {"I14", "ITF-14"},
      {"", "??"},
      {",", "??"},
      {nullptr, "??"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(SymbologyNameFromCode(c.text), c.name) << (c.text ? c.text : "null");
  }
}

TEST(SymbologyTable, RecordFromCodeReadsOnlyTheGivenLength) {
  // No terminator after the bytes: a sanitizer build catches any read past them.
  const char e13[3] = {'E', '1', '3'};
  const SymbologyRecord* row = SymbologyRecordFromCode(e13, 3);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->longName, "EAN13");
  EXPECT_EQ(row->trim, 3);
  // The length cuts the text before the comparison: 3 leaves "E13", 5 leaves "E13+2".
  const char full[] = "E13+2,more";
  EXPECT_STREQ(SymbologyRecordFromCode(full, 3)->longName, "EAN13");
  EXPECT_STREQ(SymbologyRecordFromCode(full, 5)->longName, "EAN13+2");
  EXPECT_EQ(SymbologyRecordFromCode(full, 4), nullptr);  // "E13+" is no code
  EXPECT_EQ(SymbologyRecordFromCode(full, 0), nullptr);
  EXPECT_EQ(SymbologyRecordFromCode(full, -1), nullptr);
  EXPECT_EQ(SymbologyRecordFromCode(nullptr, 3), nullptr);
  const char code39x[] = "39X,";
  // The length may include the comma, which ends the code as it does in SymbologyNameFromCode.
  EXPECT_EQ(SymbologyRecordFromCode(code39x, 4)->id, 6);
  EXPECT_EQ(SymbologyRecordFromCode(code39x, 4)->trim, 0);
}

TEST(SymbologyTable, IdsAndNames) {
  EXPECT_EQ(SymbologyIdFromName("ZIP Postnet 9"), 30);
  EXPECT_EQ(SymbologyIdFromName("QRCode"), 51);
  EXPECT_EQ(SymbologyIdFromName("EAN13 "), 0);
  EXPECT_EQ(SymbologyIdFromName("ean13"), 0);
  EXPECT_EQ(SymbologyIdFromName(""), 0);
  EXPECT_EQ(SymbologyIdFromName(nullptr), 0);
  // Four rows share id 30, so "ZIP Postnet 9" leads to 30, but 30 leads back to "ZIP Postnet".
  EXPECT_STREQ(SymbologyNameFromId(30), "ZIP Postnet");
  EXPECT_STREQ(SymbologyNameFromId(2), "2 of 5 Interleave");
  EXPECT_STREQ(SymbologyNameFromId(0), "unknown id");
  EXPECT_STREQ(SymbologyNameFromId(53), "unknown id");
  EXPECT_STREQ(SymbologyNameFromId(-1), "unknown id");
  // Every name maps back to its own id.
  for (int i = 0; i < 55; ++i) EXPECT_EQ(SymbologyIdFromName(SymbologyTable[i].longName), SymbologyTable[i].id);
}

}  // namespace
