// MaxiCode read back by ZXingReader through the real print path. The reader takes MaxiCode only
// from an upright image that holds the symbol alone: each symbol is printed alone on a small
// page, and turned symbols are turned back before reading. Bad requests reach the record's
// error text and the report on the page.
#include <cstdio>
#include <string>

#include "decode_support.h"

namespace {

const std::string GS = "\x1d", RS = "\x1e", EOT = "\x04";

struct Size {
  int width, height;
};
// Symbol size in pixels by resolution (the hexagon geometry of each).
Size SymbolSize(int dpi) {
  if (dpi == 300) return {300, 300};
  if (dpi == 200) return {210, 200};
  return {dpi * 1050 / 1000, dpi * 1001 / 1000};
}

decodetest::Printed PrintMaxi(const std::string& request, int dpi, int rotation) {
  const Size s = SymbolSize(dpi);
  return decodetest::PrintOnPage(request, dpi, rotation, decodetest::Extent{s.width, s.height},
                                 dpi / 8, s.height);
}

// The page turned back upright, written as PNG.
bool SaveUpright(const decodetest::Printed& p, int rotation, const std::string& png) {
  const bool turned = rotation == 1 || rotation == 3;
  const int w = turned ? p.height : p.width, h = turned ? p.width : p.height;
  enginetest::Page upright(w, h, 300);
  for (int v = 0; v < h; ++v) {
    for (int u = 0; u < w; ++u) {
      int x = u, y = v;
      switch (rotation) {
        case 1: x = v; y = p.height - 1 - u; break;
        case 2: x = p.width - 1 - u; y = p.height - 1 - v; break;
        case 3: x = p.width - 1 - v; y = u; break;
        default: break;
      }
      if (enginetest::IsDark(GetPixel(p.page->dc, x, y))) SetPixel(upright.dc, u, v, RGB(0, 0, 0));
    }
  }
  return QuellorSavePng(upright.dc, png.c_str());
}

// The bytes ZXingReader reads from the image.
std::string ZXingBytes(const std::string& png) {
  const std::string command = "ZXingReader -noscale -format MaxiCode -bytes '" + png + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string bytes;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) bytes.append(buffer, n);
  pclose(pipe);
  return bytes;
}

struct MaxiCase {
  const char* name;
  std::string request;  // without rotation
  std::string expected;
};

const MaxiCase kShipment{
    "mode 2 shipment",
    "C=MC,MCPC=152382802,MCCC=840,MCCS=001,MCTR=1z12345678,MCSN=12345a,MCJD=089,MCPN=1,MCPT=2,"
    "MCPW=10,MCAV=Y,MCAD=MAIN,MCCI=PITTSBURGH,MCST=PA,D=",
    "[)>" + RS + "01" + GS + "96152382802" + GS + "840" + GS + "001" + GS + "1Z12345678" + GS +
        "UPSN" + GS + "12345A" + GS + "089" + GS + GS + "1/2" + GS + "10" + GS + "Y" + GS + "MAIN" +
        GS + "PITTSBURGH" + GS + "PA" + RS + EOT};

const MaxiCase kInternational{"mode 3 primary only",
                              "C=MC,MCPC=EC1A1A,MCCC=826,MCCS=066,D=ship to london",
                              "EC1A1A" + GS + "826" + GS + "066" + GS + "SHIP TO LONDON"};

// Data already in the US layout: lower case, "!", control characters (US among them), sets C,
// D and E, bytes from 128 up, a nine-digit run and a lock-in.
const std::string kMixedSecondary =
    "Hello! abc\x1f\x01\x02\x03\x04 \xc0\xc1\xe0\x80\x95\xa1\xff 123456789 xyz;{}~ end";
const MaxiCase kMixed{"every code set", "C=MC,D=15238 2802 840 001 " + kMixedSecondary,
                      "152382802" + GS + "840" + GS + "001" + GS + kMixedSecondary};

void ExpectReads(const MaxiCase& c, int dpi, int rotation) {
  const std::string request = c.request.substr(0, 5) + "R=" + std::to_string(rotation) + "," +
                              c.request.substr(5);
  decodetest::Printed p = PrintMaxi(request, dpi, rotation);
  const std::string where = std::string(c.name) + " at " + std::to_string(dpi) + " dpi, rotation " +
                            std::to_string(rotation);
  ASSERT_EQ(p.result, 1) << where << ": " << p.error;
  const std::string png = decodetest::TempPng("maxicode-" + std::to_string(dpi) + "-" +
                                              std::to_string(rotation));
  ASSERT_TRUE(SaveUpright(p, rotation, png)) << where;
  EXPECT_EQ(ZXingBytes(png), c.expected) << where;
}

}  // namespace

TEST(DecodeMaxiCode, At300Dpi) {
  for (int rotation = 0; rotation < 4; ++rotation) {
    ExpectReads(kShipment, 300, rotation);
    ExpectReads(kMixed, 300, rotation);
  }
  ExpectReads(kInternational, 300, 0);
}

TEST(DecodeMaxiCode, At600Dpi) {
  for (int rotation = 0; rotation < 4; ++rotation) ExpectReads(kInternational, 600, rotation);
  ExpectReads(kShipment, 600, 0);
  ExpectReads(kMixed, 600, 1);
}

// The small hexagons of 200 dpi; turned symbols keep every module, orientation modules
// included, on their turned canvas.
TEST(DecodeMaxiCode, At200DpiTurned) {
  ExpectReads(kShipment, 200, 1);
  ExpectReads(kShipment, 200, 3);
}

TEST(DecodeMaxiCode, BadRequestsReachRecordAndPage) {
  const std::string tooLong = "15238 2802 840 001 " + std::string(90, 'x') + std::string(90, 'Y');
  struct Case {
    std::string request;
    std::string expected;
  } cases[] = {
      {"C=MC,MCPC=12345,MCCC=84,MCCS=001,D=X", "Invalid Ship To Country Code (MCCC=)\n"},
      {"C=MC,MCPC=12345,MCCC=840,MCCS=001,MCTR=123456789012,MCJD=1,MCPN=1,MCPT=1,MCPW=1,MCAV=N,"
       "MCCI=C,D=",
       "Invalid Tracking Number (MCTR=)\n"},
      {"C=MC,MCPC=123,MCCC=840,MCCS=001,D=X", "-71: Maxicode invalid 'ship to postal code'\n"},
      {"C=MC,MCPC=123456,MCCC=840,MCCS=001,D=X", "-71: Maxicode invalid 'ship to postal code'\n"},
      {"C=MC,D=12345 6789 840 -01 X", "-9: Bar Code Generation error (Invalid char for this Barcode?)\n"},
      {"C=MC,D=NOT A PRIMARY", "-9: Bar Code Generation error (Invalid char for this Barcode?)\n"},
      {"C=MC,D=" + tooLong, "-2: Text string too long: \"" + tooLong + "\"\n"},
      {"C=MC,R=7,MCPC=12345,MCCC=840,MCCS=001,D=X", "-11: rotation is out of range \n"},
  };
  for (const Case& c : cases) {
    decodetest::Printed p = decodetest::PrintOnPage(c.request, 300, 0, decodetest::Extent{1500, 400}, 20, 100);
    EXPECT_EQ(p.result, 0) << c.request;
    EXPECT_EQ(p.error, c.expected) << c.request;
    // The report starts at the request's position (20, 120) and runs downwards.
    RECT drawn = enginetest::DarkBounds(p.page->dc, p.width, p.height);
    EXPECT_GE(drawn.left, 20) << c.request;
    EXPECT_GE(drawn.top, 120) << c.request;
    EXPECT_GT(drawn.bottom, drawn.top + 40) << c.request;
  }
}
