// Import of a device type into the tree and "Export to SAP", end to end against the SAP system
// stand-in: what the tree holds after an import, the program text an export sends, what SAP
// holds afterwards, and every way both fail.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/translate.h"
#include "rfc_test_support.h"
#include "vondel/configurator/rfc_client.h"
#include "vondel/configurator/sap_export.h"
#include "vondel/configurator/sap_import.h"
#include "vondel/configurator/sap_table.h"
#include "vondel/configurator/tree_model.h"

namespace {

using rfctest::ScriptedBoxes;

const char* Text(int module, int id) { return TheTranslator().GetText(module, id, false); }

class SapTransferTest : public rfctest::SapSystemTest {
 protected:
  void SetUp() override {
    ForgetTables();
    SapSystemTest::SetUp();
    ChooseDeviceType = [this](const std::vector<std::string>& names, std::string& selected) {
      offered_ = names;
      if (choices_.empty()) return false;
      selected = choices_.front();
      choices_.erase(choices_.begin());
      return true;
    };
  }
  void TearDown() override {
    ForgetTables();
    ChooseDeviceType = nullptr;
    SapSystemTest::TearDown();
  }
  // The program keeps the tables for its run; each test starts from its own system.
  static void ForgetTables() {
    SapBarcodeDefinitionTable.Clear();
    SapDeviceBarcodeTable.Clear();
    SapPrintControlTable.Clear();
  }

  // The start-up tree of mode 0 with the device type chosen.
  std::unique_ptr<CTreeList> ImportAtStartUp(const std::string& deviceType) {
    choices_ = {deviceType};
    return CreateTreeFromSap(record_, nullptr, "C=128,d=");
  }

  static CNamedCodeTreeElement* Code(CConfigTreeElement* config, const std::string& name) {
    for (CNamedCodeTreeElement* code : config->NamedCodes())
      if (code->GetName() == name) return code;
    return nullptr;
  }
  static std::vector<std::string> CodeNames(const CConfigTreeElement* config) {
    std::vector<std::string> names;
    for (const CNamedCodeTreeElement* code : config->NamedCodes()) names.push_back(code->GetName());
    return names;
  }
  // An export the user confirms; the last box is its outcome.
  bool ExportConfirmed(CTreeList& model, const std::string& outcome) {
    ScriptedBoxes boxes;
    boxes.Expect(Text(201, 190), IDYES);
    boxes.Expect(outcome);
    const bool result = ExportTreeToSap(model, record_);
    EXPECT_TRUE(boxes.AllAnswered());
    return result;
  }
  // An export program reached the system (the remote-execution check is a program of its own).
  bool ProgramSent() const { return Journal().find("| REPORT ZQBCEXP.") != std::string::npos; }

  std::vector<std::string> choices_;
  std::vector<std::string> offered_;
};

TEST_F(SapTransferTest, StartUpImportBuildsTheTreeFromTheDeviceType) {
  auto model = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(model);
  EXPECT_EQ(offered_, (std::vector<std::string>{"SWIN", "ZQDEMO", "SAPWIN", "ZQSHELF"}));
  CConfigTreeElement* imported = model->Configs().front();
  EXPECT_EQ(imported->GetName(), "ZQDEMO");
  EXPECT_TRUE(imported->ExistsInSap());
  EXPECT_TRUE(imported->ExportFlag());
  EXPECT_FALSE(imported->IsModified());
  // Definitions in SAP order, with their fields; "4,8" is 4.8, packed counts are numbers.
  ASSERT_EQ(model->Definitions().size(), 4u);
  const CNamedCodeDefinitionTreeElement* c128 = model->Definitions()[0];
  EXPECT_EQ(c128->GetName(), "C128");
  EXPECT_TRUE(c128->IsSystem());
  const DefinitionFields f = c128->Fields();
  EXPECT_EQ(f.description, "Code 128 for shipping labels");
  EXPECT_FLOAT_EQ(f.width, 4.8f);
  EXPECT_FLOAT_EQ(f.height, 1.5f);
  EXPECT_EQ(f.minChars, 1);
  EXPECT_EQ(f.maxChars, 40);
  EXPECT_TRUE(f.checkDigit);
  EXPECT_FALSE(f.verticalAlign);
  EXPECT_EQ(f.barcodeType, "CODE128");
  EXPECT_TRUE(model->Definitions()[3]->Fields().verticalAlign);
  EXPECT_EQ(model->Definitions()[2]->text, "link");

  // Definitions with a print control first, then print controls no definition names; the
  // second print control of a definition is no code.
  EXPECT_EQ(CodeNames(imported), (std::vector<std::string>{"C128", "EAN13", "QRCODE", "SBP09"}));
  const CNamedCodeTreeElement* code = Code(imported, "C128");
  EXPECT_EQ(code->GetCode(), "C=128,B=0,H=20,KB=3,S1=6,d=");
  EXPECT_EQ(code->FirstPrintControl(), "SBP01");
  EXPECT_EQ(code->SecondPrintControl(), "SBS01");
  EXPECT_TRUE(code->ExistsInSap());
  EXPECT_EQ(Code(imported, "EAN13")->GetCode(), "C=E13,B=0,H=25,S1=4,d=");  // hex-flagged
  EXPECT_EQ(Code(imported, "QRCODE")->GetCode(), "C=QR,B=0,H=40,S1=4,d=");  // type 1, "\e" removed
  EXPECT_EQ(Code(imported, "SBP09")->FirstPrintControl(), "SBP09");
  EXPECT_EQ(Code(imported, "SBP09")->SecondPrintControl(), "");
  // The other start-up configurations follow.
  EXPECT_EQ(model->Configs().size(), 3u);
  // The device type keeps its name: an export under another would write into that device type.
  EXPECT_FALSE(imported->CanRename());
  EXPECT_TRUE(model->Configs()[1]->CanRename());
}

TEST_F(SapTransferTest, PrintControlRowsAndTheirCodes) {
  AddToSystem(
      "row\tTSP0A\tZT\ttest\n"
      "row\tZBCPCTRL\tZT\tP1\t1\t\tb%C=39,d=\n"       // type 1 without "\e": none
      "row\tZBCPCTRL\tZT\tP2\t5\t\tb%C=39,H=9,d=\n"   // "b%": the parameter list
      "row\tZBCPCTRL\tZT\tP3\t5\t\tbC=128,d=\n"       // "b" alone: from the second character
      "row\tZBCPCTRL\tZT\tP4\t5\t\tC=128,d=\n"        // no "b": none
      "row\tZBCPCTRL\tZT\tP5\t2\t\tb%C=128,d=\n"      // other type: none
      "row\tZBCPCTRL\tZT\tP6\t5\tX\t62433D33392C643D3\n"  // hex; the odd last digit dropped
      "row\tZBCPCTRL\tZT\tP7\t1\tX\t5C65622543\n");       // hex decoded before the "\e" check
  auto model = ImportAtStartUp("ZT");
  EXPECT_FALSE(model);  // no definition led to a print control: the import failed
  CTreeList list;
  CConfigTreeElement* config = list.Make<CConfigTreeElement>("Config");
  list.AddConfig(config);
  choices_ = {"ZT"};
  EXPECT_FALSE(config->ImportFromSap(nullptr, nullptr, record_, &list));
  EXPECT_EQ(CodeNames(config), (std::vector<std::string>{"P2", "P3", "P7"}));
  EXPECT_EQ(Code(config, "P2")->GetCode(), "C=39,H=9,d=");
  EXPECT_EQ(Code(config, "P3")->GetCode(), "C=128,d=");
  EXPECT_EQ(Code(config, "P7")->GetCode(), "C");
  // The failure says why, and names every row that gave no code.
  const std::string reason = record_.GetLastErrorText();
  for (const char* part : {"No barcode definition of the device type ZT leads to a print control in SAP.",
                           "Print control P1: of type 1, but its value does not begin with \\e.",
                           "Print control P4: its value does not begin with b", "Print control P5: its type is \"2\"",
                           "Print control P6: the hex value has an odd number of digits."})
    EXPECT_NE(reason.find(part), std::string::npos) << part << "\n" << reason;
}

TEST(HexDecoding, PairsAndCharacterValues) {
  EXPECT_EQ(HexToBytes("414243"), "ABC");
  EXPECT_EQ(HexToBytes("4142F"), "AB");
  EXPECT_EQ(HexToBytes("41004142"), std::string("A\0AB", 4));  // a zero byte is data
  EXPECT_EQ(HexToBytes("6a6A"), "jj");
  EXPECT_EQ(HexCharValue('7'), 7);
  EXPECT_EQ(HexCharValue('f'), 15);
  EXPECT_EQ(HexCharValue('G'), 16);  // letters after F go on counting
  EXPECT_EQ(HexCharValue('z'), 35);
  EXPECT_EQ(HexCharValue('-'), 0);
}

TEST_F(SapTransferTest, ImportFailures) {
  // Logon refused.
  RfcConnectionRecord wrong = Logon();
  wrong.SetPassword("nope1234");
  choices_ = {"ZQDEMO"};
  EXPECT_FALSE(CreateTreeFromSap(wrong, nullptr, ""));
  EXPECT_NE(wrong.GetLastErrorText().find("Name or password"), std::string::npos);
  // The user cancels the selection; OK without a selection asks again.
  choices_.clear();
  EXPECT_FALSE(CreateTreeFromSap(record_, nullptr, ""));  // cancelled
  {
    ScriptedBoxes boxes;
    boxes.Expect(Text(202, 30));
    choices_ = {"", "ZQDEMO"};
    ForgetTables();
    EXPECT_TRUE(CreateTreeFromSap(record_, nullptr, ""));
  }
  // A device type whose definitions have no print control: the others still arrive, but the
  // import reports failure.
  CTreeList list;
  CConfigTreeElement* config = list.Make<CConfigTreeElement>("Config");
  list.AddConfig(config);
  std::string text = rfctest::ReadFile(data_);
  text.erase(text.find("row\tZBCPCTRL\tZQSHELF\tSBP02"), std::string("row\tZBCPCTRL\tZQSHELF\tSBP02\t5\t\tb%C=E13,B=0,H=20,S1=4,d=\n").size());
  std::ofstream(data_, std::ios::trunc) << text;
  choices_ = {"ZQSHELF"};
  ForgetTables();
  config->SetExportFlag(true);  // as the predefined configuration takes part in the export
  EXPECT_FALSE(config->ImportFromSap(nullptr, nullptr, record_, &list));
  EXPECT_EQ(CodeNames(config), std::vector<std::string>{"SBS01"});  // no definition reached it
  // Under the device type's name it holds what it held before: it leaves the export, and the
  // failure's reason says so.
  EXPECT_FALSE(config->ExportFlag());
  EXPECT_NE(record_.GetLastErrorText().find("\"ZQSHELF\" no longer takes part in \"Export to SAP\""), std::string::npos)
      << record_.GetLastErrorText();
}

TEST_F(SapTransferTest, MissingTableOrFieldFailsTheImport) {
  std::string text = rfctest::ReadFile(data_);
  const size_t at = text.find("\ntable\tZBCDEVBC");
  text.erase(at, text.find("\ntable\tZBCPCTRL") - at);
  std::ofstream(data_, std::ios::trunc) << text;
  choices_ = {"ZQDEMO"};
  EXPECT_FALSE(CreateTreeFromSap(record_, nullptr, ""));
  // Unknown when first asked for, or gone after its structure was read earlier in the run.
  const bool unknown = record_.GetLastErrorText() == "The SAP system has no table ZBCDEVBC.";
  const bool gone = Journal().find("table ZBCDEVBC mask 'ZQDEMO  *'\n  exception TABLE_NOT_AVAILABLE") != std::string::npos;
  EXPECT_TRUE(unknown || gone) << record_.GetLastErrorText() << "\n" << Journal();
}

TEST_F(SapTransferTest, RefusedRenameKeepsTheConfigurationOutOfTheExport) {
  CTreeList list;
  CConfigTreeElement* other = list.Make<CConfigTreeElement>("ZQDEMO");
  CConfigTreeElement* config = list.Make<CConfigTreeElement>("Config");
  list.AddConfig(other);
  list.AddConfig(config);
  config->SetExportFlag(true);
  choices_ = {"ZQDEMO"};
  {
    // The user learns that the configuration left the export, and why.
    ScriptedBoxes boxes;
    boxes.Expect("another configuration is already named ZQDEMO");
    EXPECT_TRUE(config->ImportFromSap(nullptr, nullptr, record_, &list));
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_NE(boxes.Seen().at(0).text.find("\"Config\" no longer takes part in \"Export to SAP\""), std::string::npos);
  }
  EXPECT_EQ(config->GetName(), "Config");
  EXPECT_FALSE(config->ExportFlag());
  EXPECT_FALSE(config->ExistsInSap());
  // Imported again into the configuration that already carries the device type's name.
  choices_ = {"ZQDEMO"};
  EXPECT_TRUE(other->ImportFromSap(nullptr, nullptr, record_, &list));
  EXPECT_TRUE(other->ExistsInSap());
  EXPECT_TRUE(other->ExportFlag());
}

std::vector<std::string> PrintControlRows(const std::string& data, const std::string& table = "ZBCPCTRL");

// Import, change a code, add one, export, import again: SAP and the tree hold the changes, the
// program is the one of the fixture, and an export of the unchanged tree leaves SAP as it is.

TEST_F(SapTransferTest, ImportEditExportReimport) {
  auto model = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(model);
  CConfigTreeElement* config = model->Configs().front();
  Code(config, "C128")->SetEditedCode("C=128,B=0,H=30,KB=3,S1=6,d=");
  CNamedCodeTreeElement* added = model->Make<CNamedCodeTreeElement>("NEWCODE");
  added->SetCode("C=39,B=0,H=15,S1=4,P=0,A='X',d=");  // an apostrophe goes doubled
  config->AddChild(added);
  ASSERT_TRUE(ExportConfirmed(*model, "1 device type exported"));
  const std::vector<std::string> program = JournaledProgramLines();
  EXPECT_EQ(program, rfctest::Lines(rfctest::ReadFile(QUELLOR_TESTS_DIR "/rfc/fixtures/export_program.txt")));
  // Only what the user changed: SAP's other rows stay as they are (the type-1 and the hex one).
  EXPECT_NE(Journal().find("output: Export finished: 2 print controls saved"), std::string::npos);

  const std::string saved = rfctest::ReadFile(data_);
  auto again = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(again);
  CConfigTreeElement* reimported = again->Configs().front();
  EXPECT_EQ(CodeNames(reimported), (std::vector<std::string>{"C128", "EAN13", "QRCODE", "SBP09", "NEWCODE"}));
  EXPECT_EQ(Code(reimported, "C128")->GetCode(), "C=128,B=0,H=30,KB=3,S1=6,d=");
  EXPECT_EQ(Code(reimported, "NEWCODE")->GetCode(), "C=39,B=0,H=15,S1=4,P=0,A='X',d=");
  EXPECT_EQ(Code(reimported, "QRCODE")->GetCode(), "C=QR,B=0,H=40,S1=4,d=");

  // Unchanged configurations: an export sends every code as SAP holds it, type and hex flag
  // included, and SAP stays as it was.
  std::ofstream(journal_, std::ios::trunc).close();
  ASSERT_TRUE(ExportConfirmed(*again, "1 device type exported"));
  const std::vector<std::string> forced = JournaledProgramLines();
  for (const char* line : {"PERFORM PC USING 'ZQDEMO' 'SBP03' '1' ' '", "  '\\eb%C=QR,B=0,H=40,S1=4,d='",
                           "PERFORM PC USING 'ZQDEMO' 'SBP02' '5' 'X'", "PERFORM PC USING 'ZQDEMO' 'SBP09' '5' ' '"})
    EXPECT_EQ(std::count(forced.begin(), forced.end(), line), 1) << line;
  EXPECT_EQ(PrintControlRows(rfctest::ReadFile(data_)), PrintControlRows(saved));  // a blank flag is padding
}

TEST_F(SapTransferTest, NewDeviceTypeIsCreatedOnceAndReimported) {
  auto model = CreateDefaultTree("C=128,d=");
  CConfigTreeElement* config = model->Configs().front();  // the editable default configuration
  ASSERT_TRUE(config->ExportFlag());
  ASSERT_FALSE(config->ExistsInSap());
  for (const std::string name : {"ztest", "TEST"}) {
    ASSERT_TRUE(config->Rename(name));
    ScriptedBoxes boxes;
    boxes.Expect(Text(201, 190), IDYES);
    boxes.Expect(name);
    EXPECT_FALSE(ExportTreeToSap(*model, record_));
    EXPECT_FALSE(ProgramSent());
  }
  ASSERT_TRUE(config->Rename("ZTEST"));
  ASSERT_TRUE(ExportConfirmed(*model, "exported"));
  const std::vector<std::string> program = JournaledProgramLines();
  const auto create = std::find(program.begin(), program.end(), "PERFORM DT_BEGIN.");
  ASSERT_NE(create, program.end());
  EXPECT_EQ(*(create + 26), "PERFORM DT_TEXT USING 'Barcode device type created by Quellor'.");
  EXPECT_EQ(*(create + 27), "PERFORM DT_CREATE USING 'ZTEST'.");
  EXPECT_EQ(*(create + 28), "PERFORM DT_END.");
  EXPECT_EQ(config->Description(), "Barcode device type created by Quellor");
  EXPECT_TRUE(config->ExistsInSap());

  // The next export does not create it again.
  std::ofstream(journal_, std::ios::trunc).close();
  ASSERT_TRUE(ExportConfirmed(*model, "exported"));
  const std::vector<std::string> second = JournaledProgramLines();
  EXPECT_EQ(std::find(second.begin(), second.end(), "PERFORM DT_BEGIN."), second.end());

  // Its codes named like SAP's definitions are linked to them, so it imports again with every
  // code under its name.
  auto imported = ImportAtStartUp("ZTEST");
  ASSERT_TRUE(imported);
  std::vector<std::string> names = CodeNames(imported->Configs().front()), left = CodeNames(config);
  std::sort(names.begin(), names.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names, left);
}

// Every way an export stops or fails; nothing is sent unless the row says so.
TEST_F(SapTransferTest, ExportFailures) {
  struct Case {
    const char* what;
    const char* faults;
    std::vector<std::pair<std::string, int>> boxes;
    bool sent;
    void (*prepare)(CTreeList&, RfcConnectionRecord&);
  };
  const std::string summary = Text(201, 190);
  const std::string failed = Text(201, 18);
  const std::string refusedC128 = "\"C128\" of the configuration \"ZQDEMO\" cannot be exported:\n";
  const std::vector<Case> cases = {
      {"logon refused", "", {{Text(201, 5), IDOK}}, false,
       [](CTreeList&, RfcConnectionRecord& r) { r.SetPassword("wrong123"); }},
      {"device list fails in the library", "Z_BC_READ_TABLE_TEXT=handler",
       {{Text(1, 63), IDOK}, {"Connection to partner broken", IDOK}}, false, nullptr},
      {"no remote runs", "RFC_ABAP_INSTALL_AND_RUN=message", {{Text(1, 80), IDOK}}, false, nullptr},
      {"the user says no", "", {{summary, IDNO}}, false, nullptr},
      {"invalid code name", "", {{"\"TOOLONGNAME\" of the configuration \"ZQDEMO\"", IDOK}}, false,
       [](CTreeList& m, RfcConnectionRecord&) {
         CNamedCodeTreeElement* c = m.Make<CNamedCodeTreeElement>("TOOLONGNAME");
         c->SetEditedCode("C=39,d=");
         m.Configs().front()->AddChild(c);
       }},
      {"print-control name with a line break", "", {{summary, IDYES}, {refusedC128 + Text(1, 95), IDOK}}, false,
       [](CTreeList& m, RfcConnectionRecord&) {
         CNamedCodeTreeElement* c = m.Configs().front()->NamedCodes().front();
         c->SetPrintControls("SBP01\nX", "");
         c->SetEditedCode("C=128,d=");
       }},
      {"print-control name too long for a line", "", {{summary, IDYES}, {refusedC128 + Text(1, 91), IDOK}}, false,
       [](CTreeList& m, RfcConnectionRecord&) {
         CNamedCodeTreeElement* c = m.Configs().front()->NamedCodes().front();
         c->SetPrintControls(std::string(40, 'P'), "");
         c->SetEditedCode("C=128,d=");
       }},
      {"value longer than SAP's field", "",
       {{summary, IDYES}, {refusedC128 + "Its print control SBP01 would hold 80 characters (the value with \"b%\" in "
                                         "front), but SAP's print-control field holds at most 79.", IDOK}},
       false,
       [](CTreeList& m, RfcConnectionRecord&) {
         m.Configs().front()->NamedCodes().front()->SetEditedCode("C=128," + std::string(70, 'H') + "d=");
       }},
      {"value hex-encoded longer than SAP's field", "",
       {{summary, IDYES}, {refusedC128 + "Its print control SBP01 would hold 80 characters (the value with \"b%\" in "
                                         "front, hex-encoded, as it holds a control byte or ends in a blank), but SAP's "
                                         "print-control field holds at most 79.", IDOK}},
       false,
       [](CTreeList& m, RfcConnectionRecord&) {
         m.Configs().front()->NamedCodes().front()->SetEditedCode("C=128,d=\t" + std::string(29, 'x'));
       }},
      {"tables of the device type missing", "", {{summary, IDYES}, {"device type ZQDEMO could not be read", IDOK}},
       false,
       [](CTreeList&, RfcConnectionRecord&) {
         SapPrintControlTable.Clear();
         const std::string path = getenv("QUELLOR_SAPSIM_DATA");
         std::string text = rfctest::ReadFile(path);
         text.erase(text.find("\ntable\tZBCPCTRL"));
         std::ofstream(path, std::ios::trunc) << text << "\n";
       }},
      {"device type gone from SAP", "", {{summary, IDYES}, {"Device type ZQDEMO was not saved.", IDOK}}, true,
       [](CTreeList&, RfcConnectionRecord&) {
         const std::string path = getenv("QUELLOR_SAPSIM_DATA");
         std::string text = rfctest::ReadFile(path);
         text.erase(text.find("row\tTSP0A\tZQDEMO"), std::string("row\tTSP0A\tZQDEMO\tQuellor demo label printer\n").size());
         std::ofstream(path, std::ios::trunc) << text;
       }},
      {"print control refused", "program=pc-fail", {{summary, IDYES}, {"Print control of ZQDEMO SBP01 not set.", IDOK}},
       true, nullptr},
      {"output too short", "RFC_ABAP_INSTALL_AND_RUN=short-output", {{summary, IDYES}, {failed, IDOK}}, true, nullptr},
      {"no output", "RFC_ABAP_INSTALL_AND_RUN=no-output", {{summary, IDYES}, {failed, IDOK}}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = ImportAtStartUp("ZQDEMO");
    ASSERT_TRUE(model);
    const std::string before = rfctest::ReadFile(data_);
    std::ofstream(journal_, std::ios::trunc).close();
    RfcConnectionRecord record = Logon();
    if (c.prepare) c.prepare(*model, record);
    Faults(c.faults);
    {
      ScriptedBoxes boxes;
      for (const auto& [text, answer] : c.boxes) boxes.Expect(text, answer);
      ExportTreeToSap(*model, record);
      EXPECT_TRUE(boxes.AllAnswered());
    }
    Faults("");
    EXPECT_EQ(ProgramSent(), c.sent);
    std::ofstream(data_, std::ios::trunc) << before;  // a failed run changed nothing; start over
  }
}

// Values as long as SAP's field holds (79 characters with the leading "b%"), apostrophes
// anywhere, go on over continuation lines and come back byte for byte.
TEST_F(SapTransferTest, LongValuesGoOnOverContinuationLines) {
  struct Case {
    const char* name;
    std::string code;
    size_t valueLines;  // program lines after the print-control line
  };
  const std::vector<Case> cases = {
      {"FITS", std::string(63, 'x') + "'", 1},  // 65 characters quoted: the most that fit one line
      {"PLAIN", "C=128,B=0,H=20,S1=6,d=" + std::string(55, 'x'), 3},
      // An apostrophe that would be doubled across the end of the first piece moves on whole.
      {"BORDER", std::string(65, 'x') + "'" + std::string(11, 'y'), 3},
      {"QUOTES", "A=" + std::string(75, '\''), 4},
  };
  auto model = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(model);
  CConfigTreeElement* config = model->Configs().front();
  for (const Case& c : cases) {
    ASSERT_LE(c.code.size(), 77u) << c.name;
    CNamedCodeTreeElement* code = model->Make<CNamedCodeTreeElement>(c.name);
    code->SetEditedCode(c.code);
    config->AddChild(code);
  }
  ASSERT_TRUE(ExportConfirmed(*model, "1 device type exported"));

  const std::vector<std::string> program = JournaledProgramLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = std::string("PERFORM PC USING 'ZQDEMO' '") + c.name + "' '5' ' '";
    const auto at = std::find(program.begin(), program.end(), head);
    ASSERT_NE(at, program.end());
    auto end = at + 1;
    while (end != program.end() && end->back() != '.') ++end;
    ASSERT_NE(end, program.end());
    EXPECT_EQ(static_cast<size_t>(end - at), c.valueLines);
    for (auto line = at; line <= end; ++line) EXPECT_LE(line->size(), 72u) << *line;
  }
  auto again = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(again);
  for (const Case& c : cases) {
    const CNamedCodeTreeElement* code = Code(again->Configs().front(), c.name);
    ASSERT_NE(code, nullptr) << c.name;
    EXPECT_EQ(code->GetCode(), c.code) << c.name;
  }
}

// A control byte never enters the program text: the value goes hex-encoded with the hex flag,
// as SAP keeps such values, and comes back byte for byte.
TEST_F(SapTransferTest, ValueWithAControlByteGoesHexEncoded) {
  const std::vector<std::pair<std::string, std::string>> values = {
      {"GS", "C=128,S1=4,GS=\x1d,d="},
      {"BREAK", "C=39,d=\nPERFORM DT_END."},  // would end the statement in plain text
      {"LONG", "C=128,A=\x01," + std::string(24, 'x')},  // 39 bytes with "b%": two hex lines
  };
  auto model = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(model);
  for (const auto& [name, value] : values) {
    CNamedCodeTreeElement* code = model->Make<CNamedCodeTreeElement>(name);
    code->SetEditedCode(value);
    model->Configs().front()->AddChild(code);
  }
  ASSERT_TRUE(ExportConfirmed(*model, "1 device type exported"));
  const std::vector<std::string> program = JournaledProgramLines();
  for (const std::string& line : program)
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }))
        << line;
  EXPECT_NE(std::find(program.begin(), program.end(), "PERFORM PC USING 'ZQDEMO' 'GS' '5' 'X'"), program.end());
  const std::string row = "row\tZBCPCTRL\tZQDEMO\tGS\t5\tX\t6225433D3132382C53313D342C47533D1D2C643D\n";
  EXPECT_NE(rfctest::ReadFile(data_).find(row), std::string::npos) << "SAP keeps it hex-encoded with the hex flag";

  auto again = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(again);
  for (const auto& [name, value] : values) {
    const CNamedCodeTreeElement* code = Code(again->Configs().front(), name);
    ASSERT_NE(code, nullptr) << name;
    EXPECT_EQ(code->GetCode(), value) << name;
  }
}

// A device type with a value as long as SAP's field holds and apostrophes in it, and one with a
// control byte that SAP keeps hex-encoded: delete a code, edit one, export, import again, and
// the tree is the one exported.
TEST_F(SapTransferTest, ExportedTreeComesBackExactly) {
  std::string longValue = "b%C=39,B=0,H=15,S1=4,A='O''NEIL',T='";
  longValue.resize(77, 'x');
  longValue += "',";
  ASSERT_EQ(longValue.size(), 79u);
  AddToSystem(
      "row\tZBCPCTRL\tZQDEMO\tSBP10\t5\t\t" + longValue + "\n"
      "row\tZBCPCTRL\tZQDEMO\tSBP11\t5\tX\t6225433D3132382C47533D1D2C643D\n");  // "b%C=128,GS=<GS>,d="
  auto model = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(model);
  CConfigTreeElement* config = model->Configs().front();
  ASSERT_EQ(CodeNames(config), (std::vector<std::string>{"C128", "EAN13", "QRCODE", "SBP09", "SBP10", "SBP11"}));
  ASSERT_EQ(Code(config, "SBP10")->GetCode(), longValue.substr(2));
  ASSERT_EQ(Code(config, "SBP11")->GetCode(), "C=128,GS=\x1d,d=");

  Code(config, "SBP09")->OnDelete(nullptr, nullptr);
  EXPECT_TRUE(config->IsModified()) << "a deleted code that SAP holds is a change";
  std::string edited = "C=128,B=0,H=30,T='" + std::string(20, '\'') + "',";
  edited.resize(77, 'y');
  Code(config, "C128")->SetEditedCode(edited);
  {
    ScriptedBoxes boxes;
    boxes.Expect(Text(201, 190), IDYES);
    boxes.Expect("1 device type exported");
    ASSERT_TRUE(ExportTreeToSap(*model, record_));
    ASSERT_FALSE(boxes.Seen().empty());
    const std::string summary = boxes.Seen().front().text;
    EXPECT_NE(summary.find("1 changed named code"), std::string::npos) << summary;
    EXPECT_NE(summary.find("1 removed named code"), std::string::npos) << summary;
  }
  const std::vector<std::string> program = JournaledProgramLines();
  EXPECT_EQ(std::count(program.begin(), program.end(), "PERFORM PC_DELETE USING 'ZQDEMO' 'SBP09'."), 1);

  auto again = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(again);
  CConfigTreeElement* reimported = again->Configs().front();
  ASSERT_EQ(CodeNames(reimported), CodeNames(config));
  for (const CNamedCodeTreeElement* code : config->NamedCodes()) {
    const CNamedCodeTreeElement* back = Code(reimported, code->GetName());
    SCOPED_TRACE(code->GetName());
    EXPECT_EQ(back->GetCode(), code->GetEffectiveCode());
    EXPECT_EQ(back->FirstPrintControl(), code->FirstPrintControl());
    EXPECT_EQ(back->SecondPrintControl(), code->SecondPrintControl());
  }

  // The print control is gone: the next export neither counts nor removes it again.
  std::ofstream(journal_, std::ios::trunc).close();
  {
    ScriptedBoxes boxes;
    boxes.Expect(Text(201, 190), IDYES);
    boxes.Expect("1 device type exported");
    ASSERT_TRUE(ExportTreeToSap(*model, record_));
    EXPECT_EQ(boxes.Seen().front().text.find("removed"), std::string::npos);
  }
  const std::vector<std::string> second = JournaledProgramLines();
  EXPECT_EQ(std::count(second.begin(), second.end(), "PERFORM PC_DELETE USING 'ZQDEMO' 'SBP09'."), 0);
}

// The print-control rows (or another table's) SAP holds, each field without the blanks SAP pads
// it with, sorted.
std::vector<std::string> PrintControlRows(const std::string& data, const std::string& table) {
  std::vector<std::string> rows;
  for (const std::string& line : rfctest::Lines(data)) {
    if (line.rfind("row\t" + table + "\t", 0) != 0) continue;
    std::string row, field;
    std::stringstream fields(line);
    while (std::getline(fields, field, '\t')) row += field.substr(0, field.find_last_not_of(' ') + 1) + "|";
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A device type with CR LF, a zero byte and a trailing blank in hex values and rows that cannot
// be imported as they stand; a copy that would write another code's print control; a code moved
// to another device type. After the export SAP holds what it held before plus the edits, byte
// for byte, and the next import brings every byte back.
TEST_F(SapTransferTest, RoundTripKeepsEveryPrintControl) {
  AddToSystem(
      "row\tTSP0A\tZQRT\tQuellor round trip\n"
      "row\tTSP0A\tZQRT\tQuellor round trip\n"
      "row\tZBCDEVBC\tZQRT\tC128\tP64\tSBS01\n"
      "row\tZBCDEVBC\tZQRT\tEAN13\tSBP02\tSBS01\n"
      "row\tZBCDEVBC\tZQRT\tQRCODE\tSBP04\tSBS01\n"
      "row\tZBCPCTRL\tZQRT\tP64\t5\t\tb%C=128,B=0,H=20,d=\n"
      "row\tZBCPCTRL\tZQRT\tSBP02\t5\tX\t6225433D3132382C423D302C643D0D0A\n"          // ends in CR LF
      "row\tZBCPCTRL\tZQRT\tSBP03\t5\tX\t6225433D3132382C423D30002C483D33302C643D\n"  // a zero byte
      "row\tZBCPCTRL\tZQRT\tSBP04\t5\tX\t6225433D3132382C47533D1D20\n"                // GS and a blank
      "row\tZBCPCTRL\tZQRT\tSBS01\t5\t\tb\n"
      "row\tZBCPCTRL\tZQRT\tBADG\t5\tX\t6225433D33G9\n"
      "row\tZBCPCTRL\tZQRT\tBADODD\t5\tX\t6225433D333\n"
      "row\tZBCPCTRL\tZQRT\tBADX\t5\tx\t6225433D3339\n"
      "row\tZBCPCTRL\tZQRT\tBADT\t7\t\tb%C=39,d=\n"
      "row\tZBCPCTRL\tZQRT\tSBP03\t5\t\tb%C=39,d=\n"
      "row\tZBCPCTRL\tZQSHELF\tSBP04\t5\t\tb%C=39,d=\n");
  const std::string crlf = "C=128,B=0,d=\r\n";
  const std::string zero("C=128,B=0\0,H=30,d=", 18);
  const std::string gs = "C=128,GS=\x1d ";
  std::unique_ptr<CTreeList> model;
  {
    // Every row that is not imported as it stands is named, in one message.
    ScriptedBoxes boxes;
    boxes.Expect("Rows of the device type ZQRT in SAP were not imported.");
    model = ImportAtStartUp("ZQRT");
    ASSERT_TRUE(model);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const std::string text = boxes.Seen()[0].text;
    for (const char* part : {"The device type ZQRT is listed more than once in SAP.",
                             "Print control BADG: the hex value holds \"G\", which is no hex digit.",
                             "Print control BADODD: the hex value has an odd number of digits.",
                             "Print control BADX: the hex flag is \"x\"", "Print control BADT: its type is \"7\"",
                             "Print control SBP03: listed more than once; only its first row was imported."})
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  EXPECT_EQ(std::count(offered_.begin(), offered_.end(), "ZQRT"), 1) << "offered once";
  CConfigTreeElement* config = model->Configs().front();
  ASSERT_EQ(CodeNames(config), (std::vector<std::string>{"C128", "EAN13", "QRCODE", "SBP03"}));
  EXPECT_EQ(Code(config, "EAN13")->GetCode(), crlf);
  EXPECT_EQ(Code(config, "SBP03")->GetCode(), zero);
  EXPECT_EQ(Code(config, "QRCODE")->GetCode(), gs);

  CConfigTreeElement* shelf = model->Make<CConfigTreeElement>("Shelf");
  model->AddConfig(shelf);
  choices_ = {"ZQSHELF"};
  ASSERT_TRUE(shelf->ImportFromSap(nullptr, nullptr, record_, model.get()));
  ASSERT_EQ(CodeNames(shelf), (std::vector<std::string>{"EAN13", "SBP04"}));
  const std::string before = rfctest::ReadFile(data_);

  // A code named like C128's print control: refused by a rename, stopped by the export when a
  // copy brings it in, and sent once it has a name of its own.
  CNamedCodeTreeElement* added = model->Make<CNamedCodeTreeElement>("NEW");
  added->SetCode("C=39,B=0,d=");
  config->AddChild(added);
  {
    ScriptedBoxes boxes;
    boxes.Expect("\"P64\" is the print control that the named code \"C128\" writes to SAP");
    EXPECT_FALSE(added->Rename("P64"));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  CConfigTreeElement* current = model->Configs()[1];
  CNamedCodeTreeElement* outside = model->Make<CNamedCodeTreeElement>("P64");
  outside->SetCode("C=39,B=0,d=");
  current->AddChild(outside);
  added->OnDelete(nullptr, nullptr);
  {
    ScriptedBoxes boxes;
    boxes.Expect("\"P64\" is the print control that the named code \"C128\" writes to SAP");
    EXPECT_EQ(outside->CopyTo(nullptr, nullptr, config), nullptr);
    EXPECT_TRUE(boxes.AllAnswered());
  }
  ASSERT_TRUE(outside->Rename("P65"));
  auto* copy = static_cast<CNamedCodeTreeElement*>(outside->CopyTo(nullptr, nullptr, config));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetName(), "P65");

  // QRCODE moves to ZQSHELF: written there under its name and linked to its definition, its
  // print control and link removed from ZQRT.
  CNamedCodeTreeElement* moved = Code(config, "QRCODE");
  ASSERT_TRUE(shelf->TakesChild(*moved, "QRCODE"));
  config->RemoveChild(moved);
  shelf->AddChild(moved);
  EXPECT_EQ(moved->PrintControlName(), "QRCODE");
  EXPECT_TRUE(config->IsModified());
  EXPECT_TRUE(shelf->IsModified());
  {
    ScriptedBoxes boxes;
    boxes.Expect(Text(201, 190), IDYES);
    boxes.Expect("2 device types exported");
    ASSERT_TRUE(ExportTreeToSap(*model, record_));
    const std::string summary = boxes.Seen().front().text;
    EXPECT_NE(summary.find("2 new named code(s)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("1 removed named code"), std::string::npos) << summary;
  }
  std::vector<std::string> expected = PrintControlRows(before);
  expected.erase(std::find(expected.begin(), expected.end(), "row|ZBCPCTRL|ZQRT|SBP04|5|X|6225433D3132382C47533D1D20|"));
  expected.push_back("row|ZBCPCTRL|ZQRT|P65|5||b%C=39,B=0,d=|");
  expected.push_back("row|ZBCPCTRL|ZQSHELF|QRCODE|5|X|6225433D3132382C47533D1D20|");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(PrintControlRows(rfctest::ReadFile(data_)), expected);
  std::vector<std::string> links = PrintControlRows(before, "ZBCDEVBC");
  links.erase(std::find(links.begin(), links.end(), "row|ZBCDEVBC|ZQRT|QRCODE|SBP04|SBS01|"));
  links.push_back("row|ZBCDEVBC|ZQSHELF|QRCODE|QRCODE|");
  std::sort(links.begin(), links.end());
  EXPECT_EQ(PrintControlRows(rfctest::ReadFile(data_), "ZBCDEVBC"), links);

  // Every byte comes back.
  std::unique_ptr<CTreeList> again;
  {
    ScriptedBoxes boxes;
    boxes.Expect("Rows of the device type ZQRT in SAP were not imported.");  // the bad rows only
    again = ImportAtStartUp("ZQRT");
    ASSERT_TRUE(again);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text.find("QRCODE"), std::string::npos) << boxes.Seen()[0].text;
  }
  CConfigTreeElement* back = again->Configs().front();
  EXPECT_EQ(CodeNames(back), (std::vector<std::string>{"C128", "EAN13", "SBP03", "P65"}));
  EXPECT_EQ(Code(back, "EAN13")->GetCode(), crlf);
  EXPECT_EQ(Code(back, "SBP03")->GetCode(), zero);
  EXPECT_EQ(Code(back, "P65")->GetCode(), "C=39,B=0,d=");
  CConfigTreeElement* shelfBack = again->Make<CConfigTreeElement>("Shelf");
  again->AddConfig(shelfBack);
  choices_ = {"ZQSHELF"};
  ASSERT_TRUE(shelfBack->ImportFromSap(nullptr, nullptr, record_, again.get()));
  EXPECT_EQ(CodeNames(shelfBack), (std::vector<std::string>{"EAN13", "QRCODE", "SBP04"}));
  EXPECT_EQ(Code(shelfBack, "QRCODE")->GetCode(), gs);
}

// Two runs one after the other on one device type: a code the first run wrote is imported by the
// second under its print control's name; renamed and moved there, it leaves ZQDEMO under the
// name SAP holds it by. A definition's code deleted and added again under its name is linked
// again. Each device type then imports as the second run left it.
TEST_F(SapTransferTest, TwoRunsOnOneDeviceType) {
  {
    auto first = ImportAtStartUp("ZQDEMO");
    ASSERT_TRUE(first);
    CConfigTreeElement* demo = first->Configs().front();
    auto* copy = static_cast<CNamedCodeTreeElement*>(Code(demo, "SBP09")->CopyTo(nullptr, nullptr, demo));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->Rename("CPY1"));
    ASSERT_TRUE(ExportConfirmed(*first, "1 device type exported"));
  }
  ForgetTables();
  auto second = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(second);
  CConfigTreeElement* demo = second->Configs().front();
  CConfigTreeElement* shelf = second->Configs()[1];
  choices_ = {"ZQSHELF"};
  ASSERT_TRUE(shelf->ImportFromSap(nullptr, nullptr, record_, second.get()));
  shelf->RemoveChild(shelf->NamedCodes().front());  // the parameters' code, never in SAP
  CNamedCodeTreeElement* cpy = Code(demo, "CPY1");
  ASSERT_NE(cpy, nullptr);
  ASSERT_TRUE(cpy->Rename("CPY2"));
  ASSERT_TRUE(shelf->TakesChild(*cpy, "CPY2"));
  demo->RemoveChild(cpy);
  shelf->AddChild(cpy);
  Code(demo, "QRCODE")->OnDelete(nullptr, nullptr);
  auto* again = second->Make<CNamedCodeTreeElement>("NEWQR");
  again->SetCode("C=QR,S1=6,d=");
  demo->AddChild(again);
  ASSERT_TRUE(again->Rename("QRCODE"));
  std::ofstream(journal_, std::ios::trunc).close();
  ASSERT_TRUE(ExportConfirmed(*second, "2 device types exported"));
  const std::vector<std::string> program = JournaledProgramLines();
  for (const char* line : {"PERFORM PC_DELETE USING 'ZQDEMO' 'CPY1'.", "PERFORM PC_DELETE USING 'ZQDEMO' 'SBP03'.",
                           "PERFORM BC_UNLINK USING 'ZQDEMO' 'QRCODE'.",
                           "PERFORM BC_LINK USING 'ZQDEMO' 'QRCODE' 'QRCODE' ''.",
                           "PERFORM PC USING 'ZQSHELF' 'CPY2' '5' ' '"})
    EXPECT_EQ(std::count(program.begin(), program.end(), line), 1) << line;
  ForgetTables();
  auto third = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(third);
  EXPECT_EQ(CodeNames(third->Configs().front()), (std::vector<std::string>{"C128", "EAN13", "QRCODE", "SBP09"}));
  EXPECT_EQ(Code(third->Configs().front(), "QRCODE")->GetCode(), "C=QR,S1=6,d=");
  CConfigTreeElement* shelfBack = third->Configs()[1];
  choices_ = {"ZQSHELF"};
  ASSERT_TRUE(shelfBack->ImportFromSap(nullptr, nullptr, record_, third.get()));
  EXPECT_EQ(CodeNames(shelfBack), (std::vector<std::string>{third->Configs()[1]->NamedCodes().front()->GetName(),
                                                            "EAN13", "CPY2"}));
}

// Another run changed the device type between this run's import and its export: this run's
// export writes only what its user changed, so the other run's edit and delete stay.
TEST_F(SapTransferTest, AnotherRunsChangesBetweenImportAndExportStay) {
  auto first = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(first);
  {
    ForgetTables();
    auto other = ImportAtStartUp("ZQDEMO");
    ASSERT_TRUE(other);
    CConfigTreeElement* demo = other->Configs().front();
    Code(demo, "SBP09")->SetEditedCode("C=39,B=0,H=99,d=");
    Code(demo, "QRCODE")->OnDelete(nullptr, nullptr);
    ASSERT_TRUE(ExportConfirmed(*other, "1 device type exported"));
  }
  const std::vector<std::string> before = PrintControlRows(rfctest::ReadFile(data_));
  Code(first->Configs().front(), "C128")->SetEditedCode("C=128,B=0,H=33,d=");
  ASSERT_TRUE(ExportConfirmed(*first, "1 device type exported"));
  std::vector<std::string> expected = before;
  std::replace(expected.begin(), expected.end(), std::string("row|ZBCPCTRL|ZQDEMO|SBP01|5||b%C=128,B=0,H=20,KB=3,S1=6,d=|"),
               std::string("row|ZBCPCTRL|ZQDEMO|SBP01|5||b%C=128,B=0,H=33,d=|"));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(PrintControlRows(rfctest::ReadFile(data_)), expected);
}

// A link SAP keeps leads to a print control: a code under that name would come back from SAP
// under the definition's name. A rename, a copy or a new code may not take it; once the link's
// code is deleted in the same export, its link goes and the name is free.
TEST_F(SapTransferTest, PrintControlsALinkLeadsToAreNotTaken) {
  AddToSystem("row\tZBCDEVBC\tZQDEMO\tDMATRIX\tSBP77\t\n");  // SAP holds no SBP77
  std::unique_ptr<CTreeList> model;
  {
    ScriptedBoxes boxes;
    boxes.Expect("Barcode definition DMATRIX: its print control SBP77 is not in SAP.");
    model = ImportAtStartUp("ZQDEMO");
    ASSERT_TRUE(model);
  }
  CConfigTreeElement* demo = model->Configs().front();
  CConfigTreeElement* current = model->Configs()[1];
  CNamedCodeTreeElement* added = model->Make<CNamedCodeTreeElement>("NEW");
  added->SetCode("C=39,d=");
  demo->AddChild(added);
  CNamedCodeTreeElement* outside = model->Make<CNamedCodeTreeElement>("SBP77");
  outside->SetCode("C=39,d=");
  current->AddChild(outside);
  outside->SetParent(current);
  {
    ScriptedBoxes boxes;
    const std::string refusal = "\"SBP77\" is the print control that SAP's barcode definition DMATRIX leads to";
    boxes.Expect(refusal);
    EXPECT_FALSE(added->Rename("SBP77"));
    boxes.Expect(refusal);
    EXPECT_EQ(outside->CopyTo(nullptr, nullptr, demo), nullptr);
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_FALSE(demo->PrintControlFree("SBP77", nullptr)) << "no new code takes it";
  // SBP01, C128's print control, is free once C128 is deleted: its link goes with it.
  Code(demo, "C128")->OnDelete(nullptr, nullptr);
  EXPECT_TRUE(demo->DefinitionLeadingTo("SBP01").empty());
}

// SAP's print-control names may be longer than a name typed here: a device type holding one is
// exported after an edit of another code, and the code can be edited and deleted; a copy of it
// needs a name of its own.
TEST_F(SapTransferTest, PrintControlNamedLongerThanACodeNameIsExported) {
  AddToSystem("row\tZBCPCTRL\tZQDEMO\tSBP0000010\t5\t\tb%C=39,d=\n");
  auto model = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(model);
  CConfigTreeElement* demo = model->Configs().front();
  CNamedCodeTreeElement* longName = Code(demo, "SBP0000010");
  ASSERT_NE(longName, nullptr);
  Code(demo, "SBP09")->SetEditedCode("C=39,d=9");
  ASSERT_TRUE(ExportConfirmed(*model, "1 device type exported"));
  longName->SetEditedCode("C=39,d=10");
  ASSERT_TRUE(ExportConfirmed(*model, "1 device type exported"));
  EXPECT_NE(rfctest::ReadFile(data_).find("ZQDEMO\tSBP0000010\t5\t \tb%C=39,d=10\n"), std::string::npos);
  longName->OnDelete(nullptr, nullptr);
  ASSERT_TRUE(ExportConfirmed(*model, "1 device type exported"));
  EXPECT_EQ(rfctest::ReadFile(data_).find("SBP0000010"), std::string::npos);
}

// Vondel keeps the SAP tables of its last import until it ends; they are deleted at exit, after
// the RFC library's own globals are gone.
TEST_F(SapTransferTest, TablesKeptToTheEndAreDeletedAtExit) {
  EXPECT_EXIT(
      {
        if (!LoadSapTables(record_, "ZQDEMO")) std::exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SapTransferTest, OnlyModifiedConfigurationsWhenAnyIs) {
  auto model = ImportAtStartUp("ZQDEMO");
  ASSERT_TRUE(model);
  // The parameter configuration is not export-flagged; a device type imported into it is.
  CConfigTreeElement* shelf = model->Configs()[1];
  choices_ = {"ZQSHELF"};
  ASSERT_TRUE(shelf->ImportFromSap(nullptr, nullptr, record_, model.get()));
  shelf->RemoveChild(shelf->NamedCodes().front());  // the parameters' code, never in SAP
  ASSERT_TRUE(shelf->ExportFlag());
  // Nothing modified: every export-flagged configuration is sent.
  ASSERT_TRUE(ExportConfirmed(*model, "2 device types exported"));
  // One modified: only that one.
  CNamedCodeTreeElement* copy = model->Make<CNamedCodeTreeElement>("NOPC");  // no print-control name
  copy->SetEditedCode("C=39,d=");
  shelf->AddChild(copy);
  std::ofstream(journal_, std::ios::trunc).close();
  {
    ScriptedBoxes boxes;
    boxes.Expect("1 new named code", IDYES);
    boxes.Expect("1 device type exported");
    ASSERT_TRUE(ExportTreeToSap(*model, record_));
  }
  const std::vector<std::string> program = JournaledProgramLines();
  EXPECT_EQ(std::count(program.begin(), program.end(), "PERFORM DT_SELECT USING 'ZQDEMO'."), 0);
  EXPECT_EQ(std::count(program.begin(), program.end(), "PERFORM PC USING 'ZQSHELF' 'NOPC' '5' ' '"), 1);
}

}  // namespace
