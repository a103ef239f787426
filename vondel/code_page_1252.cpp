/*
 * Converts between Unicode characters and single bytes through one table for 80 to 9F, shared by
 * both directions, so a decoded byte encodes back to itself. Encoding searches the table and can
 * fail; decoding indexes it and cannot. The UTF-8 form is built from the decoded characters.
 */
#include "vondel/code_page_1252.h"

namespace {

// Bytes 80 to 9F; below and above them a byte is the character of the same value.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Sets `byte` only on success. A character from 80 to 9F passes only if the table lists it: 0x81
// sits at index 1 and gives 81, while 0x80 is refused.
bool ByteOf(char32_t c, unsigned char& byte) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    byte = static_cast<unsigned char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) {
      byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ToCodePage1252(const std::u32string& text, std::string& bytes, char32_t& refused) {
  bytes.clear();
  bytes.reserve(text.size());
  for (char32_t c : text) {
    unsigned char byte = 0;
    if (!ByteOf(c, byte)) {
      refused = c;
      return false;
    }
    bytes += static_cast<char>(byte);
  }
  return true;
}

std::u32string FromCodePage1252(const std::string& bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  // The loop variable is unsigned because a signed char would turn bytes from 80 up negative and
  // miss the table.
  for (unsigned char b : bytes) text += (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char32_t{b};
  return text;
}

std::string Utf8FromCodePage1252(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char32_t c : FromCodePage1252(bytes)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {  // the code page reaches no further than three bytes
      // Byte 80, for example, arrives as 0x20AC and leaves as E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
