// Random sequences of a user's steps in the configurator, against the SAP system stand-in: new
// codes, renames, copies within and across configurations, moves there and back, deletes,
// re-adds under the same name, edits of one field, imports over CURRENT and into new
// configurations, failed imports, the predefined tree, several exports in one run and new runs.
// Beside the program's tree the test keeps its own picture of what the user did; after every
// export it checks:
//  (a) SAP holds what it held before plus exactly the changes the program reported, byte for
//      byte: a row changes only for a code the user changed, device types the user did not
//      touch keep every row, and the summary counts what SAP then holds;
//  (b) a fresh import of every device type the user exported succeeds without a new warning and
//      shows the names and values the user left;
//  (c) the program reports the tree as unchanged only when its configurations are what SAP
//      holds (or as the program built them), and, once they all are, it does report so;
//  (d) SAP refuses no program that the export sends: what cannot be stored is stopped before.
// QUELLOR_MODEL_SEED and QUELLOR_MODEL_SEQUENCES choose the random sequences (a fixed seed by
// default, so that a run is reproducible); QUELLOR_MODEL_SHRINK=1 shortens a failing sequence
// to the steps its fault needs. A failing sequence is printed as a replay list for the table of
// fixed sequences below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "common/translate.h"
#include "rfc_test_support.h"
#include "vondel/configurator/sap_export.h"
#include "vondel/configurator/sap_import.h"
#include "vondel/configurator/sap_table.h"
#include "vondel/configurator/tree_model.h"
#include "vondel/request_builder.h"

namespace {

std::string Text(int module, int id) { return TheTranslator().GetText(module, id, false); }
std::string Neutral(int module, int id) { return TheTranslator().GetText(module, id, true); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using Codes = std::multiset<std::pair<std::string, std::string>>;  // name, value

std::string Show(const Codes& codes) {
  std::string text;
  for (const auto& [name, value] : codes) text += "  " + name + " = " + value + "\n";
  return text;
}

Codes Minus(const Codes& a, const Codes& b) {
  Codes rest = a;
  for (const auto& item : b) {
    const auto it = rest.find(item);
    if (it != rest.end()) rest.erase(it);
  }
  return rest;
}

// ---------------------------------------------------------------------------------------------
// Message boxes: every box is recorded; the export's summary is confirmed, any other question
// answered No, every other box OK. Which boxes a step may show is the step's to judge.

struct SeenBox {
  std::string caption, text;
  UINT type;
};

class BoxRecorder {
 public:
  BoxRecorder() : m_outer(Current()) {
    Current() = this;
    m_previous = SetMessageBoxHandler(&Handle);
  }
  ~BoxRecorder() {
    SetMessageBoxHandler(m_previous);
    Current() = m_outer;
  }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<SeenBox> seen;

 private:
  static BoxRecorder*& Current() {
    static BoxRecorder* current = nullptr;
    return current;
  }
  static int Handle(HWND, const char* text, const char* caption, UINT type) {
    Current()->seen.push_back({caption ? caption : "", text ? text : "", type});
    if ((type & 0x0F) == MB_YESNO) return Contains(text, Text(201, 190)) ? IDYES : IDNO;
    return IDOK;
  }
  BoxRecorder* m_outer;
  MessageBoxHandler m_previous = nullptr;
};

// ---------------------------------------------------------------------------------------------
// What SAP holds: the rows of the data file, each field without the blanks SAP pads it with,
// and every other line.

struct SapRows {
  std::vector<std::vector<std::string>> rows;  // table, then the fields
  std::vector<std::string> other;

  static SapRows Read(const std::string& path) {
    SapRows s;
    for (const std::string& line : rfctest::Lines(rfctest::ReadFile(path))) {
      if (line.rfind("row\t", 0) != 0) {
        s.other.push_back(line);
        continue;
      }
      std::vector<std::string> fields;
      std::stringstream in(line.substr(4));
      std::string field;
      while (std::getline(in, field, '\t')) fields.push_back(field.substr(0, field.find_last_not_of(' ') + 1));
      s.rows.push_back(fields);
    }
    return s;
  }
  // The rows of a table that belong to the device type (its first field), joined.
  std::multiset<std::string> Of(const std::string& table, const std::string& deviceType) const {
    std::multiset<std::string> out;
    for (const auto& r : rows)
      if (r[0] == table && r.size() > 1 && r[1] == deviceType) out.insert(Join(r));
    return out;
  }
  std::multiset<std::string> Table(const std::string& table) const {
    std::multiset<std::string> out;
    for (const auto& r : rows)
      if (r[0] == table) out.insert(Join(r));
    return out;
  }
  // Print control name to its row, of one device type.
  std::map<std::string, std::string> PrintControls(const std::string& deviceType) const {
    std::map<std::string, std::string> out;
    for (const auto& r : rows)
      if (r[0] == "ZBCPCTRL" && r.size() > 2 && r[1] == deviceType) out.emplace(r[2], Join(r));
    return out;
  }
  // Links of one device type: their rows with the first print control of each.
  std::map<std::string, std::string> Links(const std::string& deviceType) const {
    std::map<std::string, std::string> out;
    for (const auto& r : rows)
      if (r[0] == "ZBCDEVBC" && r.size() > 3 && r[1] == deviceType) out.emplace(Join(r), r[3]);
    return out;
  }
  std::set<std::string> DeviceTypes() const {
    std::set<std::string> out;
    for (const auto& r : rows)
      if ((r[0] == "TSP0A" || r[0] == "TSP0B" || r[0] == "ZBCDEVBC" || r[0] == "ZBCPCTRL") && r.size() > 1)
        out.insert(r[1]);
    return out;
  }
  bool HoldsDeviceType(const std::string& name) const {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const auto& r) { return r[0] == "TSP0A" && r.size() > 1 && r[1] == name; });
  }
  static std::string Join(const std::vector<std::string>& r) {
    std::string out;
    for (const std::string& f : r) out += f + "|";
    return out;
  }
};

template <typename Set>
std::string Difference(const Set& before, const Set& after) {
  std::string text;
  for (const auto& r : before)
    if (!after.count(r)) text += "  - " + r + "\n";
  for (const auto& r : after)
    if (!before.count(r)) text += "  + " + r + "\n";
  return text;
}

// What a fresh import of a device type shows, as a new run of the program would import it.
struct Picture {
  bool ok = false;
  Codes codes;
  std::map<std::string, std::pair<std::string, std::string>> byPrintControl;
  std::set<std::string> warnings;  // lines of the boxes and of the failure's reason
};

// ---------------------------------------------------------------------------------------------
// The edit of one field in the main dialog: the dialog shows the code, the user types a new
// height, the dialog's parameters go back to the code.

std::string DialogParameters(const std::string& list) {
  TestSettings s;
  ApplyDeviceParameters(s, list);
  return BuildRequestParameters(s, TheBinding().libraryFeatureFlags);
}

std::string DialogEditOfHeight(const CNamedCodeTreeElement& code, int height) {
  NamedCodeState state;
  const std::string stored = code.GetCode(), effective = code.GetEffectiveCode();
  state.Select(stored, DialogParameters(stored), effective, DialogParameters(effective));
  TestSettings s;
  ApplyDeviceParameters(s, effective);
  s.H = height;
  return state.EditFor(BuildRequestParameters(s, TheBinding().libraryFeatureFlags));
}

// What the user means by the edit: the first height item's number replaced whole, its unit
// kept, everything else as it was. Empty when the list has no height before its data.
std::string WithHeight(const std::string& list, int height, int* shown = nullptr) {
  size_t at = 0;
  while (at < list.size()) {
    if (list.compare(at, 2, "d=") == 0 || list.compare(at, 2, "D=") == 0) return "";
    const size_t comma = list.find(',', at);
    const size_t end = comma == std::string::npos ? list.size() : comma;
    if (list.compare(at, 2, "H=") == 0) {
      size_t n = at + 2;
      const size_t digits = n;
      while (n < end && std::isdigit(static_cast<unsigned char>(list[n]))) ++n;
      if (n == digits) return "";
      if (shown) *shown = std::atoi(list.c_str() + digits);
      if (n + 1 < end && list[n] == '.' && std::isdigit(static_cast<unsigned char>(list[n + 1]))) {
        ++n;
        while (n < end && std::isdigit(static_cast<unsigned char>(list[n]))) ++n;
      }
      return list.substr(0, digits) + std::to_string(height) + list.substr(n);
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return "";
}

// The main dialog as a new named code meets it: its current parameters.
class ParametersHost : public INamedCodeHost {
 public:
  void ShowNamedCode(INamedCode*, const std::string&, const std::string&) override {}
  std::string CurrentParameters() const override { return "C=39,B=0,H=15,S1=4,d="; }
  void NamesChanged() override {}
};

// ---------------------------------------------------------------------------------------------
// Steps: "verb|argument|...", the way a replay list writes them.

std::vector<std::string> Split(const std::string& step) {
  std::vector<std::string> parts;
  std::stringstream in(step);
  std::string part;
  while (std::getline(in, part, '|')) parts.push_back(part);
  return parts;
}

const char* const kParameters = "C=128,B=0,H=10,d=";

// One run of the configurator as the user drives it, with the test's picture of what the user
// did beside the program's tree.
class Session {
 public:
  Session(RfcConnectionRecord record, std::string dataPath, std::function<void(const std::string&)> choose)
      : m_record(std::move(record)), m_data(std::move(dataPath)), m_choose(std::move(choose)) {}

  // Runs a step; false when it does not apply to the tree as it is (a name that is not there).
  bool Run(const std::string& step) {
    const std::vector<std::string> a = Split(step);
    m_step = step;
    const std::string& verb = a.at(0);
    bool applied = true;
    if (verb == "start") applied = Start(a.at(1));
    else if (!m_model) applied = false;
    else if (verb == "new") applied = NewCode(a.at(1));
    else if (verb == "rename") applied = RenameCode(a.at(1), a.at(2), a.at(3));
    else if (verb == "rename-config") applied = RenameConfig(a.at(1), a.at(2));
    else if (verb == "copy") applied = Copy(a.at(1), a.at(2), a.size() > 3 ? a[3] : std::string());
    else if (verb == "move") applied = Move(a.at(1), a.at(2), a.at(3));
    else if (verb == "delete") applied = Delete(a.at(1), a.at(2));
    else if (verb == "edit") applied = Edit(a.at(1), a.at(2), std::atoi(a.at(3).c_str()));
    else if (verb == "import") applied = Import(a.at(1), a.at(2));
    else if (verb == "newconfig") applied = NewConfig();
    else if (verb == "export") applied = Export();
    else ADD_FAILURE() << "unknown step " << step;
    if (applied && m_failure.empty()) CheckTree();
    return applied;
  }

  // The first fault found: its kind, then what was seen.
  const std::string& Failure() const { return m_failure; }
  const std::string& Kind() const { return m_kind; }

  // For the generator: the tree as the user sees it.
  struct ShadowCode {
    CNamedCodeTreeElement* node;
    std::string name, value;
  };
  struct ShadowConfig {
    CConfigTreeElement* node;
    std::string name;
    std::vector<ShadowCode> codes;
    bool exportable = false;  // "Export to SAP" writes it as the device type of its name
    bool inSap = false;       // it was imported from SAP or exported there
    bool imported = false;    // an import went into it
    bool readOnly = false;
    std::string builtName;    // as the start-up built it; empty for one made later
    Codes builtCodes;
    // The code nodes as SAP held them at the last import or export: a node that left and one
    // that came in are a delete and a new code, also under the same name and value.
    std::map<const CNamedCodeTreeElement*, std::pair<std::string, std::string>> synced;
    void Sync() {
      synced.clear();
      for (const ShadowCode& s : codes) synced[s.node] = {s.name, s.value};
    }
    Codes Left() const {
      Codes left;
      for (const auto& [node, code] : synced)
        if (std::none_of(codes.begin(), codes.end(), [node = node](const ShadowCode& s) { return s.node == node; }))
          left.insert(code);
      return left;
    }
    Codes Came() const {
      Codes came;
      for (const ShadowCode& s : codes)
        if (!synced.count(s.node)) came.insert({s.name, s.value});
      return came;
    }
    Codes Now() const {
      Codes c;
      for (const ShadowCode& s : codes) c.insert({s.name, s.value});
      return c;
    }
    bool AsBuilt() const { return !builtName.empty() && name == builtName && Now() == builtCodes; }
  };
  const std::vector<ShadowConfig>& Configs() const { return m_configs; }
  bool Started() const { return m_model != nullptr; }

 private:
  void Fail(const std::string& kind, const std::string& detail) {
    if (!m_failure.empty()) return;
    m_kind = kind;
    m_failure = kind + " after \"" + m_step + "\":\n" + detail;
  }
  void NoBoxes(const BoxRecorder& boxes, const std::string& why) {
    for (const SeenBox& b : boxes.seen) Fail("unexpected box", why + ": [" + b.caption + "] " + b.text);
  }

  ShadowConfig* Config(const std::string& name) {
    for (ShadowConfig& c : m_configs)
      if (c.name == name) return &c;
    return nullptr;
  }
  static ShadowCode* Code(ShadowConfig* config, const std::string& name) {
    if (!config) return nullptr;
    for (ShadowCode& c : config->codes)
      if (c.name == name) return &c;
    return nullptr;
  }

  // A fresh import of the device type, as a new run of the program would make it; kept until
  // an export changes SAP.
  const Picture& PictureOf(const std::string& deviceType) {
    const auto known = m_pictures.find(deviceType);
    if (known != m_pictures.end()) return known->second;
    ForgetTables();
    CTreeList list;
    CConfigTreeElement* config = list.Make<CConfigTreeElement>(Neutral(201, 189));
    config->SetExistsInSap(true);
    list.AddConfig(config);
    Picture p;
    RfcConnectionRecord record = m_record;
    {
      BoxRecorder boxes;
      m_choose(deviceType);
      p.ok = config->ImportFromSap(nullptr, nullptr, record, &list);
      for (const SeenBox& b : boxes.seen)
        for (const std::string& line : rfctest::Lines(b.text)) p.warnings.insert(line);
    }
    if (!p.ok)
      for (const std::string& line : rfctest::Lines(record.GetLastErrorText())) p.warnings.insert(line);
    for (const CNamedCodeTreeElement* code : config->NamedCodes()) {
      p.codes.insert({code->GetName(), code->GetCode()});
      p.byPrintControl[code->FirstPrintControl()] = {code->GetName(), code->GetCode()};
    }
    ForgetTables();
    return m_pictures[deviceType] = p;
  }
  static void ForgetTables() {
    SapBarcodeDefinitionTable.Clear();
    SapDeviceBarcodeTable.Clear();
    SapPrintControlTable.Clear();
  }

  // ------------------------------------------------------------------------------------------
  // The steps

  bool Start(const std::string& how) {
    ForgetTables();
    std::unique_ptr<CTreeList> model;
    {
      BoxRecorder boxes;
      if (how == "predefined") {
        model = CreateDefaultTree(kParameters);
      } else {
        m_choose(how);
        model = CreateTreeFromSap(m_record, nullptr, kParameters);
      }
      if (!model) return false;
      for (const SeenBox& b : boxes.seen)
        if (b.caption != Text(200, 7)) Fail("unexpected box", "start-up: [" + b.caption + "] " + b.text);
    }
    m_model = SetCurrentTreeList(std::move(model));
    m_configs.clear();
    for (CConfigTreeElement* c : m_model->Configs()) {
      ShadowConfig s{c, c->GetName(), {}, c->ExportFlag(), c->ExistsInSap(), false, c->IsReadOnly(), c->GetName(), {}, {}};
      for (CNamedCodeTreeElement* code : c->NamedCodes()) s.codes.push_back({code, code->GetName(), code->GetEffectiveCode()});
      s.builtCodes = s.Now();
      s.Sync();
      m_configs.push_back(s);
    }
    if (how != "predefined") {
      const Picture& p = PictureOf(how);
      if (m_configs.front().Now() != p.codes)
        Fail("import", "the start-up import shows\n" + Show(m_configs.front().Now()) + "SAP holds\n" + Show(p.codes));
    }
    return true;
  }

  bool NewCode(const std::string& configName) {
    ShadowConfig* config = Config(configName);
    if (!config || config->readOnly) return false;
    const std::vector<CNamedCodeTreeElement*> before = config->node->NamedCodes();
    BoxRecorder boxes;
    config->node->OnNewNamedCode(nullptr, nullptr);
    for (CNamedCodeTreeElement* code : config->node->NamedCodes()) {
      if (std::find(before.begin(), before.end(), code) != before.end()) continue;
      if (Code(config, code->GetName())) Fail("tree", "the new code takes the name of another: " + code->GetName());
      config->codes.push_back({code, code->GetName(), ParametersHost().CurrentParameters()});
      NoBoxes(boxes, "a new code");
    }
    return true;
  }

  bool RenameCode(const std::string& configName, const std::string& from, const std::string& to) {
    ShadowCode* code = Code(Config(configName), from);
    if (!code || code->node->IsReadOnly() || from == to) return false;
    BoxRecorder boxes;
    if (code->node->Rename(to)) {
      code->name = to;
      NoBoxes(boxes, "an accepted rename");
    }
    return true;
  }

  bool RenameConfig(const std::string& configName, const std::string& to) {
    ShadowConfig* config = Config(configName);
    if (!config || !config->node->CanRename() || configName == to) return false;
    BoxRecorder boxes;
    if (config->node->Rename(to)) {
      config->name = to;
      NoBoxes(boxes, "an accepted rename");
    }
    return true;
  }

  // Copy from the context menu (no target), or by dragging with Ctrl onto a configuration.
  bool Copy(const std::string& configName, const std::string& name, const std::string& targetName) {
    ShadowConfig* from = Config(configName);
    ShadowCode* code = Code(from, name);
    ShadowConfig* target = targetName.empty() ? from : Config(targetName);
    if (!code || !target) return false;
    if (targetName.empty() && code->node->IsReadOnly()) return false;  // its menu offers nothing
    BoxRecorder boxes;
    if (!targetName.empty() && !target->node->CanDrop(code->node, true)) return true;
    auto* copy = dynamic_cast<CNamedCodeTreeElement*>(code->node->CopyTo(nullptr, nullptr, targetName.empty() ? nullptr : target->node));
    if (copy) {
      target->codes.push_back({copy, copy->GetName(), code->value});
      NoBoxes(boxes, "an accepted copy");
    }
    return true;
  }

  // A drag without Ctrl onto another configuration, as the tree control carries it out.
  bool Move(const std::string& configName, const std::string& name, const std::string& targetName) {
    ShadowConfig* from = Config(configName);
    ShadowCode* code = Code(from, name);
    ShadowConfig* target = Config(targetName);
    if (!code || !target || from == target) return false;
    BoxRecorder boxes;
    CTreeElement* node = code->node;
    if (from->node->IsReadOnly() || !target->node->CanDrop(node, false) || target->node->HasChildNamed(node->GetName()))
      return true;
    // The control asks the target first; a refusal shows its own box.
    if (!target->node->TakesChild(*node, node->GetName())) return true;
    from->node->RemoveChild(node);
    target->node->AddChild(node);
    NoBoxes(boxes, "an accepted move");
    target->codes.push_back(*code);
    from->codes.erase(from->codes.begin() + (code - from->codes.data()));
    return true;
  }

  bool Delete(const std::string& configName, const std::string& name) {
    ShadowConfig* config = Config(configName);
    ShadowCode* code = Code(config, name);
    if (!code || code->node->IsReadOnly()) return false;
    BoxRecorder boxes;
    code->node->OnDelete(nullptr, nullptr);
    NoBoxes(boxes, "a delete");
    config->codes.erase(config->codes.begin() + (code - config->codes.data()));
    return true;
  }

  bool Edit(const std::string& configName, const std::string& name, int height) {
    ShadowCode* code = Code(Config(configName), name);
    int shown = 0;
    if (!code || WithHeight(code->value, height, &shown).empty() || shown == height) return false;
    BoxRecorder boxes;
    code->node->SetEditedCode(DialogEditOfHeight(*code->node, height));
    NoBoxes(boxes, "an edit");
    code->value = WithHeight(code->value, height);
    return true;
  }

  // "Import from SAP..." of a configuration.
  bool Import(const std::string& configName, const std::string& deviceType) {
    ShadowConfig* config = Config(configName);
    if (!config || config->imported || config->inSap || config->readOnly) return false;
    const Picture sap = PictureOf(deviceType);
    const std::vector<CNamedCodeTreeElement*> before = config->node->NamedCodes();
    bool ok;
    {
      BoxRecorder boxes;
      m_choose(deviceType);
      RfcConnectionRecord record = m_record;
      ok = config->node->ImportFromSap(nullptr, nullptr, record, m_model);
      for (const SeenBox& b : boxes.seen)
        if (b.caption != Text(200, 7)) Fail("unexpected box", "an import: [" + b.caption + "] " + b.text);
    }
    ForgetTables();
    Codes added;
    for (CNamedCodeTreeElement* code : config->node->NamedCodes()) {
      if (std::find(before.begin(), before.end(), code) != before.end()) continue;
      config->codes.push_back({code, code->GetName(), code->GetEffectiveCode()});
      added.insert({code->GetName(), code->GetEffectiveCode()});
    }
    if (added != sap.codes) Fail("import", "the import added\n" + Show(added) + "SAP holds\n" + Show(sap.codes));
    config->name = config->node->GetName();
    config->imported = true;
    // A failed import leaves the configuration out of the export, as does a name it keeps.
    config->exportable = ok && config->name == deviceType;
    config->inSap = config->exportable;
    if (ok) config->Sync();
    return true;
  }

  bool NewConfig() {
    CConfigTreeElement* config = m_model->CreateNewConfig();
    if (!config) return false;
    m_configs.push_back({config, config->GetName(), {}, false, false, false, false, "", {}, {}});
    return true;
  }

  // ------------------------------------------------------------------------------------------
  // The export and the checks after it

  bool Export() {
    const SapRows before = SapRows::Read(m_data);
    std::map<std::string, Picture> was;  // device type to its import before
    for (const ShadowConfig& c : m_configs)
      if (c.exportable && before.HoldsDeviceType(c.name)) was[c.name] = PictureOf(c.name);
    const std::string fileBefore = rfctest::ReadFile(m_data);
    std::vector<SeenBox> boxes;
    {
      BoxRecorder recorder;
      RfcConnectionRecord record = m_record;
      ExportTreeToSap(*m_model, record);
      boxes = recorder.seen;
    }
    const bool changed = rfctest::ReadFile(m_data) != fileBefore;
    if (changed) m_pictures.clear();
    const SeenBox* summary = nullptr;
    const SeenBox* outcome = nullptr;
    const std::string exported = Text(201, 17).substr(Text(201, 17).find("%s") + 2);
    for (const SeenBox& b : boxes) {
      if (Contains(b.text, Text(201, 190))) summary = &b;
      if (Contains(b.text, exported) || b.text.rfind(Text(201, 18), 0) == 0) outcome = &b;
    }
    const bool success = outcome && Contains(outcome->text, exported);
    if (!success) {
      if (changed) Fail("a: a failed export changed SAP", Difference(before.Table("ZBCPCTRL"), SapRows::Read(m_data).Table("ZBCPCTRL")));
      else if (summary && outcome) Fail("d: SAP refused the export", outcome->text);
      else if (boxes.empty()) Fail("export", "the export stopped without a word");
      CheckUnchangedClaim(false);
      return true;
    }
    const SapRows after = SapRows::Read(m_data);
    CheckRows(before, after, was, summary ? summary->text : std::string());
    for (ShadowConfig& c : m_configs) {
      if (!c.exportable || !after.HoldsDeviceType(c.name)) continue;
      c.inSap = true;
      c.Sync();
    }
    CheckUnchangedClaim(true);
    return true;
  }

  // (a) and (b): SAP holds what it held plus the user's changes, and imports them back.
  void CheckRows(const SapRows& before, const SapRows& after, const std::map<std::string, Picture>& was,
                 const std::string& summary) {
    // The device types the user changed: an exported configuration that differs from SAP.
    std::map<std::string, const ShadowConfig*> touched;
    bool created = false;
    for (const ShadowConfig& c : m_configs) {
      if (!c.exportable) continue;
      const auto w = was.find(c.name);
      // The predefined configuration as it was built is no work of the user's: beside a
      // modified one it is not sent, and not created.
      if (w == was.end() && c.AsBuilt() && !after.HoldsDeviceType(c.name)) continue;
      if (w == was.end()) created = true;
      if (w == was.end() || w->second.codes != c.Now() || !c.Left().empty() || !c.Came().empty()) touched[c.name] = &c;
    }
    // Everything but the device types' rows stays; definitions may only be added.
    if (before.other != after.other) Fail("a: SAP changed outside the device types", "");
    for (const std::string& r : before.Table("ZBCDEF"))
      if (!after.Table("ZBCDEF").count(r)) Fail("a: a barcode definition changed", r);
    std::set<std::string> types = before.DeviceTypes();
    for (const std::string& t : after.DeviceTypes()) types.insert(t);
    for (const std::string& type : types) {
      for (const char* table : {"TSP0A", "TSP0B", "ZBCDEVBC", "ZBCPCTRL"}) {
        const bool byUser = touched.count(type) && (std::string(table) == "ZBCDEVBC" || std::string(table) == "ZBCPCTRL");
        const bool createdNow = touched.count(type) && !before.HoldsDeviceType(type);
        if (byUser || createdNow || before.Of(table, type) == after.Of(table, type)) continue;
        Fail("a: a device type the user did not change was written",
             type + " in " + table + ":\n" + Difference(before.Of(table, type), after.Of(table, type)));
      }
    }
    if (!m_failure.empty()) return;
    // (b) first: what the user sees again when a device type is imported.
    std::map<std::string, Picture> now;
    const Picture none;
    for (const auto& [type, config] : touched) {
      const Picture& p = now[type] = PictureOf(type);
      if (!p.ok) {
        std::string why;
        for (const std::string& w : p.warnings) why += "  " + w + "\n";
        Fail("b: the exported device type does not import", type + ":\n" + why);
        return;
      }
      const Picture& old = was.count(type) ? was.at(type) : none;
      for (const std::string& w : p.warnings)
        if (!old.warnings.count(w)) Fail("b: the import warns", type + ": " + w);
      if (p.codes != config->Now())
        Fail("b: the import shows other codes than the user left",
             type + " shows\n" + Show(p.codes) + "the user left\n" + Show(config->Now()));
    }
    if (!m_failure.empty()) return;
    int newCodes = 0, changedCodes = 0, removedCodes = 0;
    for (const auto& [type, config] : touched) {
      const Picture& old = was.count(type) ? was.at(type) : none;
      if (!before.HoldsDeviceType(type)) continue;
      // (a) row by row: a print control changes only for a code the user changed, and is
      // written only for one.
      Codes gone = Minus(old.codes, config->Now()), come = Minus(config->Now(), old.codes);
      for (const auto& code : config->Left()) gone.insert(code);
      for (const auto& code : config->Came()) come.insert(code);
      const auto rows0 = before.PrintControls(type), rows1 = after.PrintControls(type);
      std::set<std::string> names;
      for (const auto& [pc, row] : rows0) names.insert(pc);
      for (const auto& [pc, row] : rows1) names.insert(pc);
      for (const std::string& pc : names) {
        const auto r0 = rows0.find(pc), r1 = rows1.find(pc);
        const bool in0 = r0 != rows0.end(), in1 = r1 != rows1.end();
        if (in0 && in1 && r0->second == r1->second) continue;
        // The second print control of a removed link that no link names any more goes with it:
        // the next import would show it as a code.
        if (in0 && !in1 && !old.byPrintControl.count(pc) && SecondOfRemovedLink(before, after, type, pc)) continue;
        const std::string change = (in0 ? "  - " + r0->second + "\n" : "") + (in1 ? "  + " + r1->second + "\n" : "");
        if (in0) {
          const auto code = old.byPrintControl.find(pc);
          if (code == old.byPrintControl.end())
            Fail("a: a print control SAP keeps for no code was written", type + ":\n" + change);
          else if (!gone.count(code->second))
            Fail("a: the print control of a code the user left alone was written",
                 type + ", code " + code->second.first + ":\n" + change);
        }
        if (in1) {
          const auto code = now[type].byPrintControl.find(pc);
          if (code != now[type].byPrintControl.end() && !come.count(code->second))
            Fail("a: a print control was written for a code the user left alone", type + ", code " + code->second.first + ":\n" + change);
        }
        if (in0 && in1) ++changedCodes;
        else if (in1) ++newCodes;
        else ++removedCodes;
      }
      const auto links0 = before.Links(type), links1 = after.Links(type);
      for (const auto& [row, pc] : links0) {
        if (links1.count(row)) continue;
        const auto code = old.byPrintControl.find(pc);
        if (code == old.byPrintControl.end() || !gone.count(code->second))
          Fail("a: the link of a code the user left alone was changed", type + ": " + row);
      }
      for (const auto& [row, pc] : links1) {
        if (links0.count(row)) continue;
        const auto code = now[type].byPrintControl.find(pc);
        if (code == now[type].byPrintControl.end() || !come.count(code->second))
          Fail("a: a link was written for a code the user left alone", type + ": " + row);
      }
    }
    if (!m_failure.empty()) return;
    // What the summary said SAP would get.
    const std::string newType = Text(201, 13).substr(1);
    if (created != Contains(summary, newType))
      Fail("a: the summary does not say what happens to device types",
           std::string(created ? "a device type was created; " : "no device type was created; ") + "the summary:\n" + summary);
    if (created) return;
    auto figure = [&summary](const char* what) {
      const size_t at = summary.find(std::string(" ") + what + " named code");
      if (at == std::string::npos) return 0;
      const size_t start = summary.rfind('\n', at);
      return std::atoi(summary.c_str() + (start == std::string::npos ? 0 : start + 1));
    };
    // A code deleted and added again under its print control's name may be counted as removed
    // and new where SAP sees one changed print control, or none when the value is the same.
    const int readded = figure("new") - newCodes;
    const int rewritten = changedCodes - figure("changed");
    if (readded < 0 || rewritten < 0 || rewritten > readded || figure("removed") - readded != removedCodes) {
      std::ostringstream detail;
      detail << "the summary counts " << figure("new") << " new, " << figure("changed") << " changed, " << figure("removed")
             << " removed; SAP got " << newCodes << " new, " << changedCodes << " changed, " << removedCodes
             << " removed print controls. The summary:\n" << summary;
      Fail("a: the summary counts other changes than SAP got", detail.str());
    }
  }

  static bool SecondOfRemovedLink(const SapRows& before, const SapRows& after, const std::string& type,
                                  const std::string& pc) {
    auto names = [&](const SapRows& s, bool second) {
      for (const auto& r : s.rows)
        if (r[0] == "ZBCDEVBC" && r.size() > 4 && r[1] == type && (r[4] == pc || (!second && r[3] == pc))) return true;
      return false;
    };
    return names(before, true) && !names(after, false);
  }

  // (c): a tree reported unchanged is what SAP holds, or as the program built it; after an
  // export that left it so, the program says so.
  void CheckUnchangedClaim(bool exported) {
    if (!m_failure.empty()) return;
    std::string differs;
    bool emptyNew = false;  // an empty new configuration holds no work, but may count as a change
    for (const ShadowConfig& c : m_configs) {
      if (c.AsBuilt() && !(c.inSap && c.exportable)) continue;
      if (!c.exportable && c.builtName.empty() && c.codes.empty()) {
        emptyNew = true;
        continue;
      }
      if (c.exportable && c.inSap) {
        const Picture& p = PictureOf(c.name);
        if (p.ok && p.codes == c.Now()) continue;
      }
      differs += "  " + c.name + "\n";
    }
    const bool claimsUnchanged = !m_model->HasChanges();
    if (claimsUnchanged && !differs.empty())
      Fail("c: the tree is reported unchanged though it is not what SAP holds", differs);
    if (exported && !claimsUnchanged && differs.empty() && !emptyNew)
      Fail("c: the tree is reported changed after everything was exported", "");
  }

  // After every step: the program's tree is what the user did.
  void CheckTree() {
    for (const ShadowConfig& c : m_configs) {
      std::string problem;
      if (c.node->GetName() != c.name) problem += "  named " + c.node->GetName() + "\n";
      std::vector<CNamedCodeTreeElement*> nodes = c.node->NamedCodes();
      for (const ShadowCode& s : c.codes) {
        const auto it = std::find(nodes.begin(), nodes.end(), s.node);
        if (it == nodes.end()) {
          problem += "  " + s.name + " is missing\n";
          continue;
        }
        nodes.erase(it);
        if (s.node->GetName() != s.name) problem += "  " + s.name + " is named " + s.node->GetName() + "\n";
        if (s.node->GetEffectiveCode() != s.value)
          problem += "  " + s.name + " holds " + s.node->GetEffectiveCode() + ", the user made it " + s.value + "\n";
      }
      for (const CNamedCodeTreeElement* n : nodes) problem += "  " + n->GetName() + " came in\n";
      if (!problem.empty()) Fail("tree: the tree is not what the user did", c.name + ":\n" + problem);
    }
  }

  RfcConnectionRecord m_record;
  std::string m_data;
  std::function<void(const std::string&)> m_choose;
  CTreeList* m_model = nullptr;
  std::vector<ShadowConfig> m_configs;
  std::map<std::string, Picture> m_pictures;
  std::string m_step;
  std::string m_failure, m_kind;
};

// ---------------------------------------------------------------------------------------------
// Random sequences

const char* const kCodeNames[] = {"C128", "EAN13", "QRCODE", "SBP01", "SBP02", "SBP05", "SBP09",
                                  "SBS01", "CPY1", "CPY2", "PA1", "MYBAR", "CODE1"};
const char* const kConfigNames[] = {"ZQNEW", "YQNEW", "ZQDEMO", "ZQSHELF", "ZQHEX", "SWIN"};

template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
}

// The next step for the tree as it is; empty when the chosen kind does not fit it.
std::string RandomStep(std::mt19937& rng, const Session& session) {
  std::vector<const Session::ShadowConfig*> configs, writable;
  std::vector<std::pair<const Session::ShadowConfig*, const Session::ShadowCode*>> codes;
  for (const auto& c : session.Configs()) {
    configs.push_back(&c);
    if (!c.readOnly) writable.push_back(&c);
    for (const auto& code : c.codes) codes.push_back({&c, &code});
  }
  const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
  auto ref = [](const std::pair<const Session::ShadowConfig*, const Session::ShadowCode*>& p) {
    return p.first->name + "|" + p.second->name;
  };
  auto name = [&rng]() { return std::string(kCodeNames[std::uniform_int_distribution<size_t>(0, std::size(kCodeNames) - 1)(rng)]); };
  if (kind < 8) return writable.empty() ? "" : "new|" + Pick(rng, writable)->name;
  if (kind < 20) return codes.empty() ? "" : "rename|" + ref(Pick(rng, codes)) + "|" + name();
  if (kind < 23) {
    std::string target = kConfigNames[std::uniform_int_distribution<size_t>(0, std::size(kConfigNames) - 1)(rng)];
    return configs.empty() ? "" : "rename-config|" + Pick(rng, configs)->name + "|" + target;
  }
  if (kind < 29) return codes.empty() ? "" : "copy|" + ref(Pick(rng, codes));
  if (kind < 37) return codes.empty() ? "" : "copy|" + ref(Pick(rng, codes)) + "|" + Pick(rng, configs)->name;
  if (kind < 47) return codes.empty() ? "" : "move|" + ref(Pick(rng, codes)) + "|" + Pick(rng, configs)->name;
  if (kind < 55) return codes.empty() ? "" : "delete|" + ref(Pick(rng, codes));
  if (kind < 67) {
    return codes.empty() ? "" : "edit|" + ref(Pick(rng, codes)) + "|" + std::to_string(std::uniform_int_distribution<int>(1, 60)(rng));
  }
  if (kind < 71) return writable.empty() ? "" : "import|" + Pick(rng, writable)->name + "|" + Pick(rng, std::vector<std::string>{"ZQSHELF", "ZQDEMO", "ZQHEX", "SWIN"});
  if (kind < 74) return "newconfig";
  if (kind < 77) return "start|" + Pick(rng, std::vector<std::string>{"ZQDEMO", "ZQSHELF", "ZQHEX", "predefined"});
  return "export";
}

// A move out and, soon after, back: the generator remembers the last move.
std::string MoveBack(const std::string& move) {
  const std::vector<std::string> a = Split(move);
  return "move|" + a[3] + "|" + a[2] + "|" + a[1];
}

// Every RFC call takes buffers of 100 KB, which the address sanitizer fills and does not hand
// out again soon: there a sequence costs twenty times as much, and fewer make the default run.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultSequences = 60;
#else
constexpr int kDefaultSequences = 300;
#endif

class SapModelTest : public rfctest::SapSystemTest {
 protected:
  void SetUp() override {
    SapSystemTest::SetUp();
    NamedCodeHost = &host_;
    ChooseDeviceType = [this](const std::vector<std::string>& names, std::string& selected) {
      if (std::find(names.begin(), names.end(), choice_) == names.end()) return false;
      selected = choice_;
      return true;
    };
  }
  void TearDown() override {
    ChooseDeviceType = nullptr;
    NamedCodeHost = nullptr;
    CurrentTreeList = nullptr;
    SapBarcodeDefinitionTable.Clear();
    SapDeviceBarcodeTable.Clear();
    SapPrintControlTable.Clear();
    SapSystemTest::TearDown();
  }

  // Runs the steps from the test's own SAP system; the kind of the first fault, empty for none.
  std::string Replay(const std::vector<std::string>& steps, std::string* failure = nullptr,
                     std::vector<std::string>* applied = nullptr) {
    ResetSystem();
    Session session(record_, data_, [this](const std::string& d) { choice_ = d; });
    for (const std::string& step : steps) {
      if (session.Run(step) && applied) applied->push_back(step);
      if (!session.Failure().empty()) break;
    }
    if (failure) *failure = session.Failure();
    return session.Kind();
  }

  void ResetSystem() {
    std::ofstream(data_, std::ios::trunc | std::ios::binary)
        << rfctest::ReadFile(QUELLOR_TESTS_DIR "/rfc/fixtures/model_system.txt");
    std::ofstream(journal_, std::ios::trunc).close();
  }

  // A random sequence, run as it is made: a start, user steps with exports among them, an
  // export at the end. `kind` and `failure` tell the first fault.
  std::vector<std::string> RandomSequence(std::mt19937& rng, std::string& kind, std::string& failure) {
    ResetSystem();
    Session session(record_, data_, [this](const std::string& d) { choice_ = d; });
    std::vector<std::string> steps;
    auto run = [&](const std::string& step) {
      if (session.Failure().empty() && session.Run(step)) steps.push_back(step);
    };
    run("start|" + Pick(rng, std::vector<std::string>{"ZQDEMO", "ZQDEMO", "ZQSHELF", "ZQHEX", "predefined"}));
    const size_t length = std::uniform_int_distribution<size_t>(2, 14)(rng);
    std::string lastMove;
    for (int attempt = 0; attempt < 100 && steps.size() < length && session.Failure().empty(); ++attempt) {
      std::string step;
      if (!lastMove.empty() && std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
        step = MoveBack(lastMove);
        lastMove.clear();
      } else {
        step = RandomStep(rng, session);
      }
      if (step.empty()) continue;
      // Re-adding a code under the name it had: a new code, renamed.
      if (step.rfind("delete|", 0) == 0 && std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
        const std::vector<std::string> a = Split(step);
        run(step);
        run("new|" + a[1]);
        for (const auto& c : session.Configs())
          if (c.name == a[1] && !c.codes.empty()) step = "rename|" + a[1] + "|" + c.codes.back().name + "|" + a[2];
      }
      if (step.rfind("move|", 0) == 0) lastMove = step;
      run(step);
    }
    run("export");
    kind = session.Kind();
    failure = session.Failure();
    return steps;
  }

  // The shortest sequence found by leaving out steps that still shows the same fault.
  std::vector<std::string> Shrink(std::vector<std::string> steps, const std::string& kind) {
    for (bool shorter = true; shorter;) {
      shorter = false;
      for (size_t i = 1; i < steps.size(); ++i) {
        std::vector<std::string> fewer = steps;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<std::string> applied;
        if (Replay(fewer, nullptr, &applied) == kind) {
          steps = applied.size() < fewer.size() ? applied : fewer;
          shorter = true;
          break;
        }
      }
    }
    return steps;
  }

  static std::string ReplayList(const std::vector<std::string>& steps) {
    std::string text = "{";
    for (size_t i = 0; i < steps.size(); ++i) text += (i ? ", \"" : "\"") + steps[i] + "\"";
    return text + "}";
  }

  ParametersHost host_;
  std::string choice_;
};

// Sequences that failed while the test was written, one per fault, shortest form.
TEST_F(SapModelTest, FixedSequences) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"an export without an edit leaves the print controls as SAP holds them", {"start|ZQHEX", "export"}},
      {"the predefined tree, once exported, imports again", {"start|predefined", "export"}},
      {"a copy is not written over a print control SAP keeps for no code",
       {"start|ZQDEMO", "new|CURRENT", "rename|CURRENT|CODE1|SBS01", "copy|CURRENT|SBS01|ZQDEMO", "export"}},
      {"a deleted code leaves no link behind", {"start|ZQSHELF", "delete|ZQSHELF|EAN13", "export"}},
      {"a moved code leaves no link behind", {"start|ZQSHELF", "move|ZQSHELF|EAN13|CURRENT", "export"}},
      {"a code added again under a deleted code's name",
       {"start|ZQDEMO", "delete|ZQDEMO|QRCODE", "new|ZQDEMO", "rename|ZQDEMO|CODE1|QRCODE", "export"}},
      {"a built-in code moved into a device type comes back under its name",
       {"start|ZQSHELF", "move|BUILTIN|UPCE|ZQSHELF", "export"}},
      {"a failed import over CURRENT writes nothing into SAP", {"start|ZQSHELF", "import|CURRENT|SWIN", "export"}},
      {"a code copied under its own name is counted as new", {"start|ZQSHELF", "copy|BUILTIN|C39|ZQSHELF", "export"}},
      {"a code copied under a name SAP cannot take is stopped before anything is sent",
       {"start|ZQHEX", "copy|BUILTIN|PDF417|BUILTIN", "copy|BUILTIN|Copy of PDF417|ZQHEX", "export"}},
      {"a code copied under its own name is exported beside another configuration's edit",
       {"start|ZQSHELF", "copy|BUILTIN|C39|ZQSHELF", "import|CURRENT|ZQDEMO", "edit|ZQDEMO|SBP09|20", "export"}},
      {"a renamed imported code comes back under its new name",
       {"start|ZQSHELF", "rename|ZQSHELF|EAN13|MYBAR", "export"}},
      {"a renamed code named after its print control comes back under its new name",
       {"start|ZQDEMO", "rename|ZQDEMO|SBP05|CPY1", "export"}},
      {"an edited decimal height keeps no digit of the old one", {"start|ZQDEMO", "edit|ZQDEMO|SBP05|1"}},
      {"definitions an import brings are no change", {"start|ZQSHELF", "newconfig", "import|ZNEW|ZQDEMO", "export"}},
      {"a second export counts nothing again", {"start|ZQSHELF", "new|ZQSHELF", "export", "export"}},
      {"a code written in this run and renamed moves its print control",
       {"start|ZQDEMO", "copy|ZQDEMO|C128", "rename|ZQDEMO|Copy of C128|CPY1", "edit|ZQDEMO|CPY1|30", "export",
        "rename|ZQDEMO|CPY1|CPY2", "export"}},
      {"a code written in this run, then moved and renamed, is removed where it was written",
       {"start|ZQDEMO", "delete|CURRENT|PARAMS", "import|CURRENT|ZQSHELF", "copy|ZQDEMO|C128",
        "rename|ZQDEMO|Copy of C128|CPY1", "export", "move|ZQDEMO|CPY1|ZQSHELF", "rename|ZQSHELF|CPY1|PA1", "export"}},
      {"a value too long for SAP is stopped before anything is sent", {"start|ZQSHELF", "edit|ZQSHELF|SBP10|51", "export"}},
      {"an imported device type keeps its name: none SAP lacks", {"start|ZQSHELF", "rename-config|ZQSHELF|ZQNEW", "export"}},
      {"an imported device type keeps its name: not another one's", {"start|ZQSHELF", "rename-config|ZQSHELF|SWIN", "export"}},
      {"a new device type under a name SAP holds is stopped before anything is sent",
       {"start|predefined", "rename-config|ZBARCODE|ZQDEMO", "export"}},
      {"a code moved out and back is no change", {"start|ZQSHELF", "move|BUILTIN|MSI|CURRENT", "move|CURRENT|MSI|BUILTIN", "export"}},
      {"a code a configuration held before its import is exported beside another configuration's edit",
       {"start|ZQSHELF", "import|CURRENT|ZQDEMO", "edit|ZQSHELF|SBP11|30", "export"}},
      {"a code copied under its own name into the predefined configuration is exported with it",
       {"start|predefined", "newconfig", "import|ZNEW|ZQDEMO", "rename|ZQDEMO|SBP09|MYBAR", "copy|ZQDEMO|MYBAR|ZBARCODE",
        "export"}},
      {"a device type the predefined tree made in an earlier run is not created again",
       {"start|predefined", "export", "start|predefined", "export"}},
      {"an import over a configuration that holds only what SAP holds is no change",
       {"start|ZQDEMO", "delete|CURRENT|PARAMS", "import|CURRENT|ZQSHELF", "edit|ZQDEMO|SBP09|20", "export"}},
      {"a definition's link written anew keeps the second print control SAP's link had",
       {"start|ZQSHELF", "delete|ZQSHELF|EAN13", "new|ZQSHELF", "rename|ZQSHELF|CODE1|EAN13", "export"}},
      {"a second print control no link names any more goes with the last link that named it",
       {"start|ZQSHELF", "copy|BUILTIN|DMATRIX|ZQSHELF", "export", "delete|ZQSHELF|EAN13", "export"}},
      {"the predefined configuration as it was built is not created beside another one's export",
       {"start|predefined", "newconfig", "new|ZNEW", "import|ZNEW|ZQHEX", "export"}},
      {"a code moved out and copied back is a delete and a new code",
       {"start|ZQHEX", "move|ZQHEX|EAN13|CURRENT", "import|CURRENT|SWIN", "copy|SWIN|EAN13|ZQHEX", "export"}},
      {"a code deleted and added again as it was is counted so, and SAP keeps its print control",
       {"start|ZQHEX", "new|ZQHEX", "export", "delete|ZQHEX|CODE1", "new|ZQHEX", "export"}},
      {"a code renamed in another configuration does not come back under its old name",
       {"start|ZQSHELF", "move|ZQSHELF|EAN13|CURRENT", "rename|CURRENT|EAN13|MYBAR", "move|CURRENT|MYBAR|ZQSHELF", "export"}},
      {"a code named after its print control, renamed in another configuration, comes back under its new name",
       {"start|ZQDEMO", "move|ZQDEMO|SBP05|CURRENT", "rename|CURRENT|SBP05|CPY1", "move|CURRENT|CPY1|ZQDEMO", "export"}},
      {"a code named like a definition whose link leads to a refused row leaves that link as SAP keeps it",
       {"start|ZQSHELF", "new|ZQSHELF", "rename|ZQSHELF|CODE1|C128", "export"}},
  };
  for (const auto& [what, steps] : cases) {
    std::string failure;
    Replay(steps, &failure);
    if (!failure.empty()) ADD_FAILURE() << what << ": " << failure << "\nreplay: " << ReplayList(steps);
  }
}

TEST_F(SapModelTest, RandomSequences) {
  const char* seedText = std::getenv("QUELLOR_MODEL_SEED");
  const char* countText = std::getenv("QUELLOR_MODEL_SEQUENCES");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261218u;
  const int count = countText ? std::atoi(countText) : kDefaultSequences;
  const bool shrink = std::getenv("QUELLOR_MODEL_SHRINK") != nullptr;
  std::set<std::string> reported;
  int steps = 0;
  for (int n = 0; n < count; ++n) {
    // Each sequence has its own seed, so that one can be run again alone.
    std::mt19937 rng(seed + static_cast<unsigned>(n));
    std::string kind, failure;
    const std::vector<std::string> sequence = RandomSequence(rng, kind, failure);
    steps += static_cast<int>(sequence.size());
    if (kind.empty() || !reported.insert(kind).second) continue;
    std::vector<std::string> shortest = sequence;
    if (shrink) {
      shortest = Shrink(sequence, kind);
      Replay(shortest, &failure);
    }
    ADD_FAILURE() << "sequence " << n << " of seed " << seed << " (QUELLOR_MODEL_SEED=" << seed + n
                  << " QUELLOR_MODEL_SEQUENCES=1): " << failure << "\nreplay: " << ReplayList(shortest);
  }
  std::printf("%d sequences, %d steps, seed %u\n", count, steps, seed);
}

}  // namespace
