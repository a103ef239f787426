// Data Matrix through the real print path and the clipboard bitmap, read back byte for byte by
// ZXingReader; and the requests the engine refuses, as the page and the record report them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "decode_support.h"

using decodetest::Printed;

namespace {

struct DmCase {
  const char* options;   // DME, DMF, DMC keywords
  std::string data;      // request data (escapes decoded by the interpreter)
  std::string expected;  // the decoded bytes
  int modules;           // symbol size in modules (the longer side)
  bool twoRegions = false;  // a rectangle of two data regions side by side
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Every byte 128-255 as an escape, and the bytes themselves.
std::string HighEscapes() {
  std::string s;
  char hex[5];
  for (int b = 128; b < 256; ++b) {
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    s += hex;
  }
  return s;
}
std::string HighBytes() {
  std::string s;
  for (int b = 128; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

const std::string kMixed = "Lot 4711 / 2026-12-17 ABCDEFGHIJ abcdefghij \xC4\xD6\xDC\xE4\xF6\xFC 0123456789";

const DmCase kCases[] = {
    {"DME=ASCII", "Lot 4711 / 2026-12-17", "Lot 4711 / 2026-12-17", 18},
    {"DME=C40", "AIMAIMAIM", "AIMAIMAIM", 14},
    {"DME=C40", "ABCDEFGHIJ", "ABCDEFGHIJ", 14},  // the last value in ASCII, no unlatch
    {"DME=C40", "C40 mixed: Case, 12.5%!", "C40 mixed: Case, 12.5%!", 22},
    {"DME=TEXT", "text encodation, PART 2", "text encodation, PART 2", 22},
    {"DME=BASE256", HighEscapes(), HighBytes(), 40},
    {"DME=NONE", "IJK", "HIJ", 10},
    {"DME=AUTO", kMixed, kMixed, 36},
    {"DME=AUTO", "\xE4\xF6\xFC\xC4\xD6\xDC" "123456", "\xE4\xF6\xFC\xC4\xD6\xDC" "123456", 16},
    {"DMF=10X10", "123456", "123456", 10},
    {"DMF=8X18", "ABCDE", "ABCDE", 18},
    {"DMF=16X48,DME=ASCII", Repeat("A", 49), Repeat("A", 49), 48, true},  // full
    {"DMF=16X48,DME=ASCII", Repeat("A", 50), Repeat("A", 50), 32},  // one more: 32 x 32
    {"DMF=12X36,DMC=29", "control character", "control character", 36, true},
    {"DME=ASCII", Repeat("Q", 1558), Repeat("Q", 1558), 144},  // the largest size, full
};

std::string Request(const DmCase& c, int dpi, int rotation) {
  return "C=DM,B=0,S1=" + std::to_string(decodetest::RequestS1(dpi)) + ",R=" +
         std::to_string(rotation) + "," + c.options + ",D=" + c.data;
}

// The bytes ZXingReader reads from the page. This reader finds rectangles of two data regions
// (8 x 32, 12 x 36, 16 x 36, 16 x 48) only as pure, upright symbols: such pages are first turned
// back (see Upright) and read as pure symbols, which they are: one symbol in white space.
std::string ReadBytes(const std::string& png, bool pure = false) {
  const std::string command = std::string("ZXingReader -noscale -bytes -format DataMatrix ") +
                              (pure ? "-ispure '" : "'") + png + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
  pclose(pipe);
  return bytes;
}

// The page turned back by the rotation the symbol was printed with.
std::unique_ptr<enginetest::Page> Upright(HDC dc, int width, int height, int rotation) {
  const bool turned = rotation == 1 || rotation == 3;
  const int w0 = turned ? height : width, h0 = turned ? width : height;
  auto page = std::make_unique<enginetest::Page>(w0, h0, 300);
  for (int v = 0; v < h0; ++v) {
    for (int u = 0; u < w0; ++u) {
      int x = u, y = v;
      switch (rotation) {
        case 1: x = v; y = w0 - 1 - u; break;
        case 2: x = w0 - 1 - u; y = h0 - 1 - v; break;
        case 3: x = h0 - 1 - v; y = u; break;
        default: break;
      }
      if (enginetest::IsDark(GetPixel(dc, x, y))) SetPixel(page->dc, u, v, RGB(0, 0, 0));
    }
  }
  return page;
}

Printed PrintDm(const DmCase& c, int dpi, int rotation) {
  const int px = decodetest::ModulePx(dpi);
  const int side = c.modules * px;
  return decodetest::PrintOnPage(Request(c, dpi, rotation), dpi, rotation, {side, side}, 8 * px,
                                 side);
}

void ExpectDecodes(const DmCase& c, int dpi, int rotation) {
  const std::string where = std::string(c.options) + " '" + c.data.substr(0, 40) + "' (" +
                            std::to_string(c.data.size()) + " bytes) at " + std::to_string(dpi) +
                            " dpi, rotation " + std::to_string(rotation);
  Printed p = PrintDm(c, dpi, rotation);
  ASSERT_EQ(p.result, 1) << where << ": " << p.error;
  const std::string png = decodetest::TempPng("dm-" + std::to_string(dpi) + "-" + std::to_string(rotation));
  HDC dc = p.page->dc;
  std::unique_ptr<enginetest::Page> upright;
  if (c.twoRegions && rotation != 0) {
    upright = Upright(dc, p.width, p.height, rotation);
    dc = upright->dc;
  }
  ASSERT_TRUE(QuellorSavePng(dc, png.c_str())) << where;
  EXPECT_EQ(ReadBytes(png, c.twoRegions), c.expected) << where;
}

}  // namespace

TEST(DecodeDataMatrix, AllRotationsAt300Dpi) {
  for (const DmCase& c : kCases)
    for (int rotation = 0; rotation < 4; ++rotation) ExpectDecodes(c, 300, rotation);
}

// At 200 and 600 dpi each case in one rotation, every rotation taken at each resolution.
TEST(DecodeDataMatrix, OtherResolutions) {
  int i = 0;
  for (const DmCase& c : kCases) {
    ExpectDecodes(c, 200, i % 4);
    if (i % 3 == 0) ExpectDecodes(c, 600, (i / 3) % 4);
    ++i;
  }
}

// The clipboard bitmap of each rotation, copied onto a page with a quiet zone round it.
TEST(DecodeDataMatrix, ClipboardBitmap) {
  decodetest::Host& host = decodetest::Host::Get();
  ASSERT_NE(host.module, nullptr);
  auto printCB = reinterpret_cast<BarcodePrintCBProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(host.module, "BarcodePrintCB")));
  ASSERT_NE(printCB, nullptr);
  const std::string data = "Clip 8x32";
  for (int rotation = 0; rotation < 4; ++rotation) {
    const std::string request = "C=DM,B=0,S1=8,DME=ASCII,DMF=8X32,R=" + std::to_string(rotation) + ",D=" + data;
    PrintRequestItem item{};
    item.structVersion = 3;
    item.text = request.c_str();
    item.textLength = static_cast<int32_t>(request.size());
    enginetest::Page unused(10, 10, 300);
    ASSERT_EQ(printCB(unused.dc, &item, 1, 300, 300), 1) << item.errorText;

    ASSERT_TRUE(OpenClipboard(nullptr));
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP info{};
    const bool got = bitmap && GetObjectA(bitmap, sizeof info, &info) > 0;
    const int quiet = 40;
    enginetest::Page page(info.bmWidth + 2 * quiet, info.bmHeight + 2 * quiet, 300);
    if (got) {
      HDC memory = CreateCompatibleDC(nullptr);
      HGDIOBJ previous = SelectObject(memory, bitmap);
      BitBlt(page.dc, quiet, quiet, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, previous);
      DeleteDC(memory);
    }
    CloseClipboard();
    ASSERT_TRUE(got) << rotation;
    // 8 x 32 modules of 4 pixels, turned with the symbol.
    const bool turned = rotation == 1 || rotation == 3;
    EXPECT_EQ(info.bmWidth, turned ? 32 : 128) << rotation;
    EXPECT_EQ(info.bmHeight, turned ? 128 : 32) << rotation;
    const std::string png = decodetest::TempPng("dm-clipboard-" + std::to_string(rotation));
    auto upright = Upright(page.dc, info.bmWidth + 2 * quiet, info.bmHeight + 2 * quiet, rotation);
    ASSERT_TRUE(QuellorSavePng(upright->dc, png.c_str()));
    EXPECT_EQ(ReadBytes(png, true), data) << "rotation " << rotation;
  }
}

// Requests the engine refuses: the failure text reaches the record and is drawn on the page.
TEST(DecodeDataMatrix, RefusedRequests) {
  struct Case {
    const char* request;
    std::string error;  // the record's error text
  } cases[] = {
      {"C=DM,DME=C41,D=x", "Unknown option DME='C41' in command C=DM,DME=C41,D=x\n"},
      {"C=DM,DMF=10x10,D=x", "Unknown option DMF='10x10' in command C=DM,DMF=10x10,D=x\n"},
      {"C=DM,B=0,S1=0,D=x", "-122: Data Matrix module size (S1=, B=) out of range or symbol too large\n"},
      {"C=DM,B=0,R=4,D=x", "-11: rotation is out of range \n"},
  };
  std::string tooLong = "C=DM,DME=ASCII,D=" + Repeat("Q", 1559);
  for (const Case& c : cases) {
    Printed p = decodetest::PrintOnPage(c.request, 300, 0, {600, 200}, 20, 100);
    EXPECT_EQ(p.result, 0) << c.request;
    EXPECT_EQ(p.error, c.error) << c.request;
    RECT ink = enginetest::DarkBounds(p.page->dc, p.width, p.height);
    EXPECT_GE(ink.left, 0) << c.request << ": the report is drawn on the page";
  }
  Printed p = decodetest::PrintOnPage(tooLong, 300, 0, {600, 200}, 20, 100);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.error, "-2: Text string too long: \"" + Repeat("Q", 1559) + "\"\n");
}
