/*
 * Keeps the configurator's trees in memory: configurations with their named codes, and
 * definitions, along with the bookkeeping of what an export to SAP writes, deletes and links. A
 * CTreeList owns its nodes through Adopt; parents and views hold plain pointers, so removing a
 * node takes it off a list but does not free it. A configuration records the state of a code that
 * leaves it, and answers questions about the next export from those records, its current codes and
 * the print controls and links known in SAP. Ask them before MarkExported, which moves this state
 * on.
 */
#include "vondel/configurator/tree_model.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/win32.h"
#include "vondel/configurator/config_text.h"
#include "vondel/configurator/sap_import.h"
#include "vondel/configurator/sap_texts.h"

// Image index by bitmap id. Constructors look up their picture here and store the index, so a node
// made while its id is missing has -1; configurations and named codes look again in UpdateTree.
std::map<int, int> TreeImageMap;
CTreeList* CurrentTreeList = nullptr;
INamedCodeHost* NamedCodeHost = nullptr;

namespace {

constexpr char kCopyPrefix[] = "Copy of ";
constexpr size_t kMaxNameLength = 8;

std::string WithoutTrailingBlanks(const std::string& name) {
  const size_t end = name.find_last_not_of(" \t\r\n\f\v");
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// Every model ever made: nodes of an earlier model may still be shown or selected.
std::vector<std::unique_ptr<CTreeList>>& AllModels() {
  static std::vector<std::unique_ptr<CTreeList>> models;
  return models;
}

}  // namespace

int TreeImageIndex(int bitmapId) {
  const auto it = TreeImageMap.find(bitmapId);
  return it == TreeImageMap.end() ? -1 : it->second;
}

// The pointer is taken before the move, which leaves model null. Passing null clears the current
// model, but earlier ones stay in AllModels, so pointers to their nodes remain valid.
CTreeList* SetCurrentTreeList(std::unique_ptr<CTreeList> model) {
  CurrentTreeList = model.get();
  if (model) AllModels().push_back(std::move(model));
  return CurrentTreeList;
}

// ---------------------------------------------------------------------------------------------
// CTreeElement

CTreeElement::CTreeElement(const std::string& name) : m_name(name) {}

void CTreeElement::ShowContextMenu(ITreeView*, int, int) {}

void CTreeElement::SetImagesFromBitmap(int bitmapId) {
  m_image = TreeImageIndex(bitmapId);
  m_selectedImage = m_image;
}

// The first name given to an unnamed node leaves the modified flag alone. Later calls set the flag
// afresh, so giving a node the name it already has clears it; code that needs the flag set does so
// afterwards.
void CTreeElement::SetName(const std::string& name) {
  if (!m_name.empty()) m_modified = name != m_name;
  m_name = name;
}

// Does not set the child's parent; the override in CConfigTreeElement does. m_children holds the
// present children, while m_allChildren also keeps those that were removed, which is how an export
// still finds them.
void CTreeElement::AddChild(CTreeElement* node) {
  m_children.push_back(node);
  // A child that comes back stays listed once among all children.
  if (std::find(m_allChildren.begin(), m_allChildren.end(), node) == m_allChildren.end())
    m_allChildren.push_back(node);
  node->m_removed = false;
}

void CTreeElement::RemoveChild(CTreeElement* node) {
  const auto it = std::find(m_children.begin(), m_children.end(), node);
  if (it == m_children.end()) return;
  m_children.erase(it);
  node->m_removed = true;
}

bool CTreeElement::WasRemovedFrom(const CTreeElement& parent) const {
  const auto& all = parent.m_allChildren;
  const auto& now = parent.m_children;
  return std::find(all.begin(), all.end(), this) != all.end() && std::find(now.begin(), now.end(), this) == now.end();
}

bool CTreeElement::HasChildNamed(const std::string& name) const {
  return std::any_of(m_children.begin(), m_children.end(), [&](const CTreeElement* c) { return c->m_name == name; });
}

bool CTreeElement::ValidateName(const std::string& name, std::string& reason) const {
  // An empty name is refused without a reason text, so reason stays as the caller passed it.
  if (name.empty()) return false;
  if (name.find_first_of("'\"\\") != std::string::npos) {
    reason = ConfigText(208, 5);
    return false;
  }
  return true;
}

// Trailing blanks go first, so that validation and the comparison with siblings see the name that
// will be stored. A node listed under its parent is compared too, so its present name is refused
// as taken.
bool CTreeElement::Rename(const std::string& newName) {
  const std::string candidate = WithoutTrailingBlanks(newName);
  std::string reason;
  if (!ValidateName(candidate, reason)) {
    ConfigMessage(FormatText(208, 4, ShownName(candidate), reason), ConfigText(208, 2));
    return false;
  }
  if (!m_parent) {
    ConfigMessage("\"" + ShownName(candidate) + "\"\n" + ConfigText(208, 3), ConfigText(208, 2));
    return false;
  }
  if (m_parent->HasChildNamed(candidate)) {
    ConfigMessage("\"" + ShownName(candidate) + "\"\n" + ConfigText(208, 1), ConfigText(208, 2));
    return false;
  }
  SetName(candidate);
  return true;
}

// Turns name into one that no child of target has. With "ABC" present, "ABC" becomes "Copy of
// ABC"; if that exists as well, "Copy of ABC (2)", then (3) and so on up to (999). A name that
// already starts with the prefix does not get it twice. False means that all were taken; a null
// target accepts the name as it is.
bool CTreeElement::MakeUniqueName(std::string& name, const CTreeElement* target) {
  if (!target) return true;
  if (target->HasChildNamed(name) && name.compare(0, sizeof kCopyPrefix - 1, kCopyPrefix) != 0)
    name = kCopyPrefix + name;
  if (!target->HasChildNamed(name)) return true;
  const std::string base = name;
  for (int i = 2; i <= 999; ++i) {
    name = base + " (" + std::to_string(i) + ")";
    if (!target->HasChildNamed(name)) return true;
  }
  return false;
}

// Inserts the node and then its children below it, keeping the item handle for later picture
// changes. Without a view nothing happens, which lets a configuration's CopyTo build its nodes
// first and show them in one go.
void CTreeElement::InsertIntoTree(ITreeView* view, TreeItem parent) {
  if (!view) return;
  m_treeItem = view->InsertItem(parent, m_name, m_image, m_selectedImage, this);
  for (CTreeElement* child : m_children) child->InsertIntoTree(view, m_treeItem);
}

bool CTreeElement::GetTextColor(uint32_t&) const { return false; }
bool CTreeElement::GetBkColor(uint32_t&) const { return false; }

void CTreeElement::UpdateTree(ITreeView* view) {
  for (CTreeElement* child : m_children) child->UpdateTree(view);
}

// Children, owner, tree item and SAP state are not copied: the copy is a new node that Adopt and
// InsertIntoTree still have to place.
void CTreeElement::CopyBaseInto(CTreeElement& copy) const {
  copy.m_parent = m_parent;
  copy.m_name = m_name;
  copy.m_image = m_image;
  copy.m_selectedImage = m_selectedImage;
  copy.m_modified = true;
}

// ---------------------------------------------------------------------------------------------
// CConfigTreeElement

CConfigTreeElement::CConfigTreeElement(const std::string& name) {
  SetName(name);
  SetImagesFromBitmap(kBitmapConfig);
}

void CConfigTreeElement::ShowContextMenu(ITreeView* view, int x, int y) {
  if (view) view->TrackMenu(IsReadOnly() ? kMenuReadOnly : kMenuConfig, x, y);
}

CTreeElement* CConfigTreeElement::CopyTo(ITreeView* view, TreeItem parentItem, CTreeElement*) {
  CTreeList* model = Owner() ? Owner() : CurrentTreeList;
  if (!model) return nullptr;
  CConfigTreeElement* copy = model->CreateNewConfig();
  if (!copy) return nullptr;
  copy->m_description = m_description;
  // The codes get no view here, because InsertIntoTree below shows the copy with its children;
  // with a view they would be inserted twice.
  for (CNamedCodeTreeElement* code : m_namedCodes) code->CopyTo(nullptr, nullptr, copy);
  copy->InsertIntoTree(view, parentItem);
  copy->UpdateTree(view);
  return copy;
}

// Only marks the configuration: it stays in the model's list, where FindConfig,
// InsertConfigsIntoTree and Parts pass over it. Its name can be used again from then on.
void CConfigTreeElement::OnDelete(ITreeView*, TreeItem) {
  m_deleted = true;
  m_export = false;
}

void CConfigTreeElement::OnNewNamedCode(ITreeView* view, TreeItem item) {
  if (!NamedCodeHost || IsReadOnly()) return;
  std::string name;
  // A new code writes the print control of its name: not one that another code writes or that
  // SAP keeps here.
  auto taken = [this](const std::string& n) { return n.empty() || HasChildNamed(n) || !PrintControlFree(n, nullptr); };
  // The empty name counts as taken, so the loop forms at least number 1. If 1 and 2 are taken, it
  // stops at 3; if all 9999 are, nothing is created.
  for (int i = 1; i <= 9999 && taken(name); ++i) name = FormatText(201, 199, i);
  if (taken(name)) return;
  CTreeList* model = Owner() ? Owner() : CurrentTreeList;
  auto node = std::make_unique<CNamedCodeTreeElement>();
  CNamedCodeTreeElement* code = node.get();
  if (model) model->Adopt(std::move(node));
  else node.release();  // a node outside any model lives as long as the program
  code->SetName(name);  // a new code counts as modified
  code->SetCode(NamedCodeHost->CurrentParameters());
  AddChild(code);
  code->InsertIntoTree(view, item);
  UpdateTree(view);
}

bool CConfigTreeElement::ImportFromSap(ITreeView* view, TreeItem item, RfcConnectionRecord& connection,
                                       CTreeList* model) {
  return ImportDeviceTypeFromSap(*this, view, item, connection, model);
}

// Three cases for a named code: one with a record in m_departed gets back the SAP state it left
// with, one moved in from elsewhere starts without any, and a new or copied one is taken as it is.
// A move therefore has to remove the code from its old place before adding it here.
void CConfigTreeElement::AddChild(CTreeElement* node) {
  auto* code = dynamic_cast<CNamedCodeTreeElement*>(node);
  // A code that was removed from a configuration comes in by a move.
  const bool movedIn = code && code->IsRemoved();
  // Clears the removed flag, so movedIn has to be read before this call.
  CTreeElement::AddChild(node);
  node->SetParent(this);
  if (!code) return;
  m_namedCodes.push_back(code);
  const auto back = m_departed.find(code);
  if (back != m_departed.end()) {
    // Moved back before any export: as it was, and renamed when it came back under another
    // name (TakesChild lets only an unlinked one do so), so that its print control moves.
    const bool renamed = code->GetName() != back->second.name;
    code->SetPrintControls(back->second.first, back->second.second);
    code->SetDefinition(back->second.definition);
    // Set directly: SetExistsInSap would work out the print control from the code's present state,
    // and for a renamed code that need not be the one SAP holds.
    code->m_existsInSap = back->second.existsInSap;
    code->m_sapPrintControl = back->second.sapPrintControl;
    code->m_modified = back->second.modified || renamed;
    m_departed.erase(back);
  } else if (movedIn) {
    // A new code of this device type, written under its name (TakesChild saw it free); its
    // print controls and its definition's link stay with the device type it came from.
    code->SetPrintControls("", "");
    code->SetDefinition("");
    code->SetExistsInSap(false);
    code->m_modified = true;
  }
}

// Records the code's SAP state before it leaves. Another configuration's AddChild wipes these
// fields on the code itself, so without the record an export here could not tell which print
// control and link to delete.
void CConfigTreeElement::RemoveChild(CTreeElement* node) {
  const auto it = std::find(m_namedCodes.begin(), m_namedCodes.end(), node);
  if (it != m_namedCodes.end()) {
    const CNamedCodeTreeElement* code = *it;
    m_departed[code] = {code->GetName(), code->FirstPrintControl(), code->SecondPrintControl(), code->Definition(),
                        code->ExistsInSap(), code->ModifiedFlag(), code->SapPrintControl()};
    m_namedCodes.erase(it);
  }
  CTreeElement::RemoveChild(node);
}

bool CConfigTreeElement::ValidateName(const std::string& name, std::string& reason) const {
  if (!CTreeElement::ValidateName(name, reason)) return false;
  if (name.size() > kMaxNameLength) {
    reason = ConfigText(202, 72);
    return false;
  }
  return true;
}

// Does not use the base Rename, since names here must be unique among the model's configurations
// that are not deleted, not among a parent's children. A taken name is refused without a message.
bool CConfigTreeElement::Rename(const std::string& newName) {
  const std::string candidate = WithoutTrailingBlanks(newName);
  std::string reason;
  if (!ValidateName(candidate, reason)) {
    ConfigMessage(FormatText(202, 3, ShownName(candidate), reason), ConfigText(202, 4));
    return false;
  }
  const CTreeList* model = Owner() ? Owner() : CurrentTreeList;
  if (model && model->FindConfig(candidate)) return false;
  SetName(candidate);
  return true;
}

bool CConfigTreeElement::CanDrop(const CTreeElement* source, bool) const {
  return !IsReadOnly() && dynamic_cast<const CNamedCodeTreeElement*>(source) != nullptr;
}

// Decides, with a message on refusal, whether a code may come in under name. AddChild does not
// check again, so ask before calling it. A returning code under its old name is accepted at once,
// without the print control checks below; under a new name and without a definition it goes
// through them like one from elsewhere.
bool CConfigTreeElement::TakesChild(const CTreeElement& node, const std::string& name) const {
  const auto* code = dynamic_cast<const CNamedCodeTreeElement*>(&node);
  if (!code) return true;
  const auto back = m_departed.find(code);
  if (back != m_departed.end() && code->WasRemovedFrom(*this)) {
    // Back where it left before any export, under the name it had: it stands for its print
    // control again.
    if (name == back->second.name) return true;
    // SAP keeps the old name as the definition's, which an export does not write: the code
    // would come back under it.
    if (!back->second.definition.empty()) {
      const std::string shown = ShownName(name), definition = ShownName(back->second.definition),
                        control = ShownName(back->second.first.empty() ? back->second.sapPrintControl : back->second.first);
      ConfigMessage(SapFormat(202, 360, false, "sss", shown.c_str(), definition.c_str(), control.c_str()),
                    ConfigText(208, 2));
      return false;
    }
  }
  if (const CNamedCodeTreeElement* writer = PrintControlWriter(name, code)) {
    ConfigMessage(FormatText(202, 331, ShownName(name), ShownName(writer->GetName())), ConfigText(208, 2));
    return false;
  }
  if (KeepsForeignPrintControl(name)) {
    ConfigMessage(FormatText(202, 332, ShownName(name)), ConfigText(208, 2));
    return false;
  }
  if (const std::string definition = DefinitionLeadingTo(name); !definition.empty()) {
    const std::string control = ShownName(name), shown = ShownName(definition);
    ConfigMessage(SapFormat(202, 365, false, "sss", control.c_str(), shown.c_str(), shown.c_str()), ConfigText(208, 2));
    return false;
  }
  return true;
}

bool CConfigTreeElement::GetTextColor(uint32_t& colour) const {
  colour = RGB(0, 0, 255);
  return true;
}

bool CConfigTreeElement::IsModified() const {
  return std::any_of(m_namedCodes.begin(), m_namedCodes.end(),
                     [](const CNamedCodeTreeElement* c) { return c->IsModified(); }) ||
         !CodesDeletedFromSap().empty();
}

// Asks the record, not the code, whether SAP held it: after a move the code's own flag speaks for
// its new configuration. WasRemovedFrom rules out a code that is listed here again.
bool CConfigTreeElement::DeletesFromSap(const CNamedCodeTreeElement& code) const {
  const auto it = m_departed.find(&code);
  return m_existsInSap && it != m_departed.end() && it->second.existsInSap && code.WasRemovedFrom(*this);
}

std::string CConfigTreeElement::DeletedPrintControl(const CNamedCodeTreeElement& code) const {
  const auto it = m_departed.find(&code);
  return it == m_departed.end() ? std::string() : it->second.sapPrintControl;
}

// The first current code that writes the print control name, or null. A code being renamed or
// brought in is passed as except, so that it does not collide with itself.
const CNamedCodeTreeElement* CConfigTreeElement::PrintControlWriter(const std::string& name,
                                                                   const CNamedCodeTreeElement* except) const {
  for (const CNamedCodeTreeElement* c : m_namedCodes)
    if (c != except && c->PrintControlName() == name) return c;
  return nullptr;
}

// True for a print control that SAP holds here, that no current code stands for and that the next
// export does not free. A code stored as "A1" and renamed to "B1" still stands for "A1", so this
// does not stop it from being renamed back.
bool CConfigTreeElement::KeepsForeignPrintControl(const std::string& name) const {
  if (!m_existsInSap || !m_sapPrintControls.count(name)) return false;
  // A current code that stands for it in SAP writes it again or deletes it.
  for (const CNamedCodeTreeElement* c : m_namedCodes)
    if (c->ExistsInSap() && c->SapPrintControl() == name) return false;
  return !PrintControlsLeft().count(name);
}

// Looks for a SAP link that stays after the export, has name as its first print control and is
// held by no current code; returns its definition, or an empty string. A code written under such a
// name would end up behind that definition.
std::string CConfigTreeElement::DefinitionLeadingTo(const std::string& name) const {
  if (!m_existsInSap) return std::string();
  for (const CNamedCodeTreeElement* c : m_namedCodes)
    if (c->ExistsInSap() && c->SapPrintControl() == name) return std::string();
  const std::vector<std::string> unlinked = LinksDeletedByExport();
  for (const auto& [definition, link] : m_sapLinks) {
    if (link.first != name || std::find(unlinked.begin(), unlinked.end(), definition) != unlinked.end()) continue;
    const bool held = std::any_of(m_namedCodes.begin(), m_namedCodes.end(),
                                  [&](const CNamedCodeTreeElement* c) { return c->Definition() == definition; });
    if (!held) return definition;
  }
  return std::string();
}

// The same three tests as at the end of TakesChild and in the code's Rename, but without a
// message, for trying out names. Keep them in step, or a proposed name could be one that the
// others refuse.
bool CConfigTreeElement::PrintControlFree(const std::string& name, const CNamedCodeTreeElement* code) const {
  return !PrintControlWriter(name, code) && !KeepsForeignPrintControl(name) && DefinitionLeadingTo(name).empty();
}

// Print controls in SAP that lost their code: those of codes that left and the old ones of renamed
// codes. A code stored as "A1" and now written as "B1" puts "A1" in the set, even when another
// current code writes "A1" again.
std::set<std::string> CConfigTreeElement::PrintControlsLeft() const {
  std::set<std::string> deleted;
  if (!m_existsInSap) return deleted;
  for (const CNamedCodeTreeElement* c : CodesDeletedFromSap()) deleted.insert(DeletedPrintControl(*c));
  // A code written under its name and renamed since: its print control moves.
  for (const CNamedCodeTreeElement* c : m_namedCodes)
    if (c->ExistsInSap() && !c->SapPrintControl().empty() && c->SapPrintControl() != c->PrintControlName())
      deleted.insert(c->SapPrintControl());
  deleted.erase(std::string());
  return deleted;
}

// Narrower than PrintControlsLeft: with "A1" deleted and a new code named "A1", that set holds
// "A1" but this one does not.
std::set<std::string> CConfigTreeElement::PrintControlsDeletedByExport() const {
  std::set<std::string> deleted = PrintControlsLeft();
  // One that a current code writes again is overwritten, not deleted.
  for (const CNamedCodeTreeElement* c : m_namedCodes) deleted.erase(c->PrintControlName());
  return deleted;
}

// Definitions whose links the export removes: no current code holds the definition, and either the
// link's first print control lost its code or a code that left carried the definition.
std::vector<std::string> CConfigTreeElement::LinksDeletedByExport() const {
  std::vector<std::string> links;
  if (!m_existsInSap) return links;
  // PrintControlsDeletedByExport would be too narrow here: a link has to go even if a new code
  // overwrites its print control, or the new code would stand behind the old definition.
  const std::set<std::string> deleted = PrintControlsLeft();
  std::set<std::string> leaving;  // links of codes that left
  for (const CNamedCodeTreeElement* c : CodesDeletedFromSap())
    if (const auto it = m_departed.find(c); it != m_departed.end() && !it->second.definition.empty())
      leaving.insert(it->second.definition);
  for (const auto& [definition, link] : m_sapLinks) {
    bool kept = false;  // a current code stands for it
    for (const CNamedCodeTreeElement* c : m_namedCodes) kept = kept || c->Definition() == definition;
    if (!kept && (deleted.count(link.first) || leaving.count(definition))) links.push_back(definition);
  }
  return links;
}

// Hands the second print controls of removed links to the codes that the export links. Say the
// link of D1 to A1 and A2 goes: if SAP holds A2 and nothing else names or writes it, a newly
// linked code gets it as its second one; with no such code, A2 ends up in leftOver, the ones to
// delete.
std::map<const CNamedCodeTreeElement*, std::string> CConfigTreeElement::LinkSecondPrintControls(
    const std::set<std::string>& definitions, std::vector<std::string>* leftOver) const {
  std::map<const CNamedCodeTreeElement*, std::string> seconds;
  const std::vector<const CNamedCodeTreeElement*> linked = CodesLinkedByExport(definitions);
  // The second print controls that the links the export removes leave to no link: SAP holds
  // them, no code writes them, and no link that stays names them.
  const std::vector<std::string> removed = LinksDeletedByExport();
  const std::set<std::string> deleted = PrintControlsDeletedByExport();
  std::set<std::string> named;
  for (const auto& [definition, link] : m_sapLinks) {
    if (std::find(removed.begin(), removed.end(), definition) != removed.end()) continue;
    named.insert(link.first);
    named.insert(link.second);
  }
  std::vector<std::string> orphans;
  for (const std::string& definition : removed) {
    // The removed definitions are all keys of m_sapLinks, so at() finds the link.
    const std::string& second = m_sapLinks.at(definition).second;
    if (!second.empty() && m_sapPrintControls.count(second) && !deleted.count(second) && !named.count(second) &&
        !PrintControlWriter(second, nullptr) && std::find(orphans.begin(), orphans.end(), second) == orphans.end())
      orphans.push_back(second);
  }
  auto take = [&orphans](const std::string& name) {
    const auto it = std::find(orphans.begin(), orphans.end(), name);
    if (it == orphans.end()) return false;
    orphans.erase(it);
    return true;
  };
  // A definition linked anew takes its own link's second print control back, another code
  // one that is left over.
  for (const CNamedCodeTreeElement* c : linked) {
    const auto own = m_sapLinks.find(c->GetName());
    if (own != m_sapLinks.end() && take(own->second.second)) seconds[c] = own->second.second;
  }
  // Runs after the linked codes had their chance to reclaim their own; in a single pass an earlier
  // code could take the one that a later code's former link named.
  for (const CNamedCodeTreeElement* c : linked) {
    if (seconds.count(c) || orphans.empty()) continue;
    seconds[c] = orphans.front();
    orphans.erase(orphans.begin());
  }
  if (leftOver) *leftOver = orphans;
  return seconds;
}

std::vector<std::string> CConfigTreeElement::SecondPrintControlsDeletedByExport(
    const std::set<std::string>& definitions) const {
  std::vector<std::string> leftOver;
  LinkSecondPrintControls(definitions, &leftOver);
  return leftOver;
}

// Picks the unlinked codes that the export ties to the definition of the same name. Take X1,
// already in SAP under its print control, and X2, which is new, with both names in definitions and
// no SAP link for either: both are candidates, but only X2 is linked. If X1 were the only code,
// the last rule would link it, so that the device type has a link.
std::vector<const CNamedCodeTreeElement*> CConfigTreeElement::CodesLinkedByExport(
    const std::set<std::string>& definitions) const {
  std::vector<const CNamedCodeTreeElement*> candidates, linked;
  bool anyLinked = false;
  // A link SAP keeps here stays as it is unless the export removes it: it may lead to a row the
  // import refused, which no code stands for.
  const std::vector<std::string> unlinked = LinksDeletedByExport();
  auto keptInSap = [&](const std::string& definition) {
    return m_existsInSap && m_sapLinks.count(definition) &&
           std::find(unlinked.begin(), unlinked.end(), definition) == unlinked.end();
  };
  for (const CNamedCodeTreeElement* c : m_namedCodes) {
    anyLinked = anyLinked || c->IsLinked();
    if (c->IsLinked() || !definitions.count(c->GetName()) || keptInSap(c->GetName())) continue;
    const bool held = std::any_of(m_namedCodes.begin(), m_namedCodes.end(),
                                  [&](const CNamedCodeTreeElement* o) { return o->Definition() == c->GetName(); });
    const bool twice = std::any_of(candidates.begin(), candidates.end(),
                                   [&](const CNamedCodeTreeElement* o) { return o->GetName() == c->GetName(); });
    if (held || twice) continue;
    candidates.push_back(c);
    // A print control SAP holds as it is keeps its links as they are.
    if (!c->ExistsInSap() || c->SapPrintControl() != c->PrintControlName()) linked.push_back(c);
  }
  // Unless the device type would have no link left at all, which no import could read.
  if (!anyLinked && linked.empty() && !candidates.empty()) linked.push_back(candidates.front());
  return linked;
}

bool CConfigTreeElement::ImportsAfterExport(const std::set<std::string>& definitions) const {
  return std::any_of(m_namedCodes.begin(), m_namedCodes.end(), [](const CNamedCodeTreeElement* c) { return c->IsLinked(); }) ||
         !CodesLinkedByExport(definitions).empty();
}

// Brings the stored picture of SAP to what the export left there. The new links and leftovers are
// worked out first and the deletions next, because they read m_departed, m_sapLinks and the codes'
// SAP state, which the rest of the method overwrites. The exists flag also waits, since the
// deletions are empty for a device type that SAP did not hold before.
void CConfigTreeElement::MarkExported(const std::set<std::string>& definitions) {
  const std::vector<const CNamedCodeTreeElement*> linked = CodesLinkedByExport(definitions);
  std::vector<std::string> leftOver;
  std::map<const CNamedCodeTreeElement*, std::string> seconds = LinkSecondPrintControls(definitions, &leftOver);
  for (const std::string& name : leftOver) m_sapPrintControls.erase(name);
  for (const std::string& name : PrintControlsDeletedByExport()) m_sapPrintControls.erase(name);
  for (const std::string& definition : LinksDeletedByExport()) m_sapLinks.erase(definition);
  SetExistsInSap(true);
  m_departed.clear();
  for (CNamedCodeTreeElement* c : m_namedCodes) {
    if (std::find(linked.begin(), linked.end(), c) != linked.end()) {
      // A code X2 that received A2 now has print controls X2 and A2, definition X2 and a matching
      // entry in m_sapLinks. For a code that received none, seconds yields an empty string.
      c->SetPrintControls(c->PrintControlName(), seconds[c]);
      c->SetDefinition(c->GetName());
      m_sapLinks[c->GetName()] = {c->PrintControlName(), seconds[c]};
    }
    // Comes after the link is set, because it records the print control that the code has at this
    // point.
    c->MarkExported();
    m_sapPrintControls.insert(c->PrintControlName());
  }
}

// Goes through m_allChildren, as deleted codes are missing from m_namedCodes; the result follows
// the order in which they were first added.
std::vector<CNamedCodeTreeElement*> CConfigTreeElement::CodesDeletedFromSap() const {
  std::vector<CNamedCodeTreeElement*> deleted;
  for (CTreeElement* child : m_allChildren) {
    auto* code = dynamic_cast<CNamedCodeTreeElement*>(child);
    if (code && DeletesFromSap(*code)) deleted.push_back(code);
  }
  return deleted;
}

void CConfigTreeElement::UpdateTree(ITreeView* view) {
  CTreeElement::UpdateTree(view);
  SetImagesFromBitmap(IsModified() ? kBitmapConfigModified : kBitmapConfig);
  if (view && m_treeItem) view->SetItemImages(m_treeItem, m_image, m_selectedImage);
}

// Being in SAP turns export on; false leaves the export flag as it is.
void CConfigTreeElement::SetExistsInSap(bool flag) {
  CTreeElement::SetExistsInSap(flag);
  if (flag) m_export = true;
}

// ---------------------------------------------------------------------------------------------
// CNamedCodeTreeElement

CNamedCodeTreeElement::CNamedCodeTreeElement(const std::string& name) : CTreeElement(name) {
  SetImagesFromBitmap(kBitmapNamedCode);
}

void CNamedCodeTreeElement::OnSelect() {
  if (NamedCodeHost) NamedCodeHost->ShowNamedCode(this, CodeName(), ConfigName());
}

void CNamedCodeTreeElement::ShowContextMenu(ITreeView* view, int x, int y) {
  if (view) view->TrackMenu(IsReadOnly() ? kMenuReadOnly : kMenuNamedCode, x, y);
}

// Copies the value and how SAP keeps it, but no definition, print controls or SAP state: the copy
// has to be exported as a code of its own. Without a target it goes beside the original. Null
// means that there was no parent to put it under or that TakesChild refused the name.
CTreeElement* CNamedCodeTreeElement::CopyTo(ITreeView* view, TreeItem parentItem, CTreeElement* target) {
  if (!target) target = m_parent;
  if (!target) return nullptr;
  std::string name = m_name;
  MakeUniqueName(name, target);
  if (!target->TakesChild(*this, name)) return nullptr;
  auto copy = std::make_unique<CNamedCodeTreeElement>();
  CopyBaseInto(*copy);
  copy->SetName(name);
  copy->m_modified = true;  // new work also under the name it had: SAP holds no copy
  copy->m_code = m_code;
  copy->m_editedCode = m_editedCode;
  copy->m_hexInSap = m_hexInSap;  // the same value, kept as SAP keeps it
  copy->m_typeInSap = m_typeInSap;
  copy->m_prefixInSap = m_prefixInSap;
  CNamedCodeTreeElement* raw = copy.get();
  if (CTreeList* model = Owner() ? Owner() : target->Owner()) model->Adopt(std::move(copy));
  else raw = copy.release();  // a node outside any model lives as long as the program
  target->AddChild(raw);
  raw->SetParent(target);
  raw->InsertIntoTree(view, parentItem);
  return raw;
}

// Nothing is freed: a parent configuration records the code, so that an export can delete it from
// SAP, and the node goes on living with its model.
void CNamedCodeTreeElement::OnDelete(ITreeView*, TreeItem) {
  if (m_parent) m_parent->RemoveChild(this);
}

// A linked code with a first print control writes that one, others their own name. Name "CODE39"
// with first print control "BC001" gives "BC001" when linked and "CODE39" when not.
std::string CNamedCodeTreeElement::PrintControlName() const {
  return WithoutTrailingBlanks(IsLinked() && !m_printControl1.empty() ? m_printControl1 : m_name);
}

// Remembers the print control that SAP holds at this moment. A later rename leaves it unchanged,
// and the difference from PrintControlName is what marks the old one for deletion.
void CNamedCodeTreeElement::SetExistsInSap(bool flag) {
  CTreeElement::SetExistsInSap(flag);
  m_sapPrintControl = flag ? PrintControlName() : std::string();
  if (!flag) m_definition.clear();
}

std::string CNamedCodeTreeElement::NameInSap() const {
  return m_definition.empty() ? PrintControlName() : m_definition;
}

bool CNamedCodeTreeElement::Rename(const std::string& newName) {
  const std::string candidate = WithoutTrailingBlanks(newName);
  const auto* config = dynamic_cast<const CConfigTreeElement*>(m_parent);
  // SAP keeps this name as the definition's, which an export does not write: a new name would
  // stay here and come back as the old one.
  if (!m_definition.empty() && !candidate.empty() && candidate != m_name) {
    const std::string code = ShownName(m_name), definition = ShownName(m_definition),
                      control = ShownName(PrintControlName());
    ConfigMessage(SapFormat(202, 360, false, "sss", code.c_str(), definition.c_str(), control.c_str()),
                  ConfigText(208, 2));
    return false;
  }
  // Only a trial whose reason is thrown away: when the name is invalid or taken, the base Rename
  // repeats the test and shows the message.
  std::string reason;
  // Other refusals have their own messages.
  if (!config || IsLinked() || !ValidateName(candidate, reason) || config->HasChildNamed(candidate))
    return CTreeElement::Rename(newName);
  if (const CNamedCodeTreeElement* writer = config->PrintControlWriter(candidate, this)) {
    ConfigMessage(FormatText(202, 331, ShownName(candidate), ShownName(writer->GetName())), ConfigText(208, 2));
    return false;
  }
  if (config->KeepsForeignPrintControl(candidate)) {
    ConfigMessage(FormatText(202, 332, ShownName(candidate)), ConfigText(208, 2));
    return false;
  }
  if (const std::string definition = config->DefinitionLeadingTo(candidate); !definition.empty()) {
    const std::string control = ShownName(candidate), shown = ShownName(definition);
    ConfigMessage(SapFormat(202, 365, false, "sss", control.c_str(), shown.c_str(), shown.c_str()), ConfigText(208, 2));
    return false;
  }
  return CTreeElement::Rename(newName);
}

bool CNamedCodeTreeElement::ValidateName(const std::string& name, std::string& reason) const {
  if (!CTreeElement::ValidateName(name, reason)) return false;
  if (name.size() > kMaxNameLength) {
    reason = ConfigText(205, 8);
    return false;
  }
  return true;
}

// Modified by flag, by an edit that differs from the stored code, or by its state in SAP: being
// stored as "A1" and now written as "B1" is enough.
bool CNamedCodeTreeElement::IsModified() const {
  if (m_modified || (!m_editedCode.empty() && m_editedCode != m_code)) return true;
  // In a device type SAP holds, a code SAP does not hold under its print control is work to
  // export (one the configuration held before an import, say).
  const auto* config = dynamic_cast<const CConfigTreeElement*>(m_parent);
  // A removed code keeps its parent pointer, so without IsRemoved its old configuration would
  // still make it count as work to export.
  return config && !IsRemoved() && config->ExistsInSap() && (!ExistsInSap() || m_sapPrintControl != PrintControlName());
}

void CNamedCodeTreeElement::MarkExported() {
  SetExistsInSap(true);
  // SAP holds the value now: it is the stored one, and no edit is left.
  if (!m_editedCode.empty()) m_code = m_editedCode;
  m_editedCode.clear();
  m_modified = false;
}

void CNamedCodeTreeElement::UpdateTree(ITreeView* view) {
  CTreeElement::UpdateTree(view);
  SetImagesFromBitmap(IsModified() ? kBitmapNamedCodeModified : kBitmapNamedCode);
  if (view && m_treeItem) view->SetItemImages(m_treeItem, m_image, m_selectedImage);
}

// An empty m_editedCode means no edit. Setting the stored value again clears the edit, so undoing
// a change by hand also takes away this cause of being modified.
void CNamedCodeTreeElement::SetEditedCode(const std::string& parameters) {
  if (parameters != m_code) m_editedCode = parameters;
  else m_editedCode.clear();
}

// ---------------------------------------------------------------------------------------------
// CNamedCodeDefinitionTreeElement

CNamedCodeDefinitionTreeElement::CNamedCodeDefinitionTreeElement(const std::string& name) : CTreeElement(name) {
  SetImagesFromBitmap(kBitmapDefinition);
}

void CNamedCodeDefinitionTreeElement::ShowContextMenu(ITreeView* view, int x, int y) {
  if (view) view->TrackMenu(kMenuDefinition, x, y);
}

void CNamedCodeDefinitionTreeElement::OnProperties(ITreeView* view, TreeItem) {
  if (!view) return;
  DefinitionFields fields = Fields();
  if (view->EditDefinitionProperties(fields)) SetFields(fields);
}

bool CNamedCodeDefinitionTreeElement::ValidateName(const std::string& name, std::string& reason) const {
  if (!CTreeElement::ValidateName(name, reason)) return false;
  if (name.size() > kMaxNameLength) {
    reason = ConfigText(204, 2);
    return false;
  }
  return true;
}

// The name comes from the node, because Rename changes m_name and not the one in m_fields.
DefinitionFields CNamedCodeDefinitionTreeElement::Fields() const {
  DefinitionFields f = m_fields;
  f.name = m_name;
  return f;
}

void CNamedCodeDefinitionTreeElement::SetFields(const DefinitionFields& fields) {
  const std::string name = m_fields.name;
  m_fields = fields;
  m_fields.name = name;
}

// ---------------------------------------------------------------------------------------------
// CTreeList

CTreeList::~CTreeList() {
  // Closing the descriptor also releases the lock that OpenConfigFile took on it. A negative value
  // stands for no file.
  if (m_configFile >= 0) ::close(m_configFile);
}

// From here the node lives as long as the model, whatever lists it enters or leaves. It must not
// be null.
void CTreeList::Adopt(std::unique_ptr<CTreeElement> node) {
  node->m_owner = this;
  m_nodes.push_back(std::move(node));
}

bool CTreeList::AddDefinition(CNamedCodeDefinitionTreeElement* definition) {
  if (std::find(m_definitions.begin(), m_definitions.end(), definition) == m_definitions.end())
    m_definitions.push_back(definition);
  return true;
}

CConfigTreeElement* CTreeList::FindConfig(const std::string& name) const {
  for (CConfigTreeElement* c : m_configs) {
    if (!c->IsDeleted() && c->GetName() == name) return c;
  }
  return nullptr;
}

// Tries the plain name, then numbers 1 to 9999, and returns null if all are taken.
CConfigTreeElement* CTreeList::CreateNewConfig() {
  std::string name = ConfigText(201, 191);
  for (int i = 1; FindConfig(name) && i <= 9999; ++i) name = FormatText(201, 192, i);
  if (FindConfig(name)) return nullptr;
  CConfigTreeElement* config = Make<CConfigTreeElement>(name);
  AddConfig(config);
  return config;
}

void CTreeList::InsertConfigsIntoTree(ITreeView* view, TreeItem parent) {
  for (CConfigTreeElement* c : m_configs) {
    if (!c->IsDeleted()) c->InsertIntoTree(view, parent);
  }
}

void CTreeList::InsertDefinitionsIntoTree(ITreeView* view, TreeItem parent) {
  for (CNamedCodeDefinitionTreeElement* d : m_definitions) d->InsertIntoTree(view, parent);
}

void CTreeList::RefreshTree(ITreeView* view) {
  for (CConfigTreeElement* c : m_configs) c->UpdateTree(view);
}

// Stores how the node looks now as the state that HasChanges compares with. For a node that is
// deleted or not in the model, the former state stays.
void CTreeList::MarkUnchanged(const CTreeElement* node) {
  const std::map<const CTreeElement*, std::string> now = Parts();
  const auto it = now.find(node);
  if (it != now.end()) m_unchanged[node] = it->second;
}

bool CTreeList::HasChanges(const CTreeElement* node) const {
  const std::map<const CTreeElement*, std::string> now = Parts();
  const auto is = now.find(node);
  const auto was = m_unchanged.find(node);
  // Being in one state but not the other means added or deleted since, which is a change. In
  // neither, as with a configuration made and deleted in between, there is none.
  if (is == now.end() || was == m_unchanged.end()) return is != now.end() || was != m_unchanged.end();
  return is->second != was->second;
}

CNamedCodeDefinitionTreeElement* CTreeList::FindDefinition(const std::string& name) const {
  for (CNamedCodeDefinitionTreeElement* d : m_definitions)
    if (d->GetName() == name) return d;
  return nullptr;
}

// Builds one text for each undeleted configuration and each definition, to compare states. A
// configuration "AB" with a code "X" of value "Y1" gives "2:AB1:X2:Y1"; without the lengths, "AB"
// and "C" would read like "A" and "BC". With namesInSap the codes go under the names SAP keeps for
// them.
std::map<const CTreeElement*, std::string> CTreeList::Parts(bool namesInSap) const {
  // Every field with its length in front, so that no byte of a name or code can pass for a
  // boundary.
  auto add = [](std::string& text, const std::string& field) {
    text += std::to_string(field.size());
    text += ':';
    text += field;
  };
  std::map<const CTreeElement*, std::string> parts;
  for (const CConfigTreeElement* c : m_configs) {
    if (c->IsDeleted()) continue;
    std::string& text = parts[c];
    add(text, c->GetName());
    // The order of the codes is no change: a code moved out and back comes last.
    std::vector<std::pair<std::string, std::string>> codes;
    for (const CNamedCodeTreeElement* code : c->NamedCodes())
      codes.emplace_back(namesInSap ? code->NameInSap() : code->GetName(), code->GetEffectiveCode());
    std::sort(codes.begin(), codes.end());
    for (const auto& [name, value] : codes) {
      add(text, name);
      add(text, value);
    }
  }
  for (const CNamedCodeDefinitionTreeElement* d : m_definitions) {
    std::string& text = parts[d];
    const DefinitionFields f = d->Fields();
    for (const std::string& field :
         {f.name, f.description, f.barcodeType, std::to_string(f.checkDigit), std::to_string(f.height), f.heightUnit,
          std::to_string(f.width), f.widthUnit, std::to_string(f.minChars), std::to_string(f.maxChars),
          std::to_string(f.verticalAlign), f.rotation, d->text})
      add(text, field);
  }
  return parts;
}

// Stores the names SAP keeps, while HasChanges compares the shown ones: a code whose shown name
// differs from SAP's still counts as a change after the export.
void CTreeList::MarkExported(const std::vector<CConfigTreeElement*>& configs) {
  const std::map<const CTreeElement*, std::string> now = Parts(true);
  for (const CConfigTreeElement* c : configs) {
    const auto it = now.find(c);
    if (it != now.end()) m_unchanged[c] = it->second;
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up trees

std::unique_ptr<CTreeList> OpenConfigFile(bool /*silent*/) {
  char path[500] = {};
  const std::string section = NeutralText(201, 21), key = NeutralText(201, 22);
  GetProfileStringA(section.c_str(), key.c_str(), NeutralText(201, 23).c_str(), path, sizeof path);
  const std::string native = ToNativePath(path);
  if (native.empty()) return nullptr;
  // No O_CREAT, so a missing file gives null, as does one that cannot be opened for writing.
  // O_CLOEXEC closes the descriptor in programs started from here, which would otherwise hold the
  // lock as well.
  const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Others may read the file while it is open, but not write it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  auto model = std::make_unique<CTreeList>();
  // From here the model owns the descriptor and closes it in its destructor; the failed lock above
  // has to close it itself.
  model->KeepConfigFile(fd);
  model->MarkUnchanged();
  WriteProfileStringA(section.c_str(), key.c_str(), path);
  return model;
}

namespace {

// The configuration holding one read-only-or-not code with the current parameters.
CConfigTreeElement* AddParametersConfig(CTreeList& model, const std::string& parameters, bool readOnly) {
  CConfigTreeElement* config = model.Make<CConfigTreeElement>(NeutralText(201, 2));
  auto* code = model.Make<CNamedCodeTreeElement>(NeutralText(201, 3));
  code->SetCode(parameters);
  code->SetReadOnly(readOnly);
  config->AddChild(code);
  config->SetReadOnly(readOnly);
  config->SetExistsInSap(false);
  model.AddConfig(config);
  return config;
}

}  // namespace

// Builds a tree without asking SAP: a configuration marked for export, the current parameters and
// the built-in codes, the last two read-only. MarkUnchanged comes at the end, so that a tree just
// built shows no changes.
std::unique_ptr<CTreeList> CreateDefaultTree(const std::string& parameters) {
  auto model = std::make_unique<CTreeList>();
  model->CreateSystemDefinitions();

  CConfigTreeElement* first = model->Make<CConfigTreeElement>(NeutralText(201, 1));
  first->SetExportFlag(true);
  model->AddDefaultNamedCodes(first, false);
  model->AddConfig(first);

  AddParametersConfig(*model, parameters, true);

  CConfigTreeElement* builtIn = model->Make<CConfigTreeElement>(NeutralText(201, 4));
  model->AddDefaultNamedCodes(builtIn, true);
  builtIn->SetReadOnly(true);
  model->AddConfig(builtIn);
  model->MarkUnchanged();
  return model;
}

// The view is not used: the import gets a null one, so this builds the model alone and leaves
// showing it to the caller.
std::unique_ptr<CTreeList> CreateTreeFromSap(RfcConnectionRecord& connection, ITreeView*,
                                            const std::string& parameters) {
  auto model = std::make_unique<CTreeList>();
  CConfigTreeElement* imported = model->Make<CConfigTreeElement>(NeutralText(201, 189));
  imported->SetExistsInSap(true);
  model->AddConfig(imported);
  // A failed import returns null, and the half-built model is destroyed with the nodes it owns.
  if (!imported->ImportFromSap(nullptr, nullptr, connection, model.get())) return nullptr;

  AddParametersConfig(*model, parameters, false);

  CConfigTreeElement* builtIn = model->Make<CConfigTreeElement>(NeutralText(201, 4));
  model->AddDefaultNamedCodes(builtIn, true);
  model->AddConfig(builtIn);
  model->MarkUnchanged();
  return model;
}
