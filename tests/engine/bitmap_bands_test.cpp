// The clipboard bitmap is drawn in bands of rows: every symbol comes out pixel for pixel as when
// drawn whole, and a large symbol's print stays within a memory limit of a few times its 1-bit
// bitmap (the surface of the whole symbol at 32 bits a pixel would not fit).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "decode_support.h"

namespace {

std::vector<unsigned char> BitsOf(HBITMAP bitmap, BITMAP* info) {
  *info = BITMAP{};
  std::vector<unsigned char> bits;
  if (!bitmap || GetObjectA(bitmap, sizeof *info, info) != static_cast<int>(sizeof *info)) return bits;
  bits.resize(static_cast<size_t>(info->bmWidthBytes) * static_cast<size_t>(info->bmHeight));
  GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
  return bits;
}

#if !defined(__SANITIZE_ADDRESS__)
// Bytes of a process's address space now (the first figure of /proc/self/statm, in pages).
int64_t AddressSpaceBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0;
  if (f) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return int64_t{pages} * sysconf(_SC_PAGESIZE);
}
#endif

}  // namespace

TEST(BitmapBands, BandsGiveTheWholeSymbolsPixels) {
  enginetest::TestRoot();
  struct Case {
    const char* name;
    int type;
    const char* data;
    int resolution;
    int textPosition;
  } cases[] = {
      {"EAN-13 with its text", kTypeEan13, "400638133393", 300, 2},
      {"Code 128 with text above", kTypeCode128, "Quellor 4711", 600, 5},
      {"PDF417", kTypePdf417, "Quellor PDF417 in bands of rows", 300, 0},
      {"MicroPDF417", kTypeMicroPdf417, "1234568888888", 300, 0},
      {"Code 16K", kTypeCode16K, "Quellor-16K", 300, 0},
      {"Data Matrix", kTypeDataMatrix, "Quellor Data Matrix", 300, 0},
      {"QR Code", kTypeQRCode, "https://quellor.example/bands", 300, 0},
      {"ZIP Postnet", kTypePostnet, "12345", 300, 0},
      {"MaxiCode at 300 dpi", kTypeMaxiCode, "12345 6789 840 001 MAXICODE", 300, 0},
      {"MaxiCode at 600 dpi", kTypeMaxiCode, "12345 6789 840 001 MAXICODE", 600, 0},
  };
  for (const Case& c : cases) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      const std::string where = std::string(c.name) + ", rotation " + std::to_string(rotation);
      SymbolParams p{};
      p.barCodeType = c.type;
      p.rotation = rotation;
      p.moduleWidth = 4;
      p.barHeight = 90;
      p.textPosition = c.textPosition;
      p.fontHeight = 24;
      p.pdfSecurity = 2;
      p.DMF = -1;
      p.qrMode = 1;
      CBarcodeObject wholeSymbol(p, c.data, "");
      BITMAP whole{}, banded{};
      HBITMAP a = wholeSymbol.RenderToBitmap(c.resolution, c.resolution, int64_t{1} << 40);
      const std::vector<unsigned char> expected = BitsOf(a, &whole);
      ASSERT_FALSE(expected.empty()) << where;
      // Bands of 13 rows: a symbol's rows, bars and text cut at odd places.
      CBarcodeObject inBands(p, c.data, "");
      HBITMAP b = inBands.RenderToBitmap(c.resolution, c.resolution, int64_t{13} * whole.bmWidth);
      const std::vector<unsigned char> got = BitsOf(b, &banded);
      EXPECT_EQ(banded.bmWidth, whole.bmWidth) << where;
      EXPECT_EQ(banded.bmHeight, whole.bmHeight) << where;
      EXPECT_EQ(banded.bmBitsPixel, 1) << where;
      EXPECT_TRUE(got == expected) << where;
      DeleteObject(a);
      DeleteObject(b);
    }
  }
}

// The print of a large symbol to the clipboard, in a child process whose address space may grow
// by three times the symbol's 1-bit bitmap and 64 MB besides; its bitmap still reads.
TEST(BitmapBands, LargeClipboardPrintWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit any limit of the address space";
#else
  decodetest::Host& host = decodetest::Host::Get();
  ASSERT_NE(host.module, nullptr);
  auto printCB = reinterpret_cast<BarcodePrintCBProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(host.module, "BarcodePrintCB")));
  ASSERT_NE(printCB, nullptr);
  const std::string clipboard = enginetest::TestRoot() + "/bands-clipboard.bmp";
  const enginetest::ScopedEnv clipboardFile("QUELLOR_CLIPBOARD", clipboard);
  // A MicroPDF417 of 8,250 x 6,000 pixels at 300 dpi: 6.2 MB of bits, 198 MB as a surface of 32
  // bits a pixel.
  const std::string request = "SEC=2,FR=20,FC=2,C=PDF417M,B=700,D=1234568888888M";
  const int expectedWidth = 8250, expectedHeight = 6000;
  const int64_t bitmapBytes = int64_t{(expectedWidth + 7) / 8} * expectedHeight;
  enginetest::Page page(200, 200, 300);
  PrintRequestItem warmUp{};
  const std::string small = "C=128,D=warm up";
  warmUp.structVersion = 3;
  warmUp.text = small.c_str();
  warmUp.textLength = static_cast<int32_t>(small.size());
  ASSERT_EQ(printCB(page.dc, &warmUp, 1, 300, 300), 1) << (warmUp.errorText ? warmUp.errorText : "");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlim_t limit = static_cast<rlim_t>(AddressSpaceBytes() + 3 * bitmapBytes + (int64_t{64} << 20));
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
    PrintRequestItem item{};
    item.structVersion = 3;
    item.text = request.c_str();
    item.textLength = static_cast<int32_t>(request.size());
    _exit(printCB(page.dc, &item, 1, 300, 300) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the clipboard print failed within the limit";
  int width = 0, height = 0;
  std::vector<uint8_t> rows;
  ASSERT_TRUE(QuellorReadMonoBmp(clipboard.c_str(), &width, &height, &rows));
  EXPECT_EQ(width, expectedWidth);
  EXPECT_EQ(height, expectedHeight);
#endif
}
