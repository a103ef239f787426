// Request defaults from the INI profile (barcode.ini, or win.ini while PRIV is 0).
#include "barcode/frontend/defaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend_test_support.h"

namespace {

using namespace frontend_test;

constexpr int kAny = INT_MIN;

TEST(Defaults, ReadFromTheProfile) {
  struct Case {
    const char* barcodeIni;
    const char* winIni;
    int check, annotation, id, s1, dme, dmf;
    const char* fnc1;
    const char* comment;
  } cases[] = {
      {"", "", 1, 1, 1, 6, 5, -1, "", "no profile at all: built-in values"},
      {"[BarCode]\nPRIV=1\nP=2\n", "[BarCode]\nP=1\n", 2, kAny, kAny, kAny, kAny, kAny, nullptr, "PRIV=1: barcode.ini"},
      {"[BarCode]\nP=1\nS1=9\n", "[BarCode]\nP=2\n", 2, kAny, kAny, 6, kAny, kAny, nullptr, "PRIV absent: win.ini"},
      {"[BarCode]\nPRIV=0\n", "[barcode]\np=2\nS1=4\n", 2, kAny, kAny, 4, kAny, kAny, nullptr, "names without case"},
      {"[BarCode]\nPRIV=1\nPZ=2\nBS=0\n", "", 2, 0, kAny, kAny, kAny, kAny, nullptr, "PZ and BS when P and A are absent"},
      {"[BarCode]\nPRIV=1\nP=0\nPZ=2\nA=3\nBS=0\n", "", 0, 3, kAny, kAny, kAny, kAny, nullptr, "P and A win when present"},
      {"[BarCode]\nPRIV=1\nC=E8\n", "", kAny, kAny, 16, kAny, kAny, kAny, nullptr, "short code"},
      {"[BarCode]\nPRIV=1\nC=XYZ\nID=EAN13\n", "", kAny, kAny, 0, kAny, kAny, kAny, nullptr, "unknown code is tried as a name"},
      {"[BarCode]\nPRIV=1\nID=Code 39\n", "", kAny, kAny, 5, kAny, kAny, kAny, nullptr, "long name"},
      {"[BarCode]\nPRIV=1\nDME=FOO\nDMF=144X144\n", "", kAny, kAny, kAny, kAny, 5, 23, nullptr, "unknown DME is AUTO"},
      {"[BarCode]\nPRIV=1\nDME=C40\nDMF=nonsense\n", "", kAny, kAny, kAny, kAny, 1, -1, nullptr, ""},
      {"[BarCode]\nPRIV=1\nF1=#\n", "", kAny, kAny, kAny, kAny, kAny, kAny, "#", "FNC1 marker"},
      {"[BarCode]\nPRIV=1\nF1=12345678\n", "", kAny, kAny, kAny, kAny, kAny, kAny, "1234567", "markers cut to 7"},
  };
  for (const Case& c : cases) {
    WriteWindowsFile("barcode.ini", c.barcodeIni);
    WriteWindowsFile("win.ini", c.winIni);
    ReadDefaultsFromIni("BarCode");
    const DefaultsRecord& d = TheDefaults();
    auto check = [&](int expected, int actual, const char* what) {
      if (expected != kAny) {
        EXPECT_EQ(actual, expected) << c.comment << ": " << what;
      }
    };
    check(c.check, d.checkDigit, "P");
    check(c.annotation, d.annotation, "A");
    check(c.id, d.symbologyId, "id");
    check(c.s1, d.narrowBarWidth, "S1");
    check(c.dme, d.dmEncodation, "DME");
    check(c.dmf, d.dmFormat, "DMF");
    if (c.fnc1) {
      EXPECT_STREQ(d.functionMarkers[MarkerFnc1], c.fnc1) << c.comment;
    }
  }
  RemoveProfiles();
}

TEST(Defaults, EveryKey) {
  WriteWindowsFile("barcode.ini",
                   "[BarCode]\nPRIV=1\nS1=7\nB=40\nH=0\nR=2\nSEC=5\nADS=1\nADB=3\nRA=30\nSAVEDC=1\n"
                   "DMC=65\nDMM=4\nQRM=2\nQRV=7\nQRL=3\nQRF=1\nQRK=0\nERRTEXT=0\nUMLAUT=1\n"
                   "ESCAPES=0\nKB=3\nWINORGY=-1\nI=300\nSHIFT=$\nF2=%2\nF3=%3\nF4=%4\nNCHK128=1\n");
  ReadDefaultsFromIni("BarCode");
  const DefaultsRecord& d = TheDefaults();
  EXPECT_EQ(d.narrowBarWidth, 7);
  EXPECT_EQ(d.widthMm, 40);
  EXPECT_EQ(d.heightMm, 0);
  EXPECT_EQ(d.rotation, 2);
  EXPECT_EQ(d.pdfSecurity, 5);
  EXPECT_EQ(d.extraDotsPerSpace, 1);
  EXPECT_EQ(d.extraDotsPerBar, 3);
  EXPECT_EQ(d.barRatio, 30);
  EXPECT_EQ(d.saveDC, 1);
  EXPECT_EQ(d.dmControlChar, 65);
  EXPECT_EQ(d.quietZone, 4);
  EXPECT_EQ(d.qrMode, 2);
  EXPECT_EQ(d.qrVersion, 7);
  EXPECT_EQ(d.qrErrorLevel, 3);
  EXPECT_EQ(d.qrFnc1Position, 1);
  EXPECT_EQ(d.qrKanjiPairing, 0);
  EXPECT_EQ(d.errorTextOnPage, 0);
  EXPECT_EQ(d.umlautMapping, 1);
  EXPECT_EQ(d.escapeDecoding, 0);
  EXPECT_EQ(d.trimMode, 3);
  EXPECT_EQ(d.windowOrgY, -1);
  EXPECT_EQ(d.referenceResolution, 300);
  EXPECT_STREQ(d.functionMarkers[MarkerShift], "$");
  EXPECT_STREQ(d.functionMarkers[MarkerFnc2], "%2");
  EXPECT_STREQ(d.functionMarkers[MarkerFnc3], "%3");
  EXPECT_STREQ(d.functionMarkers[MarkerFnc4], "%4");
  EXPECT_EQ(d.code128Check, 1);

  // Without keys every field is back at its built-in value.
  RemoveProfiles();
  ReadDefaultsFromIni("BarCode");
  EXPECT_EQ(d.heightMm, 20);
  EXPECT_EQ(d.qrMode, 4);
  EXPECT_EQ(d.qrErrorLevel, 1);
  EXPECT_EQ(d.qrKanjiPairing, 1);
  EXPECT_EQ(d.errorTextOnPage, 1);
  EXPECT_EQ(d.escapeDecoding, 1);
  EXPECT_EQ(d.trimMode, -1);
  EXPECT_EQ(d.windowOrgY, 0);
  EXPECT_EQ(d.referenceResolution, 600);
  EXPECT_EQ(d.code128Check, 0);
  EXPECT_STREQ(d.functionMarkers[MarkerShift], "");
}

// The profile exactly as the test program writes it, read from barcode.ini (PRIV=1) and, with
// its PRIV line taken out, from win.ini.
TEST(Defaults, ProfileSavedByTheTestProgram) {
  std::ifstream in(std::string(QUELLOR_TESTS_DIR) + "/frontend/fixtures/saved_profile.ini", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string saved = text.str();
  ASSERT_FALSE(saved.empty());
  std::string withoutPriv = saved;
  withoutPriv.erase(withoutPriv.find("PRIV=1\r\n"), 8);

  struct Case {
    const char* name;
    std::string barcodeIni, winIni;
  } cases[] = {{"barcode.ini", saved, ""}, {"win.ini", "", withoutPriv}};
  for (const Case& c : cases) {
    WriteWindowsFile("barcode.ini", c.barcodeIni);
    WriteWindowsFile("win.ini", c.winIni);
    ReadDefaultsFromIni("BarCode");
    const DefaultsRecord& d = TheDefaults();
    EXPECT_EQ(d.narrowBarWidth, 8) << c.name;
    EXPECT_EQ(d.annotation, 0) << c.name;
    EXPECT_EQ(d.checkDigit, 2) << c.name;
    EXPECT_EQ(d.widthMm, 40) << c.name;
    EXPECT_EQ(d.heightMm, 15) << c.name;
    EXPECT_EQ(d.rotation, 1) << c.name;
    EXPECT_EQ(d.pdfSecurity, 3) << c.name;
    EXPECT_EQ(d.extraDotsPerSpace, 1) << c.name;
    EXPECT_EQ(d.barRatio, 25) << c.name;
    EXPECT_EQ(d.symbologyId, 51) << c.name << ": short code QR";
    EXPECT_EQ(d.dmEncodation, 2) << c.name;
    EXPECT_EQ(d.dmFormat, 3) << c.name;
    EXPECT_EQ(d.dmControlChar, 48) << c.name;
    EXPECT_EQ(d.quietZone, 2) << c.name;
    EXPECT_STREQ(d.functionMarkers[MarkerFnc1], "#") << c.name;
    EXPECT_EQ(d.trimMode, 3) << c.name;
    EXPECT_EQ(d.referenceResolution, 300) << c.name;
  }
  RemoveProfiles();
}

}  // namespace
