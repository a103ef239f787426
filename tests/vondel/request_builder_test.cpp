// The request text the main dialog composes, and the way back from a named code's list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vondel/defaults_profile.h"
#include "vondel/dialog_text.h"
#include "vondel/request_builder.h"
#include "vondel/symbology_access.h"

namespace {

// Takes dialog settings to request text and back. BuildRequestParameters writes the settings as a
// comma-separated key list, ApplyDeviceParameters reads such a list into settings, and
// NamedCodeState compares built texts to decide whether a named code has been edited. Tests that
// work on settings start from a fresh Factory() copy and change what they are about, so expected
// texts hold the factory values elsewhere. The last tests cover control states, the symbology
// table, list lookups and the macros in dialog texts.
constexpr uint32_t kLibraryFlags = 0xC000;

TestSettings Factory() {
  TestSettings s;
  LoadFactoryDefaults(s);
  return s;
}

struct BuilderCase {
  const char* what;
  std::function<void(TestSettings&)> change;
  uint32_t flags;
  const char* expected;  // the whole parameter part
};

TEST(RequestBuilder, KeysInTheirOrderForEachSettingOfTheDialog) {
  // In the compact key Z the second digit is A, the third P and the last R: factory values A=0,
  // P=1, R=0 give 0010000, and Code 128 with A=1, P=0, R=2 gives 0100002. With A = 100 or ADB =
  // 10, or without the feature bits, the values go out as single keys. A relative X carries its
  // sign (X=+30mm), an absolute one does not (X=30mm).
  const BuilderCase cases[] = {
      {"factory defaults", [](TestSettings&) {}, kLibraryFlags, "C=25I,B=0,H=20,KB=3,S1=6,Z=0010000,d="},
      {"no feature bits: no compact key", [](TestSettings&) {}, 0,
       "C=25I,B=0,H=20,KB=3,S1=6,P=1,A=0,RA=20,ADS=0,ADB=0,R=0,d="},
      {"enforced width 80: no S1", [](TestSettings& s) { s.enforceWidth = 1; s.B = 80; }, kLibraryFlags,
       "C=25I,B=80,H=20,KB=3,Z=0010000,d="},
      {"enforced width 0 keeps S1", [](TestSettings& s) { s.enforceWidth = 1; s.B = 0; }, kLibraryFlags,
       "C=25I,B=0,H=20,KB=3,S1=6,Z=0010000,d="},
      {"width not enforced sends B=0", [](TestSettings& s) { s.B = 80; }, kLibraryFlags,
       "C=25I,B=0,H=20,KB=3,S1=6,Z=0010000,d="},
      {"X relative in mm", [](TestSettings& s) { s.xOn = 1; s.xValue = 30; s.xUnit = 0; }, kLibraryFlags,
       "C=25I,B=0,H=20,X=+30mm,KB=3,S1=6,Z=0010000,d="},
      {"X negative", [](TestSettings& s) { s.xOn = 1; s.xValue = -30; s.xUnit = 0; }, kLibraryFlags,
       "C=25I,B=0,H=20,X=-30mm,KB=3,S1=6,Z=0010000,d="},
      {"X absolute", [](TestSettings& s) { s.xOn = 1; s.xValue = 30; s.xUnit = 0; s.xAbsolute = 1; }, kLibraryFlags,
       "C=25I,B=0,H=20,X=30mm,KB=3,S1=6,Z=0010000,d="},
      {"Y in px and X without unit",
       [](TestSettings& s) { s.xOn = 1; s.xValue = 5; s.yOn = 1; s.yValue = 7; s.yUnit = 2; }, kLibraryFlags,
       "C=25I,B=0,H=20,X=+5,Y=+7px,KB=3,S1=6,Z=0010000,d="},
      {"I 300, no kill blanks", [](TestSettings& s) { s.I = 300; s.KB = 0; }, kLibraryFlags,
       "C=25I,B=0,H=20,I=300,S1=6,Z=0010000,d="},
      {"PDF 417: rotation and its options only", [](TestSettings& s) { s.symbology = "PDF 417"; s.FR = 4; s.FC = 3; },
       kLibraryFlags, "C=PDF417,B=0,H=20,KB=3,S1=6,R=0,SEC=2,FR=4,FC=3,d="},
      {"Code 128: compact key with P as stored, then F1",
       [](TestSettings& s) { s.symbology = "Code 128"; s.F1 = "~1"; s.P = 0; s.A = 1; s.R = 2; }, kLibraryFlags,
       "C=128,B=0,H=20,KB=3,S1=6,Z=0100002,F1=~1,d="},
      {"A = 100 falls back to the single keys",
       [](TestSettings& s) { s.A = 100; s.ratioIndex = 2; s.ADS = 1; s.ADB = 2; s.R = 3; }, kLibraryFlags,
       "C=25I,B=0,H=20,KB=3,S1=6,P=1,A=100,RA=30,ADS=1,ADB=2,R=3,d="},
      {"ADB 10 falls back too", [](TestSettings& s) { s.ADB = 10; }, kLibraryFlags,
       "C=25I,B=0,H=20,KB=3,S1=6,P=1,A=0,RA=20,ADS=0,ADB=10,R=0,d="},
      {"ZIP Postnet: no check digit, no annotation, no ratio", [](TestSettings& s) { s.symbology = "ZIP Postnet"; },
       kLibraryFlags, "C=ZIP,B=0,H=20,KB=3,S1=6,R=0,d="},
      {"Data Matrix keys", [](TestSettings& s) { s.symbology = "Data Matrix"; s.DMC = "~"; s.DMM = "2"; s.DMF = "12X12"; },
       kLibraryFlags, "C=DM,B=0,H=20,KB=3,S1=6,R=0,DME=AUTO,DMF=12X12,DMC=126,DMM=2,d="},
      {"Data Matrix without a DME item", [](TestSettings& s) { s.symbology = "Data Matrix"; s.dmeIndex = -1; },
       kLibraryFlags, "C=DM,B=0,H=20,KB=3,S1=6,R=0,DMF=AUTO,DMC=0,DMM=,d="},
      {"MaxiCode before its dialog exists", [](TestSettings& s) { s.symbology = "Maxicode"; }, kLibraryFlags,
       "C=MC,B=0,H=20,KB=3,S1=6,R=0,d="},
      {"MaxiCode fields, validation off",
       [](TestSettings& s) { s.symbology = "Maxicode"; s.maxicodeDialogExists = true; s.maxicode.addressValidation = false; },
       kLibraryFlags,
       "C=MC,B=0,H=20,KB=3,S1=6,R=0,MCPC=12345,MCCC=840,MCAD=123 Barcode Street,MCCI=MaxiCity,MCST=NM,MCAV=N,"
       "MCSI=,MCSN=4711,MCTR=123ABC67890,MCCS=002,MCJD=123,MCPN=1,MCPT=3,MCPW=1,d="},
      {"a name not in the table", [](TestSettings& s) { s.symbology = "XYZ"; }, kLibraryFlags,
       "C=unknown,B=0,H=20,KB=3,S1=6,d="},
  };
  for (const BuilderCase& c : cases) {
    TestSettings s = Factory();
    c.change(s);
    EXPECT_EQ(BuildRequestParameters(s, c.flags), c.expected) << c.what;
  }
}

TEST(RequestBuilder, ParameterViewAndItsHexadecimalForm) {
  const std::string view = "b%" + BuildRequestParameters(Factory(), kLibraryFlags);
  EXPECT_EQ(view, "b%C=25I,B=0,H=20,KB=3,S1=6,Z=0010000,d=");
  EXPECT_EQ(HexEncodeText(view).rfind("6225433D323549", 0), 0u);
  EXPECT_EQ(HexEncodeText(std::string("\xff\x01", 2)), "FF01");
}

TEST(RequestBuilder, ControlCharacterValues) {
  const struct {
    const char* text;
    // A number is taken as written, and a single other character gives its code as a signed char,
    // so the byte E9 is 233 - 256 = -23. None or nOnE, an empty text and a longer text such as x7
    // give 0.
    int value;
  } cases[] = {{"~", 126}, {"None", 0}, {"nOnE", 0}, {"", 0}, {"12", 12},
               // The profile's default "0" is the setting 0, not the character "0" (48).
               {"0", 0}, {"5", 5}, {"\xe9", -23}, {"x7", 0}};
  for (const auto& c : cases) EXPECT_EQ(DataMatrixControlValue(c.text), c.value) << c.text;
}

TEST(ApplyDeviceParameters, ListsOfNamedCodes) {
  TestSettings s = Factory();
  s.H = 33;
  ApplyDeviceParameters(s, "VS=2,H=50");
  EXPECT_EQ(s.H, 33) << "a list of another version changes nothing";

  s = Factory();
  s.symbology = "Code 39";
  s.S1 = 9;
  s.xOn = 1;
  s.KB = 1;
  s.I = 300;
  ApplyDeviceParameters(s, "H=50");
  EXPECT_EQ(s.H, 50);
  EXPECT_EQ(s.symbology, "2 of 5 Industrial");
  EXPECT_EQ(s.S1, 6);
  EXPECT_EQ(s.P, 1);
  // The reset values are not the factory ones: A becomes 1 where Factory() has 0.
  EXPECT_EQ(s.A, 1);
  EXPECT_EQ(s.SEC, 2);
  EXPECT_EQ(s.xOn, 0);
  // KB goes to 0, not to the factory 3, because the builder leaves the key out at 0 and a missing
  // key has to mean that.
  EXPECT_EQ(s.KB, 0) << "every key the builder writes is reset";
  EXPECT_EQ(s.I, 600u);

  // Ratios that match no item exactly still get an index: 10 goes to 0 with 20, 22 to 1 with 25,
  // and 45 to 2 with 30.
  const struct {
    const char* ra;
    int index;
  } ratios[] = {{"RA=25", 1}, {"RA=22", 1}, {"RA=20", 0}, {"RA=10", 0}, {"RA=30", 2}, {"RA=45", 2}};
  for (const auto& r : ratios) {
    ApplyDeviceParameters(s, r.ra);
    EXPECT_EQ(s.ratioIndex, r.index) << r.ra;
  }

  // The sign decides the mode: -12 is relative, while 7 without a sign is absolute. The blank
  // before mil does not hinder the unit, and a missing unit is stored as -1.
  ApplyDeviceParameters(s, "C=PDF417,X=-12 mil,Y=7");
  EXPECT_EQ(s.symbology, "PDF 417");
  EXPECT_EQ(s.xOn, 1);
  EXPECT_EQ(s.xValue, -12);
  EXPECT_EQ(s.xUnit, 1);
  EXPECT_EQ(s.xAbsolute, 0);
  EXPECT_EQ(s.yOn, 1);
  EXPECT_EQ(s.yUnit, -1);
  EXPECT_EQ(s.yAbsolute, 1);
  ApplyDeviceParameters(s, "C=NOPE,X=0");
  EXPECT_EQ(s.symbology, "??");
  EXPECT_EQ(s.xOn, 0) << "no unit and value 0";
}

TEST(ApplyDeviceParameters, TheBuildersOwnTextComesBackUnchanged) {
  TestSettings edited = Factory();
  edited.symbology = "Data Matrix";
  edited.H = 40;
  edited.I = 300;
  edited.DMC = "~";
  edited.DMM = "3";
  edited.dmeIndex = 3;
  edited.xOn = 1;
  edited.xValue = 12;
  edited.xUnit = 2;
  TestSettings code128 = Factory();
  code128.symbology = "Code 128";
  code128.A = 1;
  code128.P = 0;
  code128.ratioIndex = 2;
  code128.R = 1;
  code128.F1 = "#";
  code128.KB = 0;
  TestSettings maxi = Factory();
  maxi.symbology = "Maxicode";
  maxi.maxicodeDialogExists = true;
  maxi.maxicode.city = "Elsewhere";
  maxi.maxicode.addressValidation = false;
  for (const TestSettings& original : {edited, code128, maxi}) {
    const std::string text = BuildRequestParameters(original, kLibraryFlags);
    TestSettings shown = Factory();
    // Without this flag the builder writes no MC keys, and the Maxicode text could not be built
    // again.
    shown.maxicodeDialogExists = true;
    ApplyDeviceParameters(shown, text);
    EXPECT_EQ(BuildRequestParameters(shown, kLibraryFlags), text);
  }
}

TEST(NamedCodeState, EditsFollowTheParametersAndDropWhenChangedBack) {
  const std::string stored = "H=50,C=39";  // in another form than the builder's
  TestSettings s = Factory();
  ApplyDeviceParameters(s, stored);
  const std::string shownStored = BuildRequestParameters(s, kLibraryFlags);

  NamedCodeState state;
  // Takes the stored list and its built text, then the edited list and its built text; without an
  // edit the stored pair is passed twice.
  state.Select(stored, shownStored, stored, shownStored);
  EXPECT_EQ(state.EditFor(shownStored), stored) << "showing a code is no edit";
  s.H = 51;
  const std::string changed = BuildRequestParameters(s, kLibraryFlags);
  EXPECT_EQ(state.EditFor(changed), "H=51,C=39") << "the stored form keeps its order";
  EXPECT_EQ(state.EditFor(shownStored), stored) << "changed back: the edit is dropped";

  // Selected again with its edit: unchanged keeps the edit, the stored values drop it.
  state.Select(stored, shownStored, "H=51,C=39", changed);
  EXPECT_EQ(state.EditFor(changed), "H=51,C=39");
  EXPECT_EQ(state.EditFor(shownStored), stored);
}

TEST(SymbologyControls, EnabledSetsAndCheckDigitRules) {
  TestSettings s = Factory();
  s.symbology = "PDF 417";
  auto states = SymbologyControlStates(s);
  EXPECT_FALSE(states[116]);
  EXPECT_FALSE(states[115]);
  EXPECT_FALSE(states[104]);
  EXPECT_TRUE(states[148]);
  EXPECT_TRUE(states[149] && states[155] && states[156]);
  EXPECT_FALSE(states[157]);
  EXPECT_FALSE(states[172]);
  // Asked with count, because operator[] would insert a missing id as false and hide the
  // difference from a disabled control.
  EXPECT_EQ(states.count(153), 0u) << "ADB is not switched";
  s.symbology = "Data Matrix";
  s.xOn = 1;
  states = SymbologyControlStates(s);
  EXPECT_TRUE(states[157] && states[158] && states[161] && states[160]);
  EXPECT_TRUE(states[172] && states[174] && states[176]);
  EXPECT_FALSE(states[173]);

  // Forced check digit sets P to 1, none sets it to 0; coming back restores what the user had.
  s = Factory();
  // These differ from the factory P=1 and A=0, so a restored value can be told from one left
  // untouched.
  s.rememberedP = 0;
  s.rememberedA = 1;
  s.symbology = "Code 128";
  // The two flags tell whether the boxes for P and A were enabled before the change. Code 128
  // forces P, so the change after it passes false for P and true for A.
  ApplySymbologyChange(s, true, true);
  EXPECT_EQ(s.P, 1);
  s.symbology = "ZIP Postnet";
  ApplySymbologyChange(s, false, true);
  EXPECT_EQ(s.P, 0);
  EXPECT_EQ(s.A, 0);
  s.symbology = "Code 39";
  ApplySymbologyChange(s, false, false);
  EXPECT_EQ(s.P, 0);
  EXPECT_EQ(s.A, 1);
  s.P = 1;
  ApplySymbologyChange(s, true, true);
  EXPECT_EQ(s.P, 1) << "an enabled box keeps its value";
}

TEST(SymbologyAccess, CodesColumnsAndListLookups) {
  EXPECT_STREQ(SymbologyCodeFromName("QRCode"), "QR");
  EXPECT_STREQ(SymbologyCodeFromName("qrcode"), "unknown");
  // False for both means no check digit at all, a third state beside selectable and forced.
  EXPECT_FALSE(SymbologyCheckDigitSelectable("ZIP Postnet"));
  EXPECT_FALSE(SymbologyCheckDigitForced("ZIP Postnet"));
  EXPECT_TRUE(SymbologyCheckDigitForced("Code 128"));
  EXPECT_TRUE(SymbologyIsMaxicode("Maxicode"));
  EXPECT_FALSE(SymbologyHasRotation("nothing"));

  // The key has to match whole: HH is skipped and the later H gives 7, and below XH=5 does not
  // count as H.
  EXPECT_EQ(GetListValueInt("H", 3, "HH=5,H=7", ','), 7);
  EXPECT_EQ(GetListValueInt("H", 3, "XH=5", ','), 3);
  // A key that is present with an empty value gives 0; the default is for an absent key, or an
  // empty or null list.
  EXPECT_EQ(GetListValueInt("H", 3, "H=", ','), 0);
  EXPECT_EQ(GetListValueInt("H", 3, "", ','), 3);
  EXPECT_EQ(GetListValueInt("H", 3, nullptr, ','), 3);
  char buffer[30];
  EXPECT_EQ(GetListValueText("C", "dflt", buffer, sizeof buffer, "C=PDF417,B=60", ','), 1);
  EXPECT_STREQ(buffer, "PDF417");
  EXPECT_EQ(GetListValueText("C", "dflt", buffer, sizeof buffer, "B=60", ','), 0);
  EXPECT_STREQ(buffer, "dflt");
  char small[4];
  // Four bytes hold three characters and the terminator; a cut value still counts as found.
  EXPECT_EQ(GetListValueText("C", "", small, sizeof small, "B=1,C=PDF417", ','), 1);
  EXPECT_STREQ(small, "PDF");
}

TEST(DialogText, MacrosInControlTexts) {
  // A macro name is matched without asking for a word end, so ::VERSIONX becomes 4.1.3X. Unknown
  // names stay as they are and do not stop later replacements.
  const struct {
    const char* in;
    const char* out;
    bool replaced;
  } cases[] = {{"Version ::VERSION", "Version 4.1.3", true},
               {"::NOSUCH", "::NOSUCH", false},
               {"::VERSIONX", "4.1.3X", true},
               {"::VERSION / ::VERSION", "4.1.3 / 4.1.3", true},
               {"a ::NOSUCH b ::VERSION", "a ::NOSUCH b 4.1.3", true},
               {"::", "::", false}};
  for (const auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(ExpandDialogText(text), c.replaced) << c.in;
    EXPECT_EQ(text, c.out);
  }
  // A text near the limit takes no replacement that would grow it beyond.
  std::string full = std::string(kDialogTextMax - 11, 'x') + "::COPYRIGHT";
  std::string kept = full;
  EXPECT_FALSE(ExpandDialogText(kept));
  EXPECT_EQ(kept, full);
}

}  // namespace
