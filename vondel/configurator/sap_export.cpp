#include "vondel/configurator/sap_export.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "common/log.h"
#include "platform/win32.h"
#include "vondel/configurator/config_text.h"
#include "vondel/configurator/rfc_client.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/sap_import.h"
#include "vondel/configurator/sap_table.h"
#include "vondel/configurator/sap_texts.h"
#include "vondel/configurator/tree_model.h"

namespace {

// A value inside a quoted literal of the program: every apostrophe doubled, so that no value
// can end the literal and add a statement.
std::string Quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

const char* Plural(int n) { return n == 1 ? "" : "s"; }

// What every stored value begins with: the print control prints a barcode.
const char kValuePrefix[] = "b%";

// SAP keeps a value with a control byte hex-encoded with the hex flag set, so that no control
// byte ever stands in the program text.
bool HoldsControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < ' ' || u == 0x7F;
  });
}

std::string HexEncoded(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    hex += kDigits[u >> 4];
    hex += kDigits[u & 0x0F];
  }
  return hex;
}

// A literal too long for one program line, in pieces joined by "&" over continuation lines.
// A piece never ends between the two apostrophes of a doubled one.
void AddLiteralRows(SapExportBatch& batch, const std::string& literal) {
  size_t next = 0;
  int format = 9;
  do {
    const size_t room = kSapProgramLineLength - SapFormat(205, format, true, "s", "").size();
    std::string piece;
    size_t quotedLength = 0;
    for (; next < literal.size(); ++next) {
      const size_t cost = literal[next] == '\'' ? 2 : 1;
      if (quotedLength + cost > room) break;
      piece += literal[next];
      quotedLength += cost;
    }
    // A format that leaves no room: the whole rest, which the batch refuses as too long.
    if (piece.empty() && next < literal.size()) {
      piece = literal.substr(next);
      next = literal.size();
    }
    batch.AddRow(SapFormat(205, format, true, "s", Quoted(piece).c_str()));
    format = 10;
  } while (next < literal.size());
  batch.AddRow(SapNeutral(205, 11));
}

// The window whose export is running: its boxes are shown over it.
HWND g_boxOwner = nullptr;

int Box(const std::string& text, int captionModule, int captionId, UINT type) {
  return MessageBoxA(g_boxOwner, text.c_str(), SapText(captionModule, captionId), type);
}

// Text after `intro` when there is a last error text, else the text for none.
std::string WithLastError(const RfcConnectionRecord& connection, int intro, int none) {
  const std::string& error = connection.GetLastErrorText();
  return error.empty() ? std::string(SapText(201, none)) : SapText(201, intro) + error;
}

std::vector<std::string> OutputLines(const char* output, int size) {
  std::vector<std::string> lines;
  std::string current;
  for (int i = 0; i < size; ++i) {
    if (output[i] == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += output[i];
    }
  }
  return lines;
}

bool EndsWith(const std::string& text, const char* end) {
  const std::string e = end;
  return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

// A line the batch refused stops the export: the box names the configuration and the named
// code (when one) whose line it was.
bool RefusedBy(const SapExportBatch& batch, const CConfigTreeElement& config, const CNamedCodeTreeElement* code) {
  if (batch.Refusal().empty()) return false;
  const std::string configName = ShownName(config.GetName());
  Box(code ? SapFormat(202, 75, false, "sss", ShownName(code->GetName()).c_str(), configName.c_str(),
                       batch.Refusal().c_str())
           : SapFormat(202, 76, false, "ss", configName.c_str(), batch.Refusal().c_str()),
      201, 7, MB_OK | MB_ICONSTOP);
  return true;
}

}  // namespace

bool SapExportBatch::AddRow(const std::string& line) {
  if (!m_refusal.empty()) return false;
  const bool control = HoldsControlByte(line);
  // Never cut: a cut line could end inside a literal after half of a doubled apostrophe.
  if (control || line.size() > static_cast<size_t>(kSapProgramLineLength)) {
    m_refusal = SapText(1, control ? 95 : 91);
    LogLine(1, "%s\n", m_refusal.c_str());
    return false;
  }
  m_rows.push_back(line);
  return true;
}

std::string SapExportBatch::ProgramText() const {
  std::string program;
  for (int id = 65; id <= 69; ++id) program += SapNeutral(1, id);
  for (const std::string& row : m_rows) program += row + "\n";
  return program;
}

bool SapExportBatch::Send() {
  if (!m_refusal.empty()) return false;
  std::vector<char> output(kSapTextBufferSize);
  int size = kSapTextBufferSize;
  if (RunRemoteProgram(m_connection, ProgramText().c_str(), output.data(), &size) != kRemoteRunOk) return false;
  const std::vector<std::string> lines = OutputLines(output.data(), size);
  // Only an explicit success line counts: a short or missing answer is no proof of success.
  const std::string third = lines.size() >= 3 ? lines[2] : std::string();
  if (third.compare(0, 11, SapNeutral(1, 71), 0, 11) == 0 && EndsWith(third, SapNeutral(1, 72))) {
    LogLine(1, "%s\n", SapFormat(1, 73, false, "s", third.c_str()).c_str());
    m_connection.lastErrorText = third;
    return false;
  }
  if (third.compare(0, 16, SapNeutral(1, 74), 0, 16) == 0 && EndsWith(third, SapNeutral(1, 75))) {
    LogLine(1, "%s\n", SapFormat(1, 76, false, "s", third.c_str()).c_str());
    m_connection.lastErrorText = third;
    return false;
  }
  const std::string success = SapNeutral(1, 70);
  if (lines.size() < 3 || third.compare(0, success.size(), success) != 0) {
    m_connection.lastErrorText = SapFormat(1, 93, false, "s", std::string(output.data(), static_cast<size_t>(size)).c_str());
    LogLine(1, "%s\n", m_connection.lastErrorText.c_str());
    return false;
  }
  return true;
}

bool CountChanges(const CNamedCodeTreeElement& code, const CConfigTreeElement& config, ExportCounts& counts) {
  if (code.WasRemovedFrom(config)) {
    if (config.DeletesFromSap(code)) ++counts.removedCodes;
  } else if (!code.ExistsInSap()) {
    ++counts.newCodes;
  } else if (code.SapPrintControl() != code.PrintControlName()) {
    // Renamed since it was written: its print control moves.
    ++counts.newCodes;
    ++counts.removedCodes;
  } else if (code.IsModified()) {
    ++counts.changedCodes;
  }
  return true;
}

bool CheckExport(const CConfigTreeElement& config, ExportCounts& counts) {
  if (!config.ExportFlag()) return true;
  ++counts.count;
  if (!config.IsModified()) return true;
  ++counts.modified;
  bool result = true;
  for (const CTreeElement* child : config.AllChildren()) {
    const auto* code = dynamic_cast<const CNamedCodeTreeElement*>(child);
    if (!code) continue;
    std::string reason;
    // A code SAP holds under its print control, or one whose print control the export removes,
    // keeps the name SAP gave it: SAP's print-control names may be longer than a name typed here.
    const bool namedBySap = code->ExistsInSap() && (code->WasRemovedFrom(config) ||
                                                    code->SapPrintControl() == code->PrintControlName());
    if (!namedBySap && !code->ValidateName(code->GetName(), reason)) {
      Box(SapFormat(202, 73, false, "ss", ShownName(code->GetName()).c_str(), ShownName(config.GetName()).c_str()),
          202, 74, MB_OK);
      result = false;
    } else if (!config.ExistsInSap()) {
      counts.newDeviceType = true;
    } else {
      result = CountChanges(*code, config, counts) && result;
    }
  }
  return result;
}

void CountSentCodes(const CConfigTreeElement& config, ExportCounts& counts) {
  if (!config.ExportFlag()) return;
  if (!config.ExistsInSap()) {
    counts.newDeviceType = true;
    return;
  }
  for (const CNamedCodeTreeElement* code : config.NamedCodes())
    if (!code->ExistsInSap() || code->SapPrintControl() != code->PrintControlName()) ++counts.newCodes;
}

bool CheckImportsAgain(const CConfigTreeElement& config, const std::set<std::string>& definitions) {
  if (!config.ExportFlag() || config.ImportsAfterExport(definitions)) return true;
  std::string names;
  for (const std::string& name : definitions) names += (names.empty() ? "" : ", ") + ShownName(name);
  Box(SapFormat(202, 338, false, "ss", ShownName(config.GetName()).c_str(), names.c_str()), 202, 74,
      MB_OK | MB_ICONSTOP);
  return false;
}

bool CheckPrintControls(const CConfigTreeElement& config) {
  if (!config.ExportFlag()) return true;
  const std::string configName = ShownName(config.GetName());
  const std::vector<CNamedCodeTreeElement*>& codes = config.NamedCodes();
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string control = codes[i]->PrintControlName();
    const std::string name = ShownName(codes[i]->GetName());
    for (size_t j = 0; j < i; ++j) {
      if (codes[j]->PrintControlName() != control) continue;
      Box(SapFormat(202, 333, false, "ssss", ShownName(codes[j]->GetName()).c_str(), name.c_str(), configName.c_str(),
                    ShownName(control).c_str()),
          202, 74, MB_OK | MB_ICONSTOP);
      return false;
    }
    if (config.KeepsForeignPrintControl(control)) {
      Box(SapFormat(202, 334, false, "sss", name.c_str(), configName.c_str(), ShownName(control).c_str()), 202, 74,
          MB_OK | MB_ICONSTOP);
      return false;
    }
  }
  return true;
}

namespace {

// SAP pads the plain field with blanks: a value with a control byte, a zero byte or a blank at
// its end goes hex-encoded, so that every byte comes back. A value SAP held hex-encoded stays so
// until the user edits it.
bool SentHexEncoded(const CNamedCodeTreeElement& code) {
  const std::string& value = code.GetEffectiveCode();
  return HoldsControlByte(value) || (!value.empty() && value.back() == ' ') ||
         (code.HexInSap() && code.GetEditedCode().empty());
}

// The print control's type and value for the code: an unedited value as SAP held it, an edited
// one as type 5 behind "b%".
char SentType(const CNamedCodeTreeElement& code) { return code.GetEditedCode().empty() ? code.TypeInSap() : '5'; }
std::string SentPrefix(const CNamedCodeTreeElement& code) {
  return code.GetEditedCode().empty() ? code.PrefixInSap() : std::string(kValuePrefix);
}
std::string SentValue(const CNamedCodeTreeElement& code) { return SentPrefix(code) + code.GetEffectiveCode(); }

// After the send: SAP holds the code as it went, so that the next export writes it back so.
void RecordSentForm(CNamedCodeTreeElement& code) {
  const bool hex = SentHexEncoded(code);
  const char type = SentType(code);
  const std::string prefix = SentPrefix(code);
  code.SetHexInSap(hex);
  code.SetFormInSap(type, prefix);
}

// A configuration the export would create as a new device type under a name SAP holds: SAP
// refuses the whole program. Stop before, and say so.
bool CheckNewDeviceTypeName(const CConfigTreeElement& config, const std::vector<std::string>& deviceTypes) {
  if (!config.ExportFlag() || config.ExistsInSap() ||
      std::find(deviceTypes.begin(), deviceTypes.end(), config.GetName()) == deviceTypes.end())
    return true;
  const std::string name = ShownName(config.GetName());
  Box(SapFormat(202, 364, false, "ss", name.c_str(), name.c_str()), 202, 74, MB_OK | MB_ICONSTOP);
  return false;
}

// The characters SAP's print-control field would hold for the code.
size_t StoredLength(const CNamedCodeTreeElement& code) {
  const size_t plain = SentValue(code).size();
  return SentHexEncoded(code) ? 2 * plain : plain;
}

// SAP refuses the whole program when one value does not fit its field: stop before anything is
// sent, naming the code, its length and the field's (read from SAP's description of the table).
bool FitsPrintControlField(const CNamedCodeTreeElement& code, const CConfigTreeElement& config) {
  const SapTableStructure& s = SapPrintControlTable.Structure();
  const int field = s.FieldIndex(SapNeutral(202, 11));
  if (field < 0) return true;
  const int limit = s.lengths[static_cast<size_t>(field)];
  const size_t length = StoredLength(code);
  if (length <= static_cast<size_t>(limit)) return true;
  const std::string control = ShownName(code.PrintControlName());
  const std::string reason = SapFormat(202, SentHexEncoded(code) ? 362 : 361, false, "sdd", control.c_str(),
                                       static_cast<int>(length), limit);
  Box(SapFormat(202, 75, false, "sss", ShownName(code.GetName()).c_str(), ShownName(config.GetName()).c_str(),
                reason.c_str()),
      201, 7, MB_OK | MB_ICONSTOP);
  return false;
}

}  // namespace

void WriteExportRows(const CNamedCodeTreeElement& code, SapExportBatch& batch, const std::string& deviceType) {
  const std::string& value = code.GetEffectiveCode();
  const std::string stored = SentValue(code);
  const bool hex = SentHexEncoded(code);
  batch.AddRow(SapFormat(205, 1, true, "ssss", Quoted(deviceType).c_str(), Quoted(code.PrintControlName()).c_str(),
                         std::string(1, SentType(code)).c_str(), hex ? "X" : " "));
  if (hex) {
    AddLiteralRows(batch, HexEncoded(stored));
    return;
  }
  const std::string line = SapFormat(205, 7, true, "s", Quoted(value).c_str());
  if (stored == kValuePrefix + value && line.size() <= static_cast<size_t>(kSapProgramLineLength)) batch.AddRow(line);
  else AddLiteralRows(batch, stored);
}

bool ExportConfigRows(CConfigTreeElement& config, SapExportBatch& batch, bool force, int& exported,
                      const std::set<std::string>& definitions) {
  if (config.Description().empty()) config.SetDescription(SapNeutral(202, 31));
  if (!config.ExportFlag() || (!force && !config.IsModified())) return true;
  const std::string& name = config.GetName();
  if (!config.ExistsInSap()) {
    if (name.empty() || (name[0] != 'Y' && name[0] != 'Z')) {
      Box(SapFormat(202, 36, false, "s", name.c_str()), 202, 37, MB_OK | MB_ICONSTOP);
      return false;
    }
    for (int id = 38; id <= 63; ++id) batch.AddRow(SapNeutral(202, id));
    batch.AddRow(SapFormat(202, 64, true, "s", Quoted(config.Description()).c_str()));
    batch.AddRow(SapFormat(202, 65, true, "s", Quoted(name).c_str()));
    batch.AddRow(SapNeutral(202, 66));
  }
  if (!LoadSapTables(batch.Connection(), name)) {
    Box(SapFormat(202, 69, false, "s", ShownName(name).c_str()) + batch.Connection().GetLastErrorText(), 202, 37,
        MB_OK | MB_ICONSTOP);
    return false;
  }
  batch.AddRow(SapFormat(202, 70, true, "s", name.c_str()));
  batch.AddRow(SapFormat(202, 71, true, "s", Quoted(name).c_str()));
  if (RefusedBy(batch, config, nullptr)) return false;
  // No link may lead to a print control that is gone, nor find a code under a name it left; SAP
  // deletes no print control a link leads to, so the links go first.
  for (const std::string& definition : config.LinksDeletedByExport()) {
    batch.AddRow(SapFormat(205, 14, true, "ss", Quoted(name).c_str(), Quoted(definition).c_str()));
    if (RefusedBy(batch, config, nullptr)) return false;
  }
  // Deleted before the writes: a current code that took over the print control's name writes it
  // again.
  for (const std::string& control : config.PrintControlsDeletedByExport()) {
    batch.AddRow(SapFormat(205, 12, true, "ss", Quoted(name).c_str(), Quoted(control).c_str()));
    if (RefusedBy(batch, config, nullptr)) return false;
  }
  for (const std::string& control : config.SecondPrintControlsDeletedByExport(definitions)) {
    batch.AddRow(SapFormat(205, 12, true, "ss", Quoted(name).c_str(), Quoted(control).c_str()));
    if (RefusedBy(batch, config, nullptr)) return false;
  }
  for (const CNamedCodeTreeElement* code : config.NamedCodes()) {
    // Of a modified device type only what SAP does not hold as it is: a print control the user
    // did not touch keeps what SAP holds, also when another run changed it since the import.
    if (!force && code->ExistsInSap() && !code->IsModified() && code->SapPrintControl() == code->PrintControlName())
      continue;
    if (!FitsPrintControlField(*code, config)) return false;
    WriteExportRows(*code, batch, name);
    if (RefusedBy(batch, config, code)) return false;
  }
  // After its print control: SAP links only to a print control it holds.
  std::map<const CNamedCodeTreeElement*, std::string> seconds = config.LinkSecondPrintControls(definitions);
  for (const CNamedCodeTreeElement* code : config.CodesLinkedByExport(definitions)) {
    batch.AddRow(SapFormat(205, 13, true, "ssss", Quoted(name).c_str(), Quoted(code->GetName()).c_str(),
                           Quoted(code->PrintControlName()).c_str(), Quoted(seconds[code]).c_str()));
    if (RefusedBy(batch, config, code)) return false;
  }
  ++exported;
  return true;
}

bool ExportTreeToSap(CTreeList& model, RfcConnectionRecord& connection, HWND owner) {
  struct OwnerScope {
    explicit OwnerScope(HWND window) { g_boxOwner = window; }
    ~OwnerScope() { g_boxOwner = nullptr; }
  } ownerScope(owner);
  if (!TestSapConnection(connection)) {
    Box(SapText(201, 5) + std::string(SapText(201, 6)) + connection.GetLastErrorText(), 201, 7, MB_OK);
    return false;
  }
  std::vector<std::string> names, descriptions;
  if (!ReadDeviceTypeList(connection, names, descriptions)) {
    Box(SapText(201, 8) + WithLastError(connection, 9, 10), 201, 7, MB_OK | MB_ICONSTOP);
    return false;
  }
  std::string reason;
  if (!CheckRemoteExecution(connection, reason)) {
    Box(SapFormat(201, 11, false, "s", reason.c_str()), 201, 7, MB_OK);
    return false;
  }
  std::set<std::string> definitions;
  if (!ReadSapDefinitionNames(connection, definitions)) {
    Box(SapText(202, 337) + WithLastError(connection, 9, 10), 201, 7, MB_OK | MB_ICONSTOP);
    return false;
  }
  ExportCounts counts;
  bool checked = true;
  for (CConfigTreeElement* config : model.Configs()) checked = CheckExport(*config, counts) && checked;
  // A named code that failed its check would be sent under a name SAP cannot take.
  if (!checked) return false;
  // With none modified every export-flagged configuration is sent as it is.
  if (counts.modified == 0)
    for (CConfigTreeElement* config : model.Configs()) CountSentCodes(*config, counts);
  // Only the configurations that are sent: with none modified, every export-flagged one.
  for (CConfigTreeElement* config : model.Configs())
    if ((counts.modified == 0 || config->IsModified()) &&
        (!CheckNewDeviceTypeName(*config, names) || !CheckPrintControls(*config) ||
         !CheckImportsAgain(*config, definitions)))
      return false;

  std::string summary = SapFormat(201, 12, false, "dsds", counts.count, Plural(counts.count), counts.modified,
                                  Plural(counts.modified));
  if (counts.newDeviceType) {
    summary += SapText(201, 13);
  } else {
    const int figures[3][2] = {{14, counts.newCodes}, {15, counts.changedCodes}, {16, counts.removedCodes}};
    for (const auto& [id, n] : figures)
      if (n > 0) summary = SapFormat(201, id, false, "sd", summary.c_str(), n);
  }
  // Work the export leaves behind is named, so that no one takes it for sent.
  for (const CConfigTreeElement* config : model.Configs()) {
    if (config->ExportFlag() || config->IsDeleted() || config->NamedCodes().empty() || !model.HasChanges(config))
      continue;
    summary += SapFormat(202, 363, false, "s", ShownName(config->GetName()).c_str());
  }
  summary += SapText(201, 190);
  if (Box(summary, 201, 7, MB_YESNO) != IDYES) return true;

  SapExportBatch batch(connection);
  const bool force = counts.modified == 0;
  int exported = 0;
  std::vector<CConfigTreeElement*> included;
  for (CConfigTreeElement* config : model.Configs()) {
    const bool takesPart = config->ExportFlag() && (force || config->IsModified());
    if (!ExportConfigRows(*config, batch, force, exported, definitions)) return false;
    if (takesPart) included.push_back(config);
  }
  const bool sent = batch.Send();
  // SAP's print controls may have changed: the next import reads them again.
  SapDeviceBarcodeTable.Clear();
  SapPrintControlTable.Clear();
  if (sent) {
    // What was sent now exists in SAP: a second export must not create it again, nor count or
    // delete removed print controls again; and closing Vondel loses none of it.
    for (CConfigTreeElement* config : included) {
      for (CNamedCodeTreeElement* code : config->NamedCodes()) RecordSentForm(*code);
      config->MarkExported(definitions);
    }
    model.MarkExported(included);
    Box(SapFormat(201, 17, false, "ds", exported, Plural(exported)), 201, 7, MB_OK);
  } else {
    Box(SapText(201, 18) + WithLastError(connection, 19, 20), 201, 7, MB_OK | MB_ICONSTOP);
  }
  return true;
}
