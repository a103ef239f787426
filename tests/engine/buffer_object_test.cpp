/*
 * Checks the text buffer that holds its length apart from its capacity and keeps the text
 * zero-terminated. The cases run from growth and padding through cutting out pieces and editing to
 * writing directly into the storage. Two rules recur: an index or count outside the text must give
 * a defined result, and a source that points into the buffer itself must survive the change.
 * Direct writes need an order of calls, GetBuffer, then the write, then ReleaseBuffer, as the
 * length is not known before the last.
 */
#include "barcode/engine/buffer_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(BufferObject, GrowthRule) {
  CBufferObject b("ABC");
  EXPECT_EQ(b.Capacity(), 20);
  EXPECT_EQ(b.Length(), 3);
  // The 23 characters and their terminator need 24 bytes, and the capacity becomes 44, which
  // leaves 20 spare for later appends.
  b.Append("01234567890123456789");
  EXPECT_EQ(b.Capacity(), 44);
  EXPECT_EQ(b.Length(), 23);
  EXPECT_STREQ(b.CStr(), "ABC01234567890123456789");
  CBufferObject empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(empty.CStr(), "");
}

TEST(BufferObject, SetLengthPadsAndCuts) {
  struct Case {
    const char* in;
    int n;
    const char* out;
  } cases[] = {
      {"12345", 11, "12345000000"},
      {"123456789012345", 11, "12345678901"},
      {"", 3, "000"},
      {"12", 2, "12"},
  };
  for (const Case& c : cases) {
    CBufferObject b(c.in);
    b.SetLength(c.n, '0');
    EXPECT_STREQ(b.CStr(), c.out) << c.in;
    EXPECT_EQ(b.Length(), c.n) << c.in;
  }
}

// A count past the end is cut to what is there: from index 7 of nine characters, a count of 5
// gives "HI". A start at the length or below zero gives an empty text.
TEST(BufferObject, Mid) {
  struct Case {
    const char* in;
    int start, count;
    const char* out;
  } cases[] = {
      {"ABCDEFGHIJK", 6, 5, "GHIJK"},
      {"ABCDEFGHIJK", 11, 2, ""},
      {"ABCDEFGHI", 7, 5, "HI"},
      {"ABCDEFGHI", -1, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CBufferObject(c.in).Mid(c.start, c.count).CStr(), c.out) << c.in << " " << c.start;
  }
  // Mid stops at an embedded zero byte.
  const char bytes[] = {'A', 'B', 0, 'C', 'D'};
  EXPECT_STREQ(CBufferObject(bytes, 5).Mid(0, 5).CStr(), "AB");
}

TEST(BufferObject, SetAtPrependTrim) {
  CBufferObject b("12");
  b.SetAt(5, 'X');  // beyond the length: nothing
  EXPECT_STREQ(b.CStr(), "12");
  b.SetAt(2, '3');  // at the length: appended
  EXPECT_STREQ(b.CStr(), "123");
  b.SetAt(0, '9');
  EXPECT_STREQ(b.CStr(), "923");

  CBufferObject p("123B");
  p.Prepend("A");
  EXPECT_STREQ(p.CStr(), "A123B");
  p.Prepend(p.CStr());  // a text that lives in the buffer itself
  EXPECT_STREQ(p.CStr(), "A123BA123B");

  CBufferObject face("Arial \t\n");
  face.TrimRight();
  EXPECT_STREQ(face.CStr(), "Arial");
  CBufferObject blanks("   ");
  blanks.TrimRight();
  EXPECT_TRUE(blanks.IsEmpty());

  CBufferObject c("AB");
  // Concat returns a new buffer and leaves its source alone, unlike Append below.
  CBufferObject d = c.Concat("CD");
  EXPECT_STREQ(c.CStr(), "AB");
  EXPECT_STREQ(d.CStr(), "ABCD");
  c.Append(c.CStr());
  EXPECT_STREQ(c.CStr(), "ABAB");
}

TEST(BufferObject, ReleaseBufferAndGetAt) {
  CBufferObject b;
  char* p = b.GetBuffer(10);
  std::snprintf(p, 10, "%s", "hello");
  // -1 takes the length from the terminator that was written, while 2 sets it outright and
  // shortens the text.
  b.ReleaseBuffer(-1);
  EXPECT_EQ(b.Length(), 5);
  b.ReleaseBuffer(2);
  EXPECT_EQ(b.Length(), 2);
  CBufferObject fresh("A");
  EXPECT_EQ(fresh.GetAt(50), 0);  // storage grows to cover the index
  EXPECT_GE(fresh.Capacity(), 51);
}

// Short texts live in the object, longer ones on the heap: the move between the two keeps the
// text, the capacity rule and the cleared bytes behind it.
TEST(BufferObject, GrowsFromShortStorageToHeap) {
  const std::string digits = "0123456789";
  CBufferObject b("ABC");
  std::string expected = "ABC";
  // Twelve rounds reach 123 characters, enough to cross into heap storage without the test knowing
  // at which length that happens.
  for (int round = 0; round < 12; ++round) {
    b.Append(digits.c_str());
    expected += digits;
    EXPECT_STREQ(b.CStr(), expected.c_str()) << round;
    EXPECT_EQ(b.Length(), static_cast<int32_t>(expected.size())) << round;
    EXPECT_EQ(b.GetAt(b.Capacity() - 1), 0) << round;
  }
  EXPECT_EQ(b.GetAt(400), 0);

  CBufferObject shortText("short");
  CBufferObject copy(shortText);
  shortText.SetAt(0, 'S');
  EXPECT_STREQ(copy.CStr(), "short");
  copy = b;
  EXPECT_STREQ(copy.CStr(), expected.c_str());
  copy = shortText;
  EXPECT_STREQ(copy.CStr(), "Short");
  copy.Assign(copy.CStr() + 1);  // a piece of itself
  EXPECT_STREQ(copy.CStr(), "hort");
}
