// QR Code through the real print path, read back by ZXingReader byte for byte: every mode and
// level, the version groups, Kanji, mixed data, FNC1, the resolutions and rotations, and the
// clipboard bitmap; and the bad requests that reach the page report and the record.
#include <string>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "decode_support.h"

namespace {

using decodetest::ModulePx;

struct Decoded {
  std::string bytes;
  std::string identifier;
  std::string level;
};

// The first QR Code ZXingReader finds: its bytes (the "Bytes:" line, as -bytes writes them),
// symbology identifier and error-correction level.
Decoded ReadQr(const std::string& png) {
  Decoded d;
  const std::string command = "ZXingReader -noscale -format QRCode '" + png + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return d;
  std::string output;
  char buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  auto field = [&](const std::string& name) {
    size_t at = 0;
    while (at < output.size()) {
      size_t end = output.find('\n', at);
      if (end == std::string::npos) end = output.size();
      if (output.compare(at, name.size(), name) == 0) {
        size_t start = output.find_first_not_of(' ', at + name.size());
        return start < end ? output.substr(start, end - start) : std::string();
      }
      at = end + 1;
    }
    return std::string();
  };
  const std::string hex = field("Bytes:");
  for (size_t i = 0; i + 1 < hex.size(); i += 3)
    d.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  d.identifier = field("Identifier:");
  d.level = field("EC Level:");
  return d;
}

// The total width in mils that fitting turns into modules of the test's size.
std::string WidthFor(int modules, int dpi) {
  return std::to_string((modules * ModulePx(dpi) * 1000 + dpi - 1) / dpi) + "mil";
}

// Prints the request with the symbol's centre (anchor 12) at the centre of a page that leaves
// six modules of quiet zone all round.
decodetest::Printed PrintQr(const std::string& keys, const std::string& data, int modules,
                            int dpi, int rotation, int* side) {
  const int px = ModulePx(dpi);
  *side = (modules + 12) * px;
  decodetest::Printed p;
  p.width = p.height = *side;
  p.page = std::make_unique<enginetest::Page>(*side, *side, dpi);
  const std::string request = "C=QR,B=" + WidthFor(modules, dpi) + ",R=" +
                              std::to_string(rotation) + ",AN=12," +
                              (keys.empty() ? "" : keys + ",") + "D=" + data;
  PrintRequestItem item{};
  item.structVersion = 3;
  item.x = *side / 2;
  item.y = *side / 2;
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  decodetest::Host& host = decodetest::Host::Get();
  if (!host.print) return p;
  p.result = host.print(p.page->dc, &item);
  if (item.errorText) p.error = item.errorText;
  return p;
}

struct QrCase {
  const char* keys;      // request keys beyond C, B, R and AN
  std::string data;      // the request's data (the interpreter decodes \xNN)
  std::string expected;  // the bytes read back
  int version;
  const char* level;  // as the reader reports it
  int dpi, rotation;
  const char* identifier = "]Q1";
};

std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

void ExpectReadBack(const QrCase& c, const std::string& name) {
  const int modules = 17 + 4 * c.version;
  int side = 0;
  decodetest::Printed p = PrintQr(c.keys, c.data, modules, c.dpi, c.rotation, &side);
  const std::string where = name + " (" + c.keys + ") at " + std::to_string(c.dpi) +
                            " dpi, rotation " + std::to_string(c.rotation);
  ASSERT_EQ(p.result, 1) << where << ": " << p.error;
  // The version and module size show in the printed size; the symbol lies centred.
  RECT r = enginetest::DarkBounds(p.page->dc, side, side);
  EXPECT_EQ(r.right - r.left, modules * ModulePx(c.dpi)) << where;
  EXPECT_EQ(r.bottom - r.top, modules * ModulePx(c.dpi)) << where;
  EXPECT_EQ(r.left, 6 * ModulePx(c.dpi)) << where;
  const std::string png = decodetest::TempPng("qr-" + name);
  ASSERT_TRUE(QuellorSavePng(p.page->dc, png.c_str())) << where;
  Decoded d = ReadQr(png);
  EXPECT_EQ(d.bytes, c.expected) << where;
  EXPECT_EQ(d.level, c.level) << where;
  EXPECT_EQ(d.identifier, c.identifier) << where;
}

}  // namespace

TEST(DecodeQr, ModesLevelsVersionsAndFnc1) {
  const std::string v40 = Letters(1663);  // byte capacity of 40-Q
  const QrCase cases[] = {
      {"QRM=NUMERIC", "01234567", "01234567", 1, "M", 300, 0},
      {"QRM=ALPHA,QRL=L", "AC-42", "AC-42", 1, "L", 200, 1},
      {"QRM=BYTE,QRL=Q", "Hello \\xE9\\xFF", "Hello \xE9\xFF", 1, "Q", 300, 2},
      {"QRM=KANJI,QRL=H", "\\x93\\x5F\\x88\\x9F", "\x93\x5F\x88\x9F", 1, "H", 600, 3},
      // Byte mode with Kanji pairing on keeps both bytes of every pair.
      {"QRM=BYTE,QRK=1", "\\x93\\x5F=ten", "\x93\x5F=ten", 1, "M", 300, 1},
      {"", "Lot 4711 / 2026-12-17", "Lot 4711 / 2026-12-17", 2, "M", 200, 2},
      {"QRL=Q", "\\x93\\x5F0123456789ABCDEFGHIJKLMxyz", "\x93\x5F" "0123456789ABCDEFGHIJKLMxyz",
       3, "Q", 300, 3},
      {"QRK=0", "\\x93\\x5F\\x88\\x9F", "\x93\x5F\x88\x9F", 1, "M", 300, 0},
      // GS1 data: the field separator is the byte GS; a "%" of the data reads back as "%" (in
      // an alphanumeric segment of an FNC1 symbol it is written twice). This reader drops what
      // follows a doubled "%" in its segment, so the "%" ends the alphanumeric segment here.
      {"QRF=1", "01049123451234591597033130128\\g10ABC123",
       "01049123451234591597033130128\x1D" "10ABC123", 2, "M", 300, 0, "]Q3"},
      {"QRF=1", "10ABC%abc", "10ABC%abc", 1, "M", 300, 0, "]Q3"},
      {"QRF=2,QRM=ALPHA", "AB%", "00AB%", 1, "M", 300, 1, "]Q5"},
      // The application indicator 0 comes back as "00".
      {"QRF=2", "AB12", "00AB12", 1, "M", 200, 0, "]Q5"},
      {"QRV=2", "V2", "V2", 2, "M", 300, 1},
      {"QRV=7,QRL=H", "version 7", "version 7", 7, "H", 300, 2},
      {"QRV=9,QRL=Q", "version 9", "version 9", 9, "Q", 200, 3},
      {"QRV=10", "VERSION 10", "VERSION 10", 10, "M", 300, 0},
      {"", Letters(300), Letters(300), 13, "M", 300, 1},  // found in the 10-26 group
      {"QRV=26,QRL=L", "version 26", "version 26", 26, "L", 300, 2},
      {"QRV=27,QRL=H", "1234567890", "1234567890", 27, "H", 300, 3},
      {"QRL=Q", v40, v40, 40, "Q", 300, 0},
  };
  int i = 0;
  for (const QrCase& c : cases) ExpectReadBack(c, "case" + std::to_string(i++));
}

// One symbol at every resolution and rotation.
TEST(DecodeQr, ResolutionsAndRotations) {
  for (int dpi : {200, 300, 600}) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      QrCase c{"", "https://example.org/a?b=1", "https://example.org/a?b=1", 2, "M", dpi, rotation};
      ExpectReadBack(c, "turn" + std::to_string(dpi) + "-" + std::to_string(rotation));
    }
  }
}

// The clipboard bitmap holds the whole symbol in every rotation.
TEST(DecodeQr, ClipboardBitmap) {
  decodetest::Host& host = decodetest::Host::Get();
  ASSERT_TRUE(host.module);
  auto printCB = reinterpret_cast<BarcodePrintCBProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(host.module, "BarcodePrintCB")));
  ASSERT_TRUE(printCB);
  const int dpi = 300, px = ModulePx(dpi), modules = 21;
  const std::string clip = enginetest::TestRoot() + "/clipboard.bmp";
  for (int rotation = 0; rotation < 4; ++rotation) {
    const std::string where = "rotation " + std::to_string(rotation);
    enginetest::Page page(400, 400, dpi);
    const std::string request = "C=QR,B=" + WidthFor(modules, dpi) +
                                ",R=" + std::to_string(rotation) + ",D=Clipboard QR";
    PrintRequestItem item{};
    item.structVersion = 3;
    item.x = 100;
    item.y = 100;
    item.text = request.c_str();
    item.textLength = static_cast<int32_t>(request.size());
    ASSERT_EQ(printCB(page.dc, &item, 1, dpi, dpi), 1) << where;
    int w = 0, h = 0;
    std::vector<uint8_t> rows;
    ASSERT_TRUE(QuellorReadMonoBmp(clip.c_str(), &w, &h, &rows)) << where;
    EXPECT_EQ(w, modules * px) << where;
    EXPECT_EQ(h, modules * px) << where;
    // The bitmap onto a page with a quiet zone, for the reader.
    const int margin = 6 * px, stride = ((w + 15) / 16) * 2;
    enginetest::Page padded(w + 2 * margin, h + 2 * margin, dpi);
    int dark = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool white = rows[static_cast<size_t>(y * stride + x / 8)] & (0x80 >> (x % 8));
        if (!white) {
          SetPixel(padded.dc, margin + x, margin + y, RGB(0, 0, 0));
          ++dark;
        }
      }
    }
    EXPECT_GT(dark, w * h / 4) << where;  // not a blank image
    const std::string png = decodetest::TempPng("qr-clip-" + std::to_string(rotation));
    ASSERT_TRUE(QuellorSavePng(padded.dc, png.c_str())) << where;
    EXPECT_EQ(ReadQr(png).bytes, "Clipboard QR") << where;
  }
}

// Every failure of a QR request reaches the record's error text and the page.
TEST(DecodeQr, BadRequestsReachRecordAndPage) {
  const std::string tooLong = Letters(1664);  // one past the byte capacity of 40-Q
  const std::string invalid = "-9: Bar Code Generation error (Invalid char for this Barcode?)\n";
  const std::string quietZone = "-134: QR Code quiet zone (DMM=) out of range\n";
  const std::string version = "-131: QR Code version (QRV=) out of range\n";
  struct Case {
    std::string request;
    std::string expected;
  } cases[] = {
      {"C=QR,QRV=41,D=ABC", version},
      {"C=QR,QRV=-1,D=ABC", version},
      {"C=QR,QRM=NUMERIC,D=12AB", invalid},
      {"C=QR,QRM=ALPHA,D=AB-c", invalid},
      {"C=QR,QRM=KANJI,D=\\x93\\x5FA", invalid},
      {"C=QR,QRL=Q,D=" + tooLong, "-2: Text string too long: \"" + tooLong + "\"\n"},
      {"C=QR,DMM=-1,D=ABC", quietZone},
      {"C=QR,DMM=20000,D=ABC", quietZone},
      {"C=QR,B=200000mil,D=ABC", "-133: QR Code module size (S1=, B=) out of range or symbol too large\n"},
      {"C=QR,B=0,S1=0,D=ABC", "-133: QR Code module size (S1=, B=) out of range or symbol too large\n"},
      {"C=QR,R=4,D=ABC", "-11: rotation is out of range \n"},
      {"C=QR,QRM=FOO,D=ABC", "Unknown option QRM='FOO' in command C=QR,QRM=FOO,D=ABC\n"},
      {"C=QR,QRL=X,D=ABC", "Unknown option QRL='X' in command C=QR,QRL=X,D=ABC\n"},
  };
  for (const Case& c : cases) {
    decodetest::Printed p =
        decodetest::PrintOnPage(c.request, 300, 0, decodetest::Extent{1500, 400}, 20, 100);
    EXPECT_EQ(p.result, 0) << c.request.substr(0, 60);
    EXPECT_EQ(p.error, c.expected) << c.request.substr(0, 60);
    RECT drawn = enginetest::DarkBounds(p.page->dc, p.width, p.height);
    EXPECT_GE(drawn.left, 20) << c.request.substr(0, 60);
    EXPECT_GE(drawn.top, 120) << c.request.substr(0, 60);
    EXPECT_GT(drawn.bottom, drawn.top + 40) << c.request.substr(0, 60);
  }
}

// Mode and level come from parsers and the profile: out of range they stop the build too.
TEST(DecodeQr, ModeAndLevelOutOfRange) {
  struct Case {
    int mode, level, expected;
  } cases[] = {{5, 1, kErrQrMode}, {-1, 1, kErrQrMode}, {4, 4, kErrQrLevel}, {4, -1, kErrQrLevel}};
  for (const Case& c : cases) {
    SymbolParams params{};
    params.barCodeType = kTypeQRCode;
    params.moduleWidth = 4;
    params.qrMode = c.mode;
    params.qrErrorLevel = c.level;
    CBarcodeObject symbol(params, "ABC", "");
    EXPECT_EQ(symbol.m_error, c.expected) << c.mode << " " << c.level;
  }
}
