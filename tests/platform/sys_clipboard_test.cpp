// The clipboard's 1-bit BMP file and the CF_BITMAP calls over it.
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/user.h"
#include "sys_fixture.h"

namespace {

// Exercises the clipboard's BMP file from two sides: QuellorWriteMonoBmp and QuellorReadMonoBmp
// are called on it directly, then the CF_BITMAP calls go through the same file. Clip() is the path
// that SysTest::SetUp puts in QUELLOR_CLIPBOARD, so a test can inspect, damage or plant what the
// clipboard calls will use. U32, U16 and FilePixel decode the raw bytes themselves, so the writer
// is not judged by the reader alone.
class ClipboardTest : public SysTest {
 protected:
  std::string Clip() { return root_ + "/clip.bmp"; }
};

// Copies the bytes because BMP fields such as the one at offset 2 are not 4-byte aligned. Nothing
// checks the range: the caller must know that at + 4 bytes exist. The value is in host byte order,
// which matches the file on a little-endian machine.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
uint16_t U16(const std::string& s, size_t at) {
  uint16_t v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

// Pixel (x, y) of a BMP file as the palette colour's red byte (0 black, 255 white).
int FilePixel(const std::string& bmp, int x, int y) {
  // A positive height means the bottom row is stored first: with 3 rows, y = 0 is file row 2. A
  // negative height means top-down, and y is used as it stands.
  int32_t h = static_cast<int32_t>(U32(bmp, 22));
  int w = static_cast<int>(U32(bmp, 18));
  // File rows are padded to 32 bits: width 13 takes 4 bytes, width 33 takes 8.
  size_t rowBytes = static_cast<size_t>(((w + 31) / 32) * 4);
  int fileRow = h > 0 ? h - 1 - y : y;
  uint8_t byte = static_cast<uint8_t>(bmp[U32(bmp, 10) + rowBytes * static_cast<size_t>(fileRow) + static_cast<size_t>(x / 8)]);
  // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
  int index = (byte >> (7 - x % 8)) & 1;
  // The palette starts after the 14 + 40 header bytes, four bytes per entry in the order blue,
  // green, red, reserved; hence + 2 for red.
  return static_cast<uint8_t>(bmp[54 + 4 * index + 2]);
}

TEST_F(ClipboardTest, WritesAValidOneBitBmp) {
  struct {
    int width;
    int height;
    const char* comment;
  } data[] = {
      {1, 1, "smallest"},
      {8, 2, "whole byte"},
      {13, 3, "padding bits in the last byte"},
      {33, 2, "row over four bytes"},
      {70, 5, "several words"},
  };
  for (const auto& d : data) {
    // A checkerboard with a white first column, rows of GDI stride (16-bit padded), stray bits
    // set in the padding to show they do not reach the file.
    const int stride = ((d.width + 15) / 16) * 2;
    // Every bit starts set, and only black pixels inside the width are cleared below. At width 13
    // the stride is 2 and bits 13 to 15 of each row stay set as the stray padding.
    std::vector<uint8_t> rows(static_cast<size_t>(stride * d.height), 0xFF);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        bool white = x == 0 || (x + y) % 2 == 0;
        uint8_t& b = rows[static_cast<size_t>(y * stride + x / 8)];
        if (!white) b = static_cast<uint8_t>(b & ~(0x80 >> (x % 8)));
      }
    ASSERT_TRUE(QuellorWriteMonoBmp(Clip().c_str(), d.width, d.height, rows.data(), stride)) << d.comment;
    std::string bmp = Slurp(Clip());
    const size_t rowBytes = static_cast<size_t>(((d.width + 31) / 32) * 4);
    // 14 + 40 header bytes and two 4-byte palette entries make 62. It is an ASSERT because the
    // reads at fixed offsets below would run past a shorter string.
    ASSERT_GE(bmp.size(), 62u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 2), bmp.size()) << d.comment;
    EXPECT_EQ(U32(bmp, 10), 62u);
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(static_cast<int>(U32(bmp, 18)), d.width);
    EXPECT_EQ(static_cast<int>(U32(bmp, 22)), d.height);
    EXPECT_EQ(U16(bmp, 26), 1);
    EXPECT_EQ(U16(bmp, 28), 1) << "1 bit per pixel";
    EXPECT_EQ(U32(bmp, 30), 0u);
    EXPECT_EQ(U32(bmp, 34), rowBytes * static_cast<size_t>(d.height));
    EXPECT_EQ(bmp.size(), 62 + rowBytes * static_cast<size_t>(d.height));
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        bool white = x == 0 || (x + y) % 2 == 0;
        EXPECT_EQ(FilePixel(bmp, x, y), white ? 255 : 0) << d.comment << " at " << x << "," << y;
      }

    // The reader hands rows back at the same 16-bit stride. Only pixels inside the width are
    // compared, since the source's stray padding need not survive the trip.
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(QuellorReadMonoBmp(Clip().c_str(), &w, &h, &back));
    EXPECT_EQ(w, d.width);
    EXPECT_EQ(h, d.height);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        EXPECT_EQ((back[static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1, (rows[static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1)
            << d.comment;
  }
  EXPECT_FALSE(QuellorWriteMonoBmp(Clip().c_str(), 0, 1, nullptr, 0));
}

TEST_F(ClipboardTest, ReadsOtherOneBitLayoutsAndRefusesDamage) {
  // Top-down rows, inverted palette (index 0 = white): 3x2, row 0 "white black white".
  std::string bmp = "BM";
  auto put32 = [&](uint32_t v) { bmp.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { bmp.append(reinterpret_cast<const char*>(&v), 2); };
  // File header: 70 bytes in all, pixels at 62. The next line is the info header, where height -2
  // makes the rows top-down.
  put32(62 + 8); put32(0); put32(62);
  put32(40); put32(3); put32(static_cast<uint32_t>(-2)); put16(1); put16(1); put32(0); put32(8);
  put32(0); put32(0); put32(2); put32(2);
  put32(0x00FFFFFF); put32(0);
  // put32 stores the low byte first, so 0x40 and 0xA0 each become the first byte of their row and
  // the other three are padding.
  put32(0x40); put32(0xA0);  // row 0: 0 1 0 -> white black white; row 1: 1 0 1 -> black white black
  Spit(Clip(), bmp);
  int w = 0, h = 0;
  std::vector<uint8_t> rows;
  ASSERT_TRUE(QuellorReadMonoBmp(Clip().c_str(), &w, &h, &rows));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Index 0 is white here, so the reader has to invert: file bits 010 come back as 101, which is
  // 0xA0. Row 1 starts at rows[2] because 3 pixels take a 2-byte stride.
  EXPECT_EQ(rows[0], 0xA0) << "set bit = white";
  EXPECT_EQ(rows[2], 0x40);

  struct {
    size_t at;
    uint32_t value;
    const char* comment;
  } damage[] = {
      {10, 5000, "pixels past the end"},
      {18, 0x7fffffff, "absurd width"},
      {28, 24, "not 1 bit"},
      {30, 1, "compressed"},
  };
  for (const auto& d : damage) {
    std::string bad = bmp;
    // The bit count at 28 is a 16-bit field. Writing four bytes there would also change the
    // compression field at 30, and the case would no longer test one fault alone.
    std::memcpy(bad.data() + d.at, &d.value, d.at == 28 ? 2 : 4);
    Spit(Clip(), bad);
    EXPECT_FALSE(QuellorReadMonoBmp(Clip().c_str(), &w, &h, &rows)) << d.comment;
  }
  Spit(Clip(), bmp.substr(0, 30));
  EXPECT_FALSE(QuellorReadMonoBmp(Clip().c_str(), &w, &h, &rows)) << "cut short";
}

TEST_F(ClipboardTest, CarriesOneBitmap) {
  const uint8_t bits[] = {0xF0, 0x00, 0x0F, 0x00};  // 8x2, stride 2
  HBITMAP bitmap = CreateBitmap(8, 2, 1, 1, bits);
  ASSERT_NE(bitmap, nullptr);

  // The refused call must leave the bitmap with the caller, as the same handle is handed over
  // again further down.
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), nullptr) << "not open";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));

  ASSERT_TRUE(OpenClipboard(GetDesktopWindow()));
  // Starts as TRUE so that the check fails unless the other thread really stores a refusal. The
  // join makes that store visible here.
  BOOL otherThread = TRUE;
  std::thread([&] { otherThread = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(otherThread) << "held by this thread";
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
  // After a successful SetClipboardData the handle is dead: the caller may compare it but must not
  // use or delete it.
  EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), 0) << "the clipboard took the bitmap and deleted it";
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

  std::string bmp = Slurp(Clip());
  // Two rows of 8 pixels, each padded from 1 byte to 4.
  ASSERT_EQ(bmp.size(), 62u + 2 * 4);
  EXPECT_EQ(FilePixel(bmp, 0, 0), 255);
  EXPECT_EQ(FilePixel(bmp, 4, 0), 0);
  EXPECT_EQ(FilePixel(bmp, 0, 1), 0);
  EXPECT_EQ(FilePixel(bmp, 7, 1), 255);

  ASSERT_TRUE(OpenClipboard(nullptr));
  HBITMAP back = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(back, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(back, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  uint8_t read[4] = {};
  EXPECT_EQ(GetBitmapBits(back, sizeof read, read), 4);
  EXPECT_EQ(std::memcmp(read, bits, 4), 0);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(CloseClipboard());
}

TEST_F(ClipboardTest, ALinkAtTheClipboardPathIsReplacedNotFollowed) {
  // In /tmp another user could plant the link: the write must not reach the file it names.
  const std::string victim = root_ + "/victim.txt";
  Spit(victim, "keep me");
  ASSERT_EQ(symlink(victim.c_str(), Clip().c_str()), 0);
  const uint8_t bits[2] = {0x80, 0};
  HBITMAP bitmap = CreateBitmap(1, 1, 1, 1, bits);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
  EXPECT_TRUE(CloseClipboard());
  // Slurp follows links, so the contents alone would not tell a replaced link from a followed one;
  // the victim's text and is_symlink settle it.
  EXPECT_EQ(Slurp(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(Clip()));
  EXPECT_EQ(Slurp(Clip()).substr(0, 2), "BM");
}

// Walks down the order of choice: QUELLOR_CLIPBOARD, then XDG_RUNTIME_DIR, then a name in /tmp
// that carries the user id. The path has to be worked out on each call, because the environment
// changes between them. QUELLOR_CLIPBOARD is not put back, since SetUp sets it again for the next
// test.
TEST_F(ClipboardTest, FileLocation) {
  EXPECT_EQ(std::string(QuellorClipboardPath()), Clip());
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // Copied before the setenv below, which may invalidate the pointer getenv returned.
  std::string saved = runtime ? runtime : "";
  unsetenv("QUELLOR_CLIPBOARD");
  setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  EXPECT_EQ(std::string(QuellorClipboardPath()), root_ + "/quellor-clipboard.bmp");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(std::string(QuellorClipboardPath()), "/tmp/quellor-clipboard-" + std::to_string(getuid()) + ".bmp");
  if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace
