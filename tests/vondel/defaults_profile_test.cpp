// The default profile: factory values, loading from barcode.ini or win.ini, saving, and the
// library printing with what was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"
#include "support/test_folders.h"
#include "vondel/defaults_profile.h"
#include "vondel/request_builder.h"
#include "vondel_test_support.h"

// Checks how settings travel between TestSettings, the two profile files and the barcode library.
// LoadProfile reads win.ini until SaveProfile has set PRIV in barcode.ini, and from then on
// barcode.ini. The tests write keys directly, load them over the factory values and compare
// fields, requests, log lines or a printed symbol. They share the profile files in this folder, so
// the fixture clears the profiles around each test. The folder is a global because it must exist
// before the library first looks up its directories.
testsupport::TestFolders g_folders("vondel");

namespace {

using vondeltest::ClearProfiles;

// A null value deletes the key, which is how the loops below undo a case.
void WriteIni(const char* file, const char* section, const char* key, const char* value) {
  WritePrivateProfileStringA(section, key, value, file);
}

// The default text tells a missing key from one stored empty; a value longer than 299 characters
// would come back cut.
std::string ReadIni(const char* file, const char* section, const char* key) {
  char value[300] = {};
  GetPrivateProfileStringA(section, key, "<absent>", value, sizeof value, file);
  return value;
}

class DefaultsProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearProfiles(); }
  void TearDown() override { ClearProfiles(); }

  // Loads in two steps, since a key the profile lacks leaves the factory value standing.
  TestSettings Opened() {
    TestSettings s;
    LoadFactoryDefaults(s);
    LoadProfile(s);
    return s;
  }
};

TEST_F(DefaultsProfileTest, NothingStoredGivesFactoryValuesButKillBlanksOffAndDmcZero) {
  TestSettings s = Opened();
  TestSettings factory;
  LoadFactoryDefaults(factory);
  EXPECT_EQ(s.S1, factory.S1);
  EXPECT_EQ(s.P, 1);
  EXPECT_EQ(s.A, 0);
  EXPECT_EQ(s.H, 20);
  EXPECT_EQ(s.symbology, "2 of 5 Industrial");
  EXPECT_EQ(s.dmeIndex, 0);
  EXPECT_EQ(s.DMF, "AUTO");
  EXPECT_EQ(s.I, 600u);
  // KB and DMC are set by LoadProfile even when the files hold nothing, so they are checked
  // against fixed values and not against factory.
  EXPECT_EQ(s.KB, 0);
  EXPECT_EQ(s.DMC, "0");
  // The default control character goes out as the setting 0 that the library reads from the
  // profile, never as the character code of "0".
  s.symbology = "Data Matrix";
  // The commas on both sides make this match the whole item, so that a longer value beginning with
  // 0 would not pass.
  EXPECT_NE(BuildRequestParameters(s, 0xC000).find(",DMC=0,"), std::string::npos);
}

TEST_F(DefaultsProfileTest, LoadsFromWinIniUntilSavedThenFromBarcodeIni) {
  WriteIni("win.ini", "BarCode", "H", "33");
  WriteIni("win.ini", "BarCode", "PZ", "0");
  WriteIni("win.ini", "BarCode", "BS", "1");
  WriteIni("barcode.ini", "BarCode", "H", "44");  // not read while PRIV is absent
  TestSettings s = Opened();
  EXPECT_EQ(s.H, 33);
  EXPECT_EQ(s.P, 0) << "PZ stands in for a missing P";
  EXPECT_EQ(s.A, 1) << "BS stands in for a missing A";

  // Saving moves the profile: PRIV is set in barcode.ini, the H of 33 read from win.ini replaces
  // the 44 there, and win.ini gets a notice.
  SaveProfile(s);
  EXPECT_EQ(ReadIni("barcode.ini", "BarCode", "PRIV"), "1");
  EXPECT_EQ(ReadIni("win.ini", "Barcode", "Attention"), "+++++ Profile moved to barcode.ini +++++");
  for (const char* key : {"S1", "A", "P", "B", "H", "R", "SEC", "FR", "FC", "ADS", "RA", "EM", "C", "ID", "DME",
                          "DMF", "DMC", "DMM", "F1", "KB", "I"})
    EXPECT_NE(ReadIni("barcode.ini", "BarCode", key), "<absent>") << key;
  EXPECT_EQ(ReadIni("barcode.ini", "BarCode", "H"), "33");
  EXPECT_EQ(ReadIni("barcode.ini", "BarCode", "KB"), "-1");
  // The file holds the short code, while the settings hold the full name, here 2 of 5 Industrial.
  EXPECT_EQ(ReadIni("barcode.ini", "BarCode", "C"), "25I");
  // A new value in win.ini would show up as 55 if the load still went there.
  WriteIni("win.ini", "BarCode", "H", "55");
  EXPECT_EQ(Opened().H, 33) << "after saving, barcode.ini holds the profile";
}

TEST_F(DefaultsProfileTest, KeysAsTheyAreReadBack) {
  // Without PRIV the load would go to win.ini and miss the keys written below.
  WriteIni("barcode.ini", "BarCode", "PRIV", "1");
  struct Case {
    const char* key;
    const char* value;
    std::function<void(const TestSettings&)> check;
  };
  // Several values change form on the way in. RA becomes a list index: 10 and 22 give 0, 27 gives
  // 1 and 50 gives 2. DME is matched without regard to letter case, with -1 for an unknown name,
  // and a B of 70 also turns the enforced width on.
  const Case cases[] = {
      {"P", "1", [](const TestSettings& s) { EXPECT_EQ(s.P, 1); }},
      {"RA", "22", [](const TestSettings& s) { EXPECT_EQ(s.ratioIndex, 0); }},
      {"RA", "27", [](const TestSettings& s) { EXPECT_EQ(s.ratioIndex, 1); }},
      {"RA", "10", [](const TestSettings& s) { EXPECT_EQ(s.ratioIndex, 0); }},
      {"RA", "50", [](const TestSettings& s) { EXPECT_EQ(s.ratioIndex, 2); }},
      {"C", "QR", [](const TestSettings& s) { EXPECT_EQ(s.symbology, "QRCode"); }},
      {"C", "XYZ", [](const TestSettings& s) { EXPECT_EQ(s.symbology, "XYZ"); }},
      {"DMM", "0", [](const TestSettings& s) { EXPECT_EQ(s.DMM, "keep"); }},
      {"DMM", "5", [](const TestSettings& s) { EXPECT_EQ(s.DMM, "5"); }},
      {"DME", "c4", [](const TestSettings& s) { EXPECT_EQ(s.dmeIndex, 3); }},
      {"DME", "QQ", [](const TestSettings& s) { EXPECT_EQ(s.dmeIndex, -1); }},
      {"KB", "3", [](const TestSettings& s) { EXPECT_EQ(s.KB, 1); }},
      {"B", "70", [](const TestSettings& s) { EXPECT_EQ(s.enforceWidth, 1); }},
  };
  for (const Case& c : cases) {
    // PZ is present in each round, so the P=1 case also proves that P wins over PZ when both are
    // stored.
    WriteIni("barcode.ini", "BarCode", "PZ", "0");
    WriteIni("barcode.ini", "BarCode", c.key, c.value);
    TestSettings s;
    LoadFactoryDefaults(s);
    // A marker no profile supplies: if it is still there after the load, as with DMM=0,
    // LoadProfile left the field alone.
    s.DMM = "keep";
    LoadProfile(s);
    c.check(s);
    // Removes the key so that the next case is not read together with this one.
    WriteIni("barcode.ini", "BarCode", c.key, nullptr);
  }
  // With C empty the symbology comes from the name under ID.
  WriteIni("barcode.ini", "BarCode", "C", "");
  WriteIni("barcode.ini", "BarCode", "ID", "Code 39");
  EXPECT_EQ(Opened().symbology, "Code 39");
}

TEST_F(DefaultsProfileTest, SaveThenLoadRoundTrips) {
  TestSettings saved;
  LoadFactoryDefaults(saved);
  saved.symbology = "Code 128";
  saved.S1 = 9;
  saved.P = 0;
  saved.A = 1;
  saved.enforceWidth = 1;
  saved.B = 60;
  saved.H = 25;
  saved.R = 1;
  saved.SEC = 4;
  saved.FR = 5;
  saved.FC = 6;
  saved.ADS = 1;
  saved.ratioIndex = 2;
  saved.EM = 3;
  saved.dmeIndex = 2;
  saved.DMF = "16X16";
  saved.DMC = "0";
  saved.DMM = "2";
  saved.F1 = "#";
  saved.KB = 0;
  saved.I = 300;
  SaveProfile(saved);
  TestSettings loaded = Opened();
  // Equal requests cover what a Code 128 request carries; the checks below name fields that such a
  // request need not show, like the Data Matrix ones.
  EXPECT_EQ(BuildRequestParameters(loaded, 0xC000), BuildRequestParameters(saved, 0xC000));
  EXPECT_EQ(loaded.DMC, "0");
  EXPECT_EQ(loaded.EM, 3);
  EXPECT_EQ(loaded.SEC, 4);
  EXPECT_EQ(loaded.dmeIndex, 2);
  EXPECT_EQ(loaded.DMF, "16X16");
  EXPECT_EQ(loaded.DMM, "2");

  // Saving without a DME item leaves the older value in the file.
  loaded.dmeIndex = -1;
  SaveProfile(loaded);
  EXPECT_EQ(ReadIni("barcode.ini", "BarCode", "DME"), "ASCII");
}

// Values the dialog cannot hold, from the profile or a named code's list, are moved into
// range or dropped on load, each with a log line.
TEST_F(DefaultsProfileTest, ValuesOutOfRangeAreBroughtIntoRangeWithALogLine) {
  WriteIni("barcode.ini", "BarCode", "PRIV", "1");
  const struct {
    const char* key;
    const char* value;
    std::function<void(const TestSettings&)> check;
    const char* logged;  // part of the log line; null: no change
  } cases[] = {
      {"FR", "500", [](const TestSettings& s) { EXPECT_EQ(s.FR, 90); }, "profile: FR=500 is outside 0 to 90; 90"},
      {"FR", "-3", [](const TestSettings& s) { EXPECT_EQ(s.FR, 0); }, "FR=-3"},
      {"FR", "90", [](const TestSettings& s) { EXPECT_EQ(s.FR, 90); }, nullptr},
      {"FC", "31", [](const TestSettings& s) { EXPECT_EQ(s.FC, 30); }, "FC=31"},
      {"R", "7", [](const TestSettings& s) { EXPECT_EQ(s.R, 0); }, "R item 7"},
      {"SEC", "20", [](const TestSettings& s) { EXPECT_EQ(s.SEC, 8); }, "SEC=20"},
      {"F1", "12345678", [](const TestSettings& s) { EXPECT_EQ(s.F1, ""); }, "F1=12345678"},
      {"F1", "1234567", [](const TestSettings& s) { EXPECT_EQ(s.F1, "1234567"); }, nullptr},
      {"DMF", "16x48", [](const TestSettings& s) { EXPECT_EQ(s.DMF, "16X48"); }, nullptr},
      {"DMF", "17X17", [](const TestSettings& s) { EXPECT_EQ(s.DMF, "AUTO"); }, "DMF=17X17"},
  };
  // Numbers move to the nearest limit, so FR=500 gives 90 and FR=-3 gives 0. Values with no
  // nearest choice fall back: R=7 to 0, DMF=17X17 to AUTO, an F1 of eight characters to empty.
  // Changing 16x48 to capitals is no correction and logs nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Opened before the load and renewed for each case, so the text holds the lines of this case
    // alone.
    vondeltest::CapturedLog log(1);
    WriteIni("barcode.ini", "BarCode", c.key, c.value);
    c.check(Opened());
    WriteIni("barcode.ini", "BarCode", c.key, nullptr);
    if (c.logged) EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    else EXPECT_EQ(log.Text(), "");
  }

  // A named code's list goes the same way.
  vondeltest::CapturedLog log(1);
  TestSettings s;
  // The 9 inside Z is out of range and ends as ratio index 0, while F1 has eight characters, one
  // too many.
  ApplyDeviceParameters(s, "C=PDF417,FR=500,Z=0019000,F1=ABCDEFGH");
  EXPECT_EQ(s.FR, 90);
  EXPECT_EQ(s.ratioIndex, 0);
  EXPECT_EQ(s.F1, "");
  // The prefix tells where the value came from: named code here, profile in the cases above.
  EXPECT_NE(log.Text().find("named code: FR=500"), std::string::npos) << log.Text();
}

// The library reads what the test program saved: a request without its own keys prints with
// the saved symbology and options.
TEST_F(DefaultsProfileTest, TheLibraryReloadedPrintsWithWhatWasSaved) {
  HMODULE lib = LoadLibraryA(QUELLOR_BINARY_DIR "/lib/libbarcode.so");
  ASSERT_NE(lib, nullptr);
  // The detour through void (*)() keeps compilers from warning about a cast between unlike
  // function types.
  auto print = reinterpret_cast<BarcodePrintProc>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "BarcodePrint")));
  auto reload = reinterpret_cast<BarcodeReadDefaultsProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(lib, "BarcodeReadDefaults")));
  ASSERT_TRUE(print && reload);

  TestSettings saved;
  LoadFactoryDefaults(saved);
  saved.symbology = "Code 39";
  saved.S1 = 10;  // 5-pixel modules on the 300-dpi page
  saved.P = 0;
  saved.H = 10;
  SaveProfile(saved);
  // The library was loaded before the save, so it has to read the profile again to print with the
  // new values.
  reload();

  HDC page = QuellorCreateImageDC(900, 300, 300, 300);
  ASSERT_NE(page, nullptr);
  // Holds the data and no other key, so symbology, module width and height must come from the
  // profile.
  const std::string request = "d=VONDEL";
  // Zeroed first, so fields not set here are null or 0; text points into request, which must
  // outlive the print call.
  PrintRequestItem item{};
  item.structVersion = 3;
  item.x = 100;
  item.y = 200;
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  EXPECT_EQ(print(page, &item), 1) << (item.errorText ? item.errorText : "");
  const std::string png = g_folders.dir() + "/saved-defaults.png";
  // The image lives in the device context, so it is saved before DeleteDC.
  ASSERT_TRUE(QuellorSavePng(page, png.c_str()));
  DeleteDC(page);
  // The reader's format name proves the saved symbology was used, and the text proves the data
  // came through.
  EXPECT_EQ(vondeltest::ZXingRead(png), "Code39|VONDEL");
  ClearProfiles();
  // Reads the cleared profile so the library does not keep Code 39 for later tests; this must
  // precede FreeLibrary, after which the pointer may no longer be valid.
  reload();
  FreeLibrary(lib);
}

}  // namespace
