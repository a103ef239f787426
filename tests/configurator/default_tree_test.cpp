// The start-up trees and the built-in definitions and named codes: their order, their flags,
// and every built-in code printed by the library with data its symbology takes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "barcode/frontend/barcode.h"
#include "configurator_test_support.h"
#include "platform/win32.h"
#include "vondel/configurator/builtin_tables.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/tree_model.h"
#include "vondel/vondel_test_support.h"

namespace {

using configtest::Neutral;

// Rebuilds the expected start-up tree from the built-in tables and compares it node by node. The
// definitions are the 36 table rows plus one trailing entry, and the configurations are checked by
// position, so their order is part of what is pinned.
TEST(DefaultTree, DefinitionsThenThreeConfigurations) {
  auto model = CreateDefaultTree("C=25I,B=0,H=20,d=");
  ASSERT_TRUE(model);
  const auto& defs = model->Definitions();
  ASSERT_EQ(defs.size(), 37u);
  // Name ids run on from 34 in table order: row 0 is text 34 and row 35 is text 69. Inserting a
  // row therefore shifts the names of all later rows unless the texts move with it.
  for (int i = 0; i < 36; ++i) {
    const DefinitionFields f = defs[i]->Fields();
    EXPECT_EQ(defs[i]->GetName(), Neutral(201, 34 + i));
    EXPECT_TRUE(defs[i]->IsSystem());
    EXPECT_EQ(f.minChars, kBuiltInDefinitions[i].minChars);
    EXPECT_EQ(f.maxChars, kBuiltInDefinitions[i].maxChars);
    EXPECT_EQ(f.widthUnit, "CM");
    EXPECT_EQ(f.heightUnit, "CM");
  }
  // These numbers count rows from 1, hence the row - 1; each of these definitions takes a fixed
  // length, with minimum equal to maximum. The direct indexes below count from 0, so defs[19] is
  // row 20.
  for (int row : {8, 9, 18, 19, 20, 29, 30, 31, 33, 34, 36})
    EXPECT_EQ(defs[row - 1]->Fields().minChars, defs[row - 1]->Fields().maxChars) << row;
  EXPECT_FLOAT_EQ(defs[19]->Fields().width, 6.5f);
  EXPECT_EQ(defs[21]->Fields().rotation, "90");
  // The entry after the table rows is not a system definition, and its name id, 115, lies outside
  // the 34 to 69 run.
  const DefinitionFields last = defs[36]->Fields();
  EXPECT_EQ(defs[36]->GetName(), Neutral(201, 115));
  EXPECT_FALSE(defs[36]->IsSystem());
  EXPECT_EQ(last.description, "a Barcode");
  EXPECT_EQ(last.barcodeType, "UNDEF");
  EXPECT_EQ(last.maxChars, 20);

  const auto& configs = model->Configs();
  ASSERT_EQ(configs.size(), 3u);
  EXPECT_EQ(configs[0]->GetName(), Neutral(201, 1));
  EXPECT_TRUE(configs[0]->ExportFlag());
  EXPECT_FALSE(configs[0]->IsReadOnly());
  EXPECT_EQ(configs[1]->GetName(), Neutral(201, 2));
  EXPECT_TRUE(configs[1]->IsReadOnly());
  // The second configuration holds a single code, and that code carries the argument of
  // CreateDefaultTree unchanged.
  ASSERT_EQ(configs[1]->NamedCodes().size(), 1u);
  EXPECT_EQ(configs[1]->NamedCodes()[0]->GetName(), Neutral(201, 3));
  EXPECT_EQ(configs[1]->NamedCodes()[0]->GetCode(), "C=25I,B=0,H=20,d=");
  EXPECT_TRUE(configs[1]->NamedCodes()[0]->IsReadOnly());
  EXPECT_EQ(configs[2]->GetName(), Neutral(201, 4));
  EXPECT_TRUE(configs[2]->IsReadOnly());
  // Building the tree must not count as an edit: a fresh configuration is neither modified nor
  // marked as existing in SAP.
  for (const CConfigTreeElement* c : configs) {
    EXPECT_FALSE(c->ExistsInSap());
    EXPECT_FALSE(c->IsModified()) << c->GetName();
  }
  EXPECT_FALSE(configs[1]->ExportFlag() || configs[2]->ExportFlag());

  // The first and third configurations list the same 26 names in table order; the read-only flag
  // is expected on the codes of the third alone.
  for (const CConfigTreeElement* c : {configs[0], configs[2]}) {
    const auto& codes = c->NamedCodes();
    ASSERT_EQ(codes.size(), 26u);
    for (int i = 0; i < 26; ++i) {
      EXPECT_EQ(codes[i]->GetName(), Neutral(201, kBuiltInNamedCodes[i].nameId));
      EXPECT_EQ(codes[i]->SecondPrintControl(), Neutral(201, 116));
      EXPECT_EQ(codes[i]->IsReadOnly(), c == configs[2]);
      EXPECT_EQ(codes[i]->GetEditedCode(), "");
    }
    // The loop takes its expected names from kBuiltInNamedCodes itself, so a reordered table would
    // still pass there. These fixed positions and text ids catch that.
    EXPECT_EQ(codes[3]->GetName(), Neutral(201, 193));
    EXPECT_EQ(codes[18]->FirstPrintControl(), Neutral(201, 197));
    EXPECT_EQ(codes[19]->GetName(), Neutral(201, 134));
  }
}

// Each node validates the name it already has, so ValidateName must accept a node keeping its own
// name while it sits in the model.
TEST(DefaultTree, BuiltInNamesFollowTheNameRules) {
  auto model = CreateDefaultTree("");
  for (const CNamedCodeTreeElement* code : model->Configs()[0]->NamedCodes()) {
    std::string reason;
    EXPECT_TRUE(code->ValidateName(code->GetName(), reason)) << code->GetName();
  }
  for (const CNamedCodeDefinitionTreeElement* d : model->Definitions()) {
    std::string reason;
    EXPECT_TRUE(d->ValidateName(d->GetName(), reason)) << d->GetName();
  }
  for (const CConfigTreeElement* c : model->Configs()) {
    std::string reason;
    EXPECT_TRUE(c->ValidateName(c->GetName(), reason)) << c->GetName();
  }
}

// Data each built-in code's symbology takes.
const std::map<std::string, std::string> kDataFor = {
    {"39", "ABC-123"},        {"39X", "Abc-12"},      {"93", "ABC123"},     {"93X", "abc12"},
    {"128", "Quellor 4"},     {"128A", "ABC123"},     {"128B", "Abc123"},   {"128C", "123456"},
    {"E128", "0012345678"},   {"25L", "123456"},      {"25I", "12345"},     {"E8", "1234567"},
    {"E13", "123456789012"},  {"UPCA", "12345678901"}, {"UPCE", "012000"},  {"CODA", "A12345B"},
    {"MSI", "12345"},         {"ZIP", "12345"},       {"PSN9", "123456789"}, {"PDF417", "Quellor PDF417"},
    {"PDF417M", "Quellor"},   {"DM", "Quellor DM"},   {"QR", "Quellor QR"}, {"MC", "Quellor MaxiCode"},
    {"C49", "QUELLOR49"},     {"C16K", "Quellor16K"}};

// Returns the text between "C=" and the next comma: "C=25I,B=0" gives "25I". With no comma the
// length is huge and substr stops at the end of the string. A list without "C=" gives an empty
// key, which kDataFor does not hold.
std::string CodeKey(const std::string& list) {
  const size_t at = list.find("C=");
  return at == std::string::npos ? "" : list.substr(at + 2, list.find(',', at) - at - 2);
}

TEST(DefaultTree, EveryBuiltInCodePrints) {
  auto model = CreateDefaultTree("");
  HDC page = QuellorCreateImageDC(1600, 1600, 300, 300);
  ASSERT_NE(page, nullptr);
  for (const CNamedCodeTreeElement* code : model->Configs()[0]->NamedCodes()) {
    const std::string key = CodeKey(code->GetCode());
    // Stops the test with the code's name before kDataFor.at would throw, so a new built-in
    // symbology needs sample data in the map.
    ASSERT_TRUE(kDataFor.count(key)) << code->GetName() << ": " << code->GetCode();
    const std::string request = code->GetCode() + ",d=" + kDataFor.at(key);
    PrintRequestItem item{};
    item.structVersion = 3;
    item.x = 100;
    item.y = 400;
    // The item only points into request, which must therefore stay alive and unchanged until the
    // print call returns.
    item.text = request.c_str();
    item.textLength = static_cast<int>(request.size());
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every code that fails to
    // print.
    EXPECT_EQ(BarcodePrintExt(page, &item), 1)
        << code->GetName() << ": " << request << ": " << (item.errorText ? item.errorText : "");
  }
  DeleteDC(page);
}

TEST(SapTree, FailedImportGivesNoModel) {
  RfcConnectionRecord record;
  // A failed import must yield null, not a partly filled tree.
  EXPECT_EQ(CreateTreeFromSap(record, nullptr, "C=39,d="), nullptr);
}

TEST(ConfigFile, AnExistingFileGivesAnEmptyModel) {
  vondeltest::ClearProfiles();
  const std::string path = vondeltest::WindowsDir() + "/devtypes.cfg";
  std::remove(path.c_str());
  // The profile entry names the file to open. It points at a path just removed, so the first
  // OpenConfigFile call has to return null.
  WriteProfileStringA(Neutral(201, 21).c_str(), Neutral(201, 22).c_str(), path.c_str());
  EXPECT_EQ(OpenConfigFile(true), nullptr);

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is opened again.
  std::ofstream(path) << "anything";
  auto model = OpenConfigFile(true);
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->Configs().empty());
  EXPECT_TRUE(model->Definitions().empty());
  EXPECT_GE(model->ConfigFile(), 0);
  char stored[600] = {};
  GetProfileStringA(Neutral(201, 21).c_str(), Neutral(201, 22).c_str(), "", stored, sizeof stored);
  EXPECT_EQ(std::string(stored), path);
  std::ifstream in(path);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "anything") << "nothing is written to the file";
  // Clearing the profiles here as well as at the start keeps the stored path out of other tests.
  vondeltest::ClearProfiles();
}

}  // namespace
