// PDF417, truncated PDF417 and MicroPDF417 printed through the real print path and read back
// independently: by ZXingReader, by comparison with zint's rows, and by the reader of
// pdf417_reader.h, which is first shown to read zint's symbols.
#include <string>
#include <vector>

#include "pdf417_test_support.h"

namespace {

[[maybe_unused]] std::string AllBytes() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += static_cast<char>(c);  // a zero byte ends the data
  return s;
}

[[maybe_unused]] std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + (i * 7 + 3) % 10);
  return s;
}

std::string Capitals(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

}  // namespace

// The reader reads what zint prints: every pattern, indicator, row address and syndrome check
// of the reader holds for an encoder that is not ours.
TEST(Pdf417Reader, ReadsZintSymbols) {
  struct Case {
    int symbology;  // 55 PDF417, 56 truncated, 84 MicroPDF417
    std::string data;
    std::string options;
  } cases[] = {
      {55, "Hello, World! 123", "--secure=2"},
      {55, "abc<>[]{}~|ABC\t\n12345678901234567890123456789012345678901234567890", "--secure=5"},
      {56, "Truncated 417 abc", "--secure=3 --cols=4"},
      {84, "MicroPDF", ""},
      {84, "1234567890123456789012345", ""},
      {84, "Micro PDF417 with more text: 1, 2, 3 and <punctuation>!", ""},
      {84, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", ""},
  };
  for (const Case& c : cases) {
    std::string quoted;
    for (char ch : c.data) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    const std::vector<std::string> rows = pdftest::ZintRows(c.symbology, quoted, c.options);
    ASSERT_FALSE(rows.empty()) << c.data;
    const pdfread::Result r = c.symbology == 84 ? pdfread::ReadMicroPdf417(rows)
                                                : pdfread::ReadPdf417(rows, c.symbology == 56);
    EXPECT_EQ(r.error, "") << c.data;
    EXPECT_EQ(r.data, c.data);
  }
}

// MicroPDF417 rows on the page equal zint's where both encoders make the same choices: data
// that fills its size exactly (zint pads with 900, this system with 901) and an even count of
// text values (the odd filler differs too).
TEST(DecodeMicroPdf417, RowsEqualZint) {
  struct Case {
    std::string data;
    const char* zintData;
    const char* zintOptions;
  } cases[] = {
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL", ""},                                      // text, 1 x 14
      {"1234567890123456789012345", "1234567890123456789012345", ""},            // numeric, 1 x 17
      {"\x80\x81\x82\x83\x84\x85\x86", "\\x80\\x81\\x82\\x83\\x84\\x85\\x86", "--binary --esc"},  // bytes
  };
  for (const Case& c : cases) {
    const std::vector<std::string> expected = pdftest::ZintRows(84, c.zintData, c.zintOptions);
    ASSERT_FALSE(expected.empty());
    for (int rotation = 0; rotation < 4; ++rotation) {
      pdftest::Modules size;
      const decodetest::Printed p = pdftest::Print({"PDF417M", c.data, ""}, 150, rotation, 8, &size);
      ASSERT_EQ(p.result, 1) << p.error;
      EXPECT_EQ(pdftest::PageRows(p, rotation, 2, 2), expected) << c.zintData << " rotation " << rotation;
    }
  }
}

namespace {

struct ZXingCase {
  pdftest::Request request;
  int dpi;
  int rotation;
};

void ExpectZXingReads(const ZXingCase& c, const std::string& name) {
  const int s1 = decodetest::RequestS1(c.dpi);
  pdftest::Modules size;
  const decodetest::Printed p = pdftest::Print(c.request, c.dpi, c.rotation, s1, &size);
  const std::string where = std::string(c.request.code) + " " + c.request.options + " (" +
                            std::to_string(c.request.data.size()) + " bytes) at " +
                            std::to_string(c.dpi) + " dpi, rotation " + std::to_string(c.rotation);
  ASSERT_EQ(p.result, 1) << where << ": " << p.error;
  const std::string png = decodetest::TempPng(name);
  ASSERT_TRUE(QuellorSavePng(p.page->dc, png.c_str())) << where;
  EXPECT_EQ(pdftest::ZXingBytes(png), c.request.data) << where;
}

}  // namespace

// PDF417 and truncated PDF417 read by ZXingReader: text, every byte value, numbers of whole and
// partial 44-digit groups, mixed runs, every security level and forced sizes at the limits,
// across resolutions and rotations.
TEST(DecodePdf417, ZXingReadsTheData) {
  const std::string text = "Quellor PDF417: Hello, World! (1/2) ~ #42";
  const ZXingCase cases[] = {
      {{"PDF417", text, ""}, 200, 0},
      {{"PDF417", text, ""}, 300, 1},
      {{"PDF417", text, ""}, 600, 2},
      {{"PDF417T", text, ""}, 300, 3},
      {{"PDF417", AllBytes(), "SEC=3"}, 300, 0},
      {{"PDF417T", AllBytes(), "SEC=2"}, 200, 1},
      {{"PDF417", Digits(44), ""}, 200, 2},
      {{"PDF417", Digits(45), ""}, 300, 3},
      {{"PDF417T", Digits(101), ""}, 600, 0},
      {{"PDF417", "ABCDE\x80" "FGHIJKL", ""}, 300, 1},
      {{"PDF417", "abc123\x01\x02XYZ mixed 123456789012345678 end\xE4\xF6\xFC", ""}, 200, 3},
      {{"PDF417T", "Mixed: \t<tab>, [brackets]; ABC abc 0123456789 \x7F", "SEC=4"}, 300, 2},
      {{"PDF417", "Security 0", "SEC=0"}, 200, 0},
      {{"PDF417", "Security 1", "SEC=1"}, 300, 1},
      {{"PDF417", "Security 2", "SEC=2"}, 600, 2},
      {{"PDF417", "Security 3", "SEC=3"}, 200, 3},
      {{"PDF417", "Security 4", "SEC=4"}, 300, 0},
      {{"PDF417T", "Security 5", "SEC=5"}, 200, 1},
      {{"PDF417", "Security 6", "SEC=6"}, 300, 2},
      {{"PDF417", "Security 7", "SEC=7"}, 200, 3},
      {{"PDF417T", "Security 8", "SEC=8"}, 300, 0},
      {{"PDF417", "Three rows", "FR=3"}, 300, 1},
      {{"PDF417", "Ninety rows", "FR=90"}, 200, 0},
      {{"PDF417", "One column", "FC=1"}, 300, 3},
      {{"PDF417", text + text, "FC=30,SEC=0"}, 200, 2},
      {{"PDF417T", "Thirty by three", "FR=3,FC=30"}, 300, 1},
      // 923 and 928 codewords: beyond what the capacity table's 19 columns hold in 928 places.
      {{"PDF417", Capitals(1840), "SEC=0"}, 200, 0},
      {{"PDF417", Capitals(1850), "SEC=0"}, 200, 1},
  };
  int i = 0;
  for (const ZXingCase& c : cases) ExpectZXingReads(c, "pdf417-" + std::to_string(i++));
}

// Every symbol read back row by row from the page: patterns, clusters, row indicators and row
// address patterns as the standards place them, zero syndromes, and the data.
TEST(DecodePdf417, OwnReaderReadsEveryType) {
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  struct Case {
    pdftest::Request request;
    int rotation;
    int columns, rows;  // expected size
  } cases[] = {
      {{"PDF417M", "A", ""}, 0, 1, 11},
      {{"PDF417M", std::string(38, 'Q'), ""}, 1, 1, 28},
      {{"PDF417M", std::string(72, 'w'), ""}, 2, 3, 26},
      {{"PDF417M", "Micro: " + Digits(60) + " <mixed> \x01\x7F!", ""}, 3, 3, 32},
      {{"PDF417M", std::string(150, '\xA5'), ""}, 0, 4, 44},
      {{"PDF417M", high, ""}, 1, 4, 38},
      {{"PDF417M", "Three columns", "FC=3"}, 2, 3, 8},
      {{"PDF417M", "4x4", "FR=4,FC=4"}, 3, 4, 4},
      {{"PDF417M", "Twenty rows", "FR=20"}, 0, 1, 20},
      {{"PDF417", "Level 8", "SEC=8"}, 1, 14, 37},
      {{"PDF417", "Ninety rows", "FR=90,SEC=0"}, 0, 1, 90},
      {{"PDF417", "Thirty columns", "FC=30"}, 3, 30, 3},
      {{"PDF417T", "Truncated, forced", "FR=10,FC=2,SEC=1"}, 2, 2, 10},
  };
  for (const Case& c : cases) {
    pdftest::Modules size;
    const decodetest::Printed p = pdftest::Print(c.request, 150, c.rotation, 8, &size);
    const std::string where = std::string(c.request.code) + " '" + c.request.data.substr(0, 20) +
                              "' " + c.request.options + " rotation " + std::to_string(c.rotation);
    ASSERT_EQ(p.result, 1) << where << ": " << p.error;
    const std::vector<std::string> rows = pdftest::PageRows(p, c.rotation, 2, size.rowModules);
    const std::string code = c.request.code;
    const pdfread::Result r = code == "PDF417M" ? pdfread::ReadMicroPdf417(rows)
                                                : pdfread::ReadPdf417(rows, code == "PDF417T");
    EXPECT_EQ(r.error, "") << where;
    EXPECT_EQ(r.data, c.request.data) << where;
    EXPECT_EQ(r.columns, c.columns) << where;
    EXPECT_EQ(r.rows, c.rows) << where;
  }
}

// Every error of the PDF417 builders reaches the record's error text and the page.
TEST(DecodePdf417, BadRequestsReachRecordAndPage) {
  struct Case {
    std::string request;
    std::string expected;
  } cases[] = {
      {"C=PDF417,B=0,R=5,D=ABC", "-11: rotation is out of range \n"},
      {"C=PDF417M,B=0,SEC=9,D=ABC", "-30: pdfSecurity out of range \n"},
      {"C=PDF417T,B=0,SEC=-1,D=ABC", "-30: pdfSecurity out of range \n"},
      {"C=PDF417,B=0,SEC=8,D=" + Digits(1300), "-31: Too many code words\n"},
      {"C=PDF417M,B=0,D=" + std::string(300, 'A'), "-31: Too many code words\n"},
      {"C=PDF417M,B=0,FR=7,FC=3,D=ABC", "-31: Too many code words\n"},
      // An escaped NUL is refused before the symbol, as a NUL byte in the command is.
      {"C=PDF417,B=0,ESC=1,D=\\x00", "Data holds a NUL byte (data byte 1) in command C=PDF417,B=0,ESC=1,D=\\\\x00\n"},
      {"C=PDF417M,B=0,ESC=1,D=AB\\x00", "Data holds a NUL byte (data byte 3) in command C=PDF417M,B=0,ESC=1,D=AB\\\\x00\n"},
      {"C=PDF417,B=0,FC=1,D=" + std::string(200, 'A'), "-36: PDF row count too big ( 3 .. 90 )\n"},
      {"C=PDF417M,B=0,FC=1,D=" + std::string(60, 'A'), "-36: PDF row count too big ( 3 .. 90 )\n"},
      {"C=PDF417,B=0,FR=2,D=ABC", "-37: PDF row count too small ( 3 .. 90)\n"},
      {"C=PDF417T,B=0,FC=31,D=ABC", "-38: PDF column count too big ( 1 .. 30)\n"},
      {"C=PDF417M,B=0,FC=5,D=ABC", "-38: PDF column count too big ( 1 .. 30)\n"},
      {"C=PDF417,B=0,FC=-2,D=ABC", "-39: PDF column count too small ( 1 .. 30)\n"},
      {"C=PDF417,B=0,S1=0,D=ABC", "-25: Module width is less than 1 pixel\n"},
      {"C=PDF417,B=0,S1=-5,D=ABC", "-25: Module width is less than 1 pixel\n"},
      {"C=PDF417T,B=0,S1=0,D=ABC", "-25: Module width is less than 1 pixel\n"},
      {"C=PDF417M,B=0,S1=-5,D=ABC", "-25: Module width is less than 1 pixel\n"},
      // Counts beyond int: the row count is too big, the column count too.
      {"C=PDF417,B=0,FR=2147483647,D=ABC", "-36: PDF row count too big ( 3 .. 90 )\n"},
      {"C=PDF417,B=0,FR=99999999999,D=ABC", "-36: PDF row count too big ( 3 .. 90 )\n"},
      {"C=PDF417T,B=0,FC=2147483647,D=ABC", "-38: PDF column count too big ( 1 .. 30)\n"},
      {"C=PDF417M,B=0,FR=2147483647,D=ABC", "-38: PDF column count too big ( 1 .. 30)\n"},
      {"C=PDF417,B=0,FR=90,FC=30,D=ABC",
       "-50: The bar code generated is too large either because or forcedRow and/or forcedCol "
       "settings along with amount of data and pdfSecurity level\n"},
  };
  for (const Case& c : cases) {
    decodetest::Printed p =
        decodetest::PrintOnPage(c.request, 300, 0, decodetest::Extent{1500, 400}, 20, 100);
    EXPECT_EQ(p.result, 0) << c.request.substr(0, 60);
    EXPECT_EQ(p.error, c.expected) << c.request.substr(0, 60);
    RECT drawn = enginetest::DarkBounds(p.page->dc, p.width, p.height);
    EXPECT_GE(drawn.top, 120) << c.request.substr(0, 60);
    EXPECT_GT(drawn.bottom, drawn.top + 40) << c.request.substr(0, 60);
  }
}
