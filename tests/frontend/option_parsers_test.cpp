// Option words of Data Matrix and QR Code: whole, case-sensitive matches, fallback codes.
#include "barcode/frontend/option_parsers.h"

#include <gtest/gtest.h>

#include "frontend_test_support.h"

namespace {

TEST(OptionParsers, Words) {
  struct Case {
    int (*parse)(const char*, int*);
    const char* word;
    int known;
    int code;
  } cases[] = {
      {ParseDataMatrixEncodation, "AUTO", 1, 5},     {ParseDataMatrixEncodation, "ASCII", 1, 0},
      {ParseDataMatrixEncodation, "C40", 1, 1},      {ParseDataMatrixEncodation, "TEXT", 1, 2},
      {ParseDataMatrixEncodation, "BASE256", 1, 3},  {ParseDataMatrixEncodation, "NONE", 1, 4},
      {ParseDataMatrixEncodation, "auto", 0, 5},     {ParseDataMatrixEncodation, "AUT", 0, 5},
      {ParseDataMatrixEncodation, "AUTOX", 0, 5},    {ParseDataMatrixEncodation, "", 0, 5},
      {ParseDataMatrixFormat, "AUTO", 1, -1},        {ParseDataMatrixFormat, "10X10", 1, 0},
      {ParseDataMatrixFormat, "144X144", 1, 23},     {ParseDataMatrixFormat, "8X18", 1, 24},
      {ParseDataMatrixFormat, "16X48", 1, 29},       {ParseDataMatrixFormat, "10x10", 0, -1},
      {ParseQRMode, "MIXED", 1, 4},                  {ParseQRMode, "ALPHA", 1, 0},
      {ParseQRMode, "BYTE", 1, 1},                   {ParseQRMode, "NUMERIC", 1, 2},
      {ParseQRMode, "NUM", 1, 2},                    {ParseQRMode, "KANJI", 1, 3},
      {ParseQRMode, "Byte", 0, 4},                   {ParseQRErrorLevel, "L", 1, 0},
      {ParseQRErrorLevel, "M", 1, 1},                {ParseQRErrorLevel, "Q", 1, 2},
      {ParseQRErrorLevel, "H", 1, 3},                {ParseQRErrorLevel, "h", 0, 0},
  };
  for (const Case& c : cases) {
    int code = 12345;
    EXPECT_EQ(c.parse(c.word, &code), c.known) << c.word;
    EXPECT_EQ(code, c.code) << c.word;
  }
  int code = 7;
  EXPECT_EQ(ParseQRMode(nullptr, &code), 0);
  EXPECT_EQ(code, 4);
}

}  // namespace
