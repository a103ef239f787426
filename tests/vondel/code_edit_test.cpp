// A stored named code edited in the main dialog: one field changed, everything the dialog does
// not show of the code kept where it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "vondel/code_edit.h"
#include "vondel/defaults_profile.h"
#include "vondel/request_builder.h"
#include "vondel/symbology_access.h"

namespace {

// Checks that an edit of a named code changes what the user changed and leaves the rest of the
// stored text in place. The stored text fills a TestSettings, and BuildRequestParameters turns
// those settings into one request before the change and one after it. NamedCodeState carries the
// difference between the two into the stored text. A key the settings cannot hold, such as T=XXX,
// shows up in neither request and so stays put. The order matters: load, build the first request,
// Select, change, EditFor.
constexpr uint32_t kLibraryFlags = 0xC000;

// Shows `stored` as the dialog does, changes the settings as the user would and returns the
// edited code the dialog hands the node.
std::string EditOnce(const std::string& stored, const std::function<void(TestSettings&)>& change,
                     uint32_t flags = kLibraryFlags) {
  // Parameters that stored does not name keep their factory values, so the defaults go in first;
  // loaded afterwards they would overwrite what stored gave.
  TestSettings s;
  LoadFactoryDefaults(s);
  ApplyDeviceParameters(s, stored);
  s.maxicodeDialogExists = SymbologyIsMaxicode(s.symbology.c_str());
  // The baseline request. Built after the change, it would equal the one given to EditFor and
  // there would be no difference to carry over.
  const std::string shown = BuildRequestParameters(s, flags);
  NamedCodeState state;
  // The first pair is the stored code and its request, the second the current edit and its
  // request; with no edit yet both pairs are the same.
  state.Select(stored, shown, stored, shown);
  change(s);
  return state.EditFor(BuildRequestParameters(s, flags));
}

void Symbology(TestSettings& s, const char* name) {
  // Read while s still names the old symbology, because the states are worked out from the
  // settings; at() throws if either control is missing from the map.
  const std::map<int, bool> before = SymbologyControlStates(s);
  s.symbology = name;
  ApplySymbologyChange(s, before.at(116), before.at(115));
}

struct EditCase {
  const char* what;
  std::string stored;
  std::function<void(TestSettings&)> change;
  std::string expected;
  // Under the default flags a changed option such as A comes out in the compact key Z; rows that
  // give 0 expect separate keys such as A=0.
  uint32_t flags = kLibraryFlags;
};

TEST(CodeEdit, OneFieldChangedKeepsTheRestOfTheStoredCode) {
  const auto height30 = [](TestSettings& s) { s.H = 30; };
  // Example: in C=25I,H=60,S1=3,P=0,A=1,T=X, setting A to 0 replaces both P and A with one
  // Z=0000000, while with flags 0 just A=1 becomes A=0. In C=128,H=20,T=X,H=50 the first H takes
  // the new 30 and the second is dropped.
  const EditCase cases[] = {
      {"a key the dialog does not know", "C=128,B=0,H=20,T=XXX", height30, "C=128,B=0,H=30,T=XXX"},
      {"code page 1252 bytes of such a key", "C=128,H=20,T=M\xFCller \x80,A=1", height30,
       "C=128,H=30,T=M\xFCller \x80,A=1"},
      {"a unit the height field cannot show, another field changed", "C=128,H=20mm,R=2,T=X",
       [](TestSettings& s) { s.A = 0; }, "C=128,H=20mm,A=0,R=2,T=X", 0},
      {"the same, the compact key written in place of the rotation", "C=128,H=20mm,R=2,T=X",
       [](TestSettings& s) { s.A = 0; }, "C=128,H=20mm,Z=0010002,T=X"},
      {"a NUL byte", std::string("C=128,H=20,T=A") + '\0' + "B", height30, std::string("C=128,H=30,T=A") + '\0' + "B"},
      {"the height changed keeps its unit", "C=128,H=20mm,T=X", height30, "C=128,H=30mm,T=X"},
      {"the width changed keeps its unit", "C=128,B=40 mil,H=20", [](TestSettings& s) { s.B = 50; },
       "C=128,B=50 mil,H=20"},
      {"a decimal height is one number: the new one replaces its fraction", "C=128,H=2.5cm,T=X", height30,
       "C=128,H=30cm,T=X"},
      {"a decimal width likewise, the unit after a blank kept", "C=128,B=4.75 mm,H=20",
       [](TestSettings& s) { s.B = 5; }, "C=128,B=5 mm,H=20"},
      {"a point that begins no fraction is the unit's", "C=128,H=20.cm,T=X", height30, "C=128,H=30.cm,T=X"},
      {"a short code the list does not hold", "C=XYZ,H=20", height30, "C=XYZ,H=30"},
      {"a format in small letters", "C=DM,S1=6,DME=AUTO,DMF=12x12", [](TestSettings& s) { s.S1 = 7; },
       "C=DM,S1=7,DME=AUTO,DMF=12x12"},
      {"the data stays the data", "C=128,H=20,D=A,B=5", height30, "C=128,H=30,D=A,B=5"},
      {"a width is no key of the data", "C=128,H=20,D=A,B=5",
       [](TestSettings& s) { s.enforceWidth = 1; s.B = 50; }, "C=128,B=50,H=20,D=A,B=5"},
      {"keys in other letter case are other keys", "c=39,h=50,C=128,H=20", height30, "c=39,h=50,C=128,H=30"},
      {"a prefix before the first key", "b%C=128,H=20,T=X", height30, "b%C=128,H=30,T=X"},
      {"a later item of the changed key would override it", "C=128,H=20,T=X,H=50", height30, "C=128,H=30,T=X"},
      {"empty items", "C=128,,H=20,", height30, "C=128,,H=30,"},
      {"the compact key stands for the keys it holds", "C=25I,H=60,S1=3,P=0,A=1,T=X",
       [](TestSettings& s) { s.A = 0; }, "C=25I,H=60,S1=3,Z=0000000,T=X"},
      {"without the compact key one key changes alone", "C=25I,H=60,S1=3,P=0,A=1,T=X",
       [](TestSettings& s) { s.A = 0; }, "C=25I,H=60,S1=3,P=0,A=0,T=X", 0},
      {"a stored compact key written apart", "C=25I,H=60,Z=0100000,T=X", [](TestSettings& s) { s.A = 0; },
       "C=25I,H=60,P=0,A=0,RA=20,ADS=0,ADB=0,R=0,T=X", 0},
      {"another symbology: its keys come, the old ones go", "C=128,H=60,S1=3,A=1,T=X",
       [](TestSettings& s) { Symbology(s, "PDF 417"); }, "C=PDF417,H=60,S1=3,R=0,SEC=2,FR=0,FC=0,T=X"},
      {"a new field between stored ones", "C=MC,MCPC=99999,MCCC=276,MCCS=001,T=X",
       [](TestSettings& s) { s.maxicode.city = "Berlin"; }, "C=MC,MCPC=99999,MCCC=276,MCCI=Berlin,MCCS=001,T=X"},
      {"nothing stored but the data", "d=", height30, "H=30,d="},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(EditOnce(c.stored, c.change, c.flags), c.expected) << c.what;
  }
}

TEST(CodeEdit, EditsAddUpAndChangedBackGiveTheStoredCode) {
  const std::string stored = "C=128,B=0,H=20,T=XXX";
  TestSettings s;
  LoadFactoryDefaults(s);
  ApplyDeviceParameters(s, stored);
  const std::string shown = BuildRequestParameters(s, kLibraryFlags);
  NamedCodeState state;
  state.Select(stored, shown, stored, shown);
  s.H = 30;
  s.S1 = 4;
  const std::string edit = state.EditFor(BuildRequestParameters(s, kLibraryFlags));
  // H changes where it stands; S1, which the stored code lacks, goes in after H and before the
  // unknown T.
  EXPECT_EQ(edit, "C=128,B=0,H=30,S1=4,T=XXX");

  // Selected again with its edit: a further change goes into the edit, back to the stored
  // values gives the stored code.
  TestSettings again;
  LoadFactoryDefaults(again);
  ApplyDeviceParameters(again, edit);
  // The stored pair stays the original one, so the way back to it remains open; the second pair
  // must describe the edit, with a request built from the edit's own settings.
  state.Select(stored, shown, edit, BuildRequestParameters(again, kLibraryFlags));
  again.A = 0;
  EXPECT_EQ(state.EditFor(BuildRequestParameters(again, kLibraryFlags)), "C=128,B=0,H=30,S1=4,Z=0010000,T=XXX");
  // A request equal to the stored code's gives the stored text back in full, without the H, S1 and
  // Z of the edit.
  EXPECT_EQ(state.EditFor(shown), stored);

  // An edit of what the dialog does not show survives being shown.
  state.Select(stored, shown, "C=128,B=0,H=20,T=YYY", shown);
  // Here the stored code and the edit look alike in the dialog, T=XXX against T=YYY; the edit
  // wins, or its hidden change would be lost.
  EXPECT_EQ(state.EditFor(shown), "C=128,B=0,H=20,T=YYY");
}

TEST(CodeEdit, TheDialogReadsNoParameterFromTheData) {
  // The cut falls right before the data key, so the comma ahead of it stays.
  EXPECT_EQ(KeywordPart("C=128,H=20,D=A,B=5"), "C=128,H=20,");
  EXPECT_EQ(KeywordPart("d=,H=7"), "");
  // DMF and Dx begin with D but are keys of their own; the data starts at a key that is D or d
  // alone.
  EXPECT_EQ(KeywordPart("C=128,DMF=AUTO,Dx=1"), "C=128,DMF=AUTO,Dx=1");
  TestSettings s;
  LoadFactoryDefaults(s);
  ApplyDeviceParameters(s, "C=128,D=A,B=5,H=7");
  // B=5 and H=7 belong to the data, so no width is enforced and the height stays at the factory
  // 20.
  EXPECT_EQ(s.enforceWidth, 0);
  EXPECT_EQ(s.H, 20);
}

}  // namespace
