#include "vondel/configurator/sap_import.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "common/log.h"
#include "platform/win32.h"
#include "vondel/configurator/config_text.h"
#include "vondel/configurator/rfc_client.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/sap_table.h"
#include "vondel/configurator/sap_texts.h"
#include "vondel/configurator/tree_model.h"

std::function<bool(const std::vector<std::string>&, std::string&)> ChooseDeviceType;

CSAPGenericTable SapBarcodeDefinitionTable;
CSAPGenericTable SapDeviceBarcodeTable;
CSAPGenericTable SapPrintControlTable;

namespace {

constexpr int kModule = 202;
const char kProgramTitle[] = "Vondel";

// The field of the row as read into a cleared buffer of the given size.
std::string Field(const CSAPGenericTable& table, int row, int nameText, int size) {
  std::string buffer(static_cast<size_t>(size), '\0');
  table.GetFieldByName(row, SapNeutral(kModule, nameText), buffer.data(), size);
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

float DecimalValue(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return std::strtof(text.c_str(), nullptr);
}

bool FlagSet(const std::string& field) { return !field.empty() && field[0] != ' '; }

// A table whose description lacks a field the import reads is refused before any row is used.
bool HasFields(RfcConnectionRecord& connection, const CSAPGenericTable& table, bool keyed,
               std::initializer_list<int> fields) {
  const SapTableStructure& s = table.Structure();
  if (keyed && s.names.size() < 2) {
    connection.lastErrorText = SapFormat(1, 90, false, "ss", table.TableName().c_str(), "(key)");
    return false;
  }
  for (int id : fields) {
    if (s.FieldIndex(SapNeutral(kModule, id)) < 0) {
      connection.lastErrorText = SapFormat(1, 90, false, "ss", table.TableName().c_str(), SapNeutral(kModule, id));
      LogLine(1, "%s\n", connection.lastErrorText.c_str());
      return false;
    }
  }
  return true;
}

bool LoadTable(RfcConnectionRecord& connection, CSAPGenericTable& table, int nameText, const std::string& key) {
  if (!table.MatchesKeys(key)) {
    if (!table.Read(connection, SapNeutral(kModule, nameText), key)) return false;
    if (!table.MatchesKeys(key)) return false;
  }
  return true;
}

// The device type the user picks; false on Cancel.
bool SelectDeviceType(const std::vector<std::string>& names, std::string& selected) {
  if (!ChooseDeviceType) return false;
  while (true) {
    selected.clear();
    if (!ChooseDeviceType(names, selected)) return false;
    if (!selected.empty()) return true;
    MessageBoxA(ConfigMessageOwner, SapText(kModule, 30), kProgramTitle, MB_OK);
  }
}

void AddCode(CConfigTreeElement& config, CNamedCodeTreeElement* code, ITreeView* view, TreeItem item) {
  if (!code) return;
  code->SetExistsInSap(true);
  config.AddChild(code);
  if (view) code->InsertIntoTree(view, item);
}

// The user learns why a configuration no longer takes part in "Export to SAP".
void TellLeftOutOfExport(const CConfigTreeElement& config, const std::string& deviceType) {
  std::string reason;
  const bool nameTaken = config.ValidateName(deviceType, reason);
  const std::string type = ShownName(deviceType);
  const std::string name = ShownName(config.GetName());
  ConfigMessage(SapFormat(kModule, nameTaken ? 77 : 78, false, "ssss", type.c_str(), name.c_str(), type.c_str(),
                          name.c_str()),
                ConfigText(200, 7));
}

}  // namespace

int HexCharValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 87;
  if (c >= 'A' && c <= 'Z') return c - 55;
  return 0;
}

std::string HexToBytes(const std::string& hex) {
  // A zero byte is data like any other: the code is a byte string.
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>((16 * HexCharValue(hex[i]) + HexCharValue(hex[i + 1])) & 0xFF);
  return bytes;
}

bool LoadSapTables(RfcConnectionRecord& connection, const std::string& deviceType) {
  if (!LoadTable(connection, SapBarcodeDefinitionTable, 5, "")) return false;
  if (!LoadTable(connection, SapDeviceBarcodeTable, 6, deviceType)) return false;
  if (!LoadTable(connection, SapPrintControlTable, 7, deviceType)) return false;
  return HasFields(connection, SapBarcodeDefinitionTable, false, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) &&
         HasFields(connection, SapDeviceBarcodeTable, true, {25, 26}) &&
         HasFields(connection, SapPrintControlTable, true, {8, 9, 11, 29});
}

bool ReadSapDefinitionNames(RfcConnectionRecord& connection, std::set<std::string>& names) {
  if (!LoadTable(connection, SapBarcodeDefinitionTable, 5, "") ||
      !HasFields(connection, SapBarcodeDefinitionTable, false, {12}))
    return false;
  for (int row = 0; row < SapBarcodeDefinitionTable.GetRowCount(); ++row)
    names.insert(WithoutTrailingWhiteSpace(Field(SapBarcodeDefinitionTable, row, 12, 30)));
  return true;
}

CNamedCodeTreeElement* NamedCodeFromPrintControl(CTreeList& model, int row, const std::string& name,
                                                 const std::string& firstPrintControl,
                                                 const std::string& secondPrintControl, std::string* refusal) {
  const std::string control = WithoutTrailingWhiteSpace(Field(SapPrintControlTable, row, 29, 30));
  auto refuse = [&](int id, const std::string& detail = std::string()) -> CNamedCodeTreeElement* {
    if (refusal) {
      *refusal = detail.empty() ? SapFormat(kModule, id, false, "s", control.c_str())
                                : SapFormat(kModule, id, false, "ss", control.c_str(), detail.c_str());
    }
    return nullptr;
  };
  const std::string type = Field(SapPrintControlTable, row, 8, 2);
  const std::string hexFlag = Field(SapPrintControlTable, row, 9, 2);
  std::string value = Field(SapPrintControlTable, row, 11, 80);
  const char flag = hexFlag.empty() ? ' ' : hexFlag[0];
  if (flag == 'X') {
    // Only the field's padding goes; every decoded byte is data, blanks and line ends too. A
    // value that does not decode as it stands is refused rather than changed.
    const std::string hex = WithoutTrailingWhiteSpace(value);
    const auto bad = std::find_if_not(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (bad != hex.end()) return refuse(340, std::string(1, *bad));
    if (hex.size() % 2 != 0) return refuse(341);
    value = HexToBytes(hex);
  } else if (flag == ' ') {
    // The field's padding is no part of the code: it would end up in the request's data.
    value = WithoutTrailingWhiteSpace(value);
  } else {
    return refuse(342, std::string(1, flag));
  }
  // What stands in front of the code, so that an export writes an unedited value back as it was.
  std::string prefix;
  if (!type.empty() && type[0] == '1') {
    if (value.compare(0, 2, "\\e") != 0) return refuse(344);
    value.erase(0, 2);
    prefix = "\\e";
  } else if (type.empty() || type[0] != '5') {
    return refuse(343, type.empty() ? std::string(" ") : type);
  }
  const size_t start = value.compare(0, 2, "b%") == 0 ? 2 : value.compare(0, 1, "b") == 0 ? 1 : 0;
  if (start == 0) return refuse(345);
  const std::string code = value.substr(start);
  prefix += value.substr(0, start);
  CNamedCodeTreeElement* node = model.Make<CNamedCodeTreeElement>(name);
  node->SetPrintControls(firstPrintControl, secondPrintControl);
  node->SetCode(code);
  node->SetHexInSap(flag == 'X');
  node->SetFormInSap(type[0], prefix);
  return node;
}

bool ImportDeviceTypeFromSap(CConfigTreeElement& config, ITreeView* view, TreeItem item,
                             RfcConnectionRecord& connection, CTreeList* model) {
  CTreeList* owner = model ? model : config.Owner();
  if (!owner) return false;
  // A reason shown after this import is this import's.
  connection.lastErrorText.clear();
  std::vector<std::string> names, descriptions;
  if (!ReadDeviceTypeList(connection, names, descriptions)) return false;
  // Every row the import refuses, one line each, for one message at the end.
  std::string refused;
  auto note = [&refused](const std::string& line) { refused += "\n" + line; };
  std::vector<std::string> offered;
  for (const std::string& name : names)
    if (std::find(offered.begin(), offered.end(), name) == offered.end()) offered.push_back(name);
  std::string deviceType;
  if (!SelectDeviceType(offered, deviceType)) return false;
  if (std::count(names.begin(), names.end(), deviceType) > 1)
    note(SapFormat(kModule, 350, false, "s", deviceType.c_str()));
  SapResultColumns columns;
  if (!ReadDeviceTypeAttributes(connection, deviceType, columns)) return false;
  if (!LoadSapTables(connection, deviceType)) return false;

  // A definition linked twice: the search finds its first link only.
  const SapTableStructure& links = SapDeviceBarcodeTable.Structure();
  std::map<std::string, int> linkCount;
  std::map<std::string, SapLink> linkFirst;  // every link SAP holds, as the search finds it
  for (int row = 0; row < SapDeviceBarcodeTable.GetRowCount(); ++row) {
    std::string definition(static_cast<size_t>(links.lengths[1]) + 1, '\0');
    SapDeviceBarcodeTable.GetFieldByName(row, links.names[1], definition.data(), links.lengths[1] + 1);
    definition.resize(std::char_traits<char>::length(definition.c_str()));
    definition = WithoutTrailingWhiteSpace(definition);
    if (++linkCount[definition] == 2) note(SapFormat(kModule, 347, false, "s", definition.c_str()));
    linkFirst.emplace(definition, SapLink{WithoutTrailingWhiteSpace(Field(SapDeviceBarcodeTable, row, 25, 20)),
                                          WithoutTrailingWhiteSpace(Field(SapDeviceBarcodeTable, row, 26, 20))});
  }

  bool success = false;
  std::set<std::string> used;
  std::map<std::string, std::string> firstOf;  // print control to the definition that has it first
  for (int row = 0; row < SapBarcodeDefinitionTable.GetRowCount(); ++row) {
    const CSAPGenericTable& defs = SapBarcodeDefinitionTable;
    // Names are compared and shown without the field's padding.
    const std::string name = WithoutTrailingWhiteSpace(Field(defs, row, 12, 30));
    // A definition the model lists already is not listed again: SAP's definitions are the same
    // for every device type, and what an import brings is no change of the user's.
    if (model && !model->FindDefinition(name)) {
      auto* definition = model->Make<CNamedCodeDefinitionTreeElement>(name);
      definition->SetSystem(true);
      DefinitionFields f = definition->Fields();
      f.description = WithoutTrailingWhiteSpace(Field(defs, row, 13, 40));
      f.minChars = std::atoi(Field(defs, row, 14, 10).c_str());
      f.maxChars = std::atoi(Field(defs, row, 15, 10).c_str());
      f.width = DecimalValue(Field(defs, row, 16, 10));
      f.widthUnit = WithoutTrailingWhiteSpace(Field(defs, row, 17, 10));
      f.height = DecimalValue(Field(defs, row, 18, 10));
      f.heightUnit = WithoutTrailingWhiteSpace(Field(defs, row, 19, 10));
      f.verticalAlign = FlagSet(Field(defs, row, 20, 10));
      f.barcodeType = WithoutTrailingWhiteSpace(Field(defs, row, 21, 10));
      f.checkDigit = FlagSet(Field(defs, row, 22, 10));
      f.rotation = WithoutTrailingWhiteSpace(Field(defs, row, 23, 10));
      definition->SetFields(f);
      definition->text = WithoutTrailingWhiteSpace(Field(defs, row, 24, 40));
      model->AddDefinition(definition);
      model->MarkUnchanged(definition);
    }
    const int link = SapDeviceBarcodeTable.FindRow(deviceType, name);
    if (link < 0) continue;
    const std::string first = WithoutTrailingWhiteSpace(Field(SapDeviceBarcodeTable, link, 25, 20));
    const std::string second = WithoutTrailingWhiteSpace(Field(SapDeviceBarcodeTable, link, 26, 20));
    const int control = SapPrintControlTable.FindRow(deviceType, first);
    if (control < 0) {
      note(SapFormat(kModule, 349, false, "ss", name.c_str(), first.c_str()));
      continue;
    }
    // Two codes would write one print control, and one overwrite the other.
    const auto earlier = firstOf.find(first);
    if (earlier != firstOf.end()) {
      note(SapFormat(kModule, 348, false, "sss", name.c_str(), first.c_str(),
                     earlier->second.c_str()));
      continue;
    }
    firstOf[first] = name;
    std::string refusal;
    CNamedCodeTreeElement* code = NamedCodeFromPrintControl(*owner, control, name, first, second, &refusal);
    if (!refusal.empty()) note(refusal);
    if (code) code->SetDefinition(name);
    AddCode(config, code, view, item);
    used.insert(first);
    used.insert(second);
    success = true;
  }
  std::set<std::string> held;
  for (int row = 0; row < SapPrintControlTable.GetRowCount(); ++row) {
    const std::string name = WithoutTrailingWhiteSpace(Field(SapPrintControlTable, row, 29, 30));
    // The search finds the first row of a name only; a further one is not imported.
    if (!held.insert(name).second) {
      note(SapFormat(kModule, 346, false, "s", name.c_str()));
      continue;
    }
    if (used.count(name)) continue;
    std::string refusal;
    AddCode(config, NamedCodeFromPrintControl(*owner, row, name, name, "", &refusal), view, item);
    if (!refusal.empty()) note(refusal);
    used.insert(name);
  }
  // A configuration that keeps another name must not be exported under it as this device type;
  // nor one whose import failed, which holds what it held before under the device type's name.
  const bool renamed = config.GetName() == deviceType || config.Rename(deviceType);
  // A failure drops the start-up's configuration, which stands for the device type before its
  // import, with the whole tree: that one leaves no export.
  const bool leavesExport = config.ExportFlag() && !config.ExistsInSap();
  if (renamed && success) {
    // What SAP keeps is this device type's only once the configuration stands for it.
    config.SetSapPrintControls(held);
    config.SetSapLinks(linkFirst);
    config.SetExistsInSap(true);
    // Holding only what SAP holds, it is no work of the user's: closing loses nothing of it.
    if (model && !config.IsModified()) model->MarkUnchanged(&config);
  } else if (renamed) {
    config.SetExistsInSap(false);
    config.SetExportFlag(false);
  } else {
    const bool wasExported = config.ExportFlag();
    config.SetExistsInSap(false);
    config.SetExportFlag(false);
    if (wasExported) TellLeftOutOfExport(config, deviceType);
  }
  if (CurrentTreeList && view) CurrentTreeList->RefreshTree(view);
  // Names stay code page 1252 bytes here, as in every reason the record keeps.
  const std::string& type = deviceType;
  const std::string rows = refused.empty() ? std::string() : SapFormat(kModule, 335, false, "ss", type.c_str(), refused.c_str() + 1);
  if (!success) {
    // The caller shows the failure with its reason, and the refused rows with it.
    connection.lastErrorText = SapFormat(kModule, 336, false, "s", type.c_str()) + (rows.empty() ? "" : "\n" + rows);
    // A configuration renamed so leaves the export: the user learns it with the reason.
    if (renamed && leavesExport)
      connection.lastErrorText += "\n" + SapFormat(kModule, 367, false, "s", config.GetName().c_str());
  } else if (!rows.empty()) {
    MessageBoxA(ConfigMessageOwner, ShownName(rows).c_str(), ConfigText(200, 7).c_str(), MB_OK | MB_ICONWARNING);
  }
  return success;
}
