// Text between the dialogs and the library's code page 1252 request bytes.
#include <gtest/gtest.h>

#include <string>

#include "vondel/code_page_1252.h"

namespace {

// Checks the conversion both ways: text to code page 1252 bytes, and those bytes back to the same
// text. A character without a byte makes ToCodePage1252 return false and report that character, as
// with the omega in the fifth row.
TEST(CodePage1252, CharactersBecomeOneByteEachOrAreRefused) {
  const struct {
    std::u32string text;
    std::string bytes;  // when it converts
    char32_t refused;   // 0: converts
  } cases[] = {
      {U"Gr\u00FC\u00DFe", "Gr\xFC\xDF" "e", 0},
      {U"\u20AC \u201Equote\u201C \u2122 \u0178", "\x80 \x84quote\x93 \x99 \x9F", 0},
      {U"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", 0},  // unassigned bytes
      {U"\u00A0\u00FF\u007F", "\xA0\xFF\x7F", 0},
      {U"ab\u03A9c", "", U'\u03A9'},
      {U"\u0080", "", U'\u0080'},  // the byte 80 is the euro sign
      {U"\u0100", "", U'\u0100'},
      {U"\U0001F600", "", U'\U0001F600'},
  };
  // Zero can mark the rows that convert because no row expects U+0000 to be refused.
  for (const auto& c : cases) {
    std::string bytes;
    char32_t refused = 0;
    const bool converted = ToCodePage1252(c.text, bytes, refused);
    EXPECT_EQ(converted, c.refused == 0) << c.bytes;
    if (converted) {
      EXPECT_EQ(bytes, c.bytes);
      EXPECT_EQ(FromCodePage1252(bytes), c.text);
    } else {
      EXPECT_EQ(refused, c.refused);
    }
  }
}

TEST(CodePage1252, EveryByteComesBackAsItWas) {
  std::string all;
  // Starts at 1, leaving NUL out; the counter is an int because an unsigned char would wrap before
  // reaching 256.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string back;
  char32_t refused = 0;
  // Going through text first also covers the bytes the code page leaves unassigned, such as 81.
  ASSERT_TRUE(ToCodePage1252(FromCodePage1252(all), back, refused));
  EXPECT_EQ(back, all);
}

}  // namespace
