// The configurator's model: configurations (SAP device types) holding named codes (a name and
// a barcode parameter list), and the system barcode definitions SAP knows. The tree control
// and the main dialog drive every node through the virtual operations of CTreeElement.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vondel/configurator/named_code.h"
#include "vondel/configurator/tree_view.h"

class CTreeList;
class RfcConnectionRecord;

// Bitmap resource ids of the node images (TreeImageMap gives their image indices).
enum TreeBitmap : int {
  kBitmapConfig = 110,
  kBitmapConfigModified = 116,
  kBitmapNamedCode = 113,
  kBitmapNamedCodeModified = 115,
  kBitmapDefinition = 117,
  kBitmapDefinitionsRoot = 112,
};

// Context menus and their commands.
enum TreeMenu : int {
  kMenuNamedCode = 117,
  kMenuConfig = 118,
  kMenuEmptySpace = 119,
  kMenuDefinition = 120,
  kMenuReadOnly = 121,
};
enum TreeCommand : int {
  kCmdCopy = 32772,
  kCmdRename = 32773,
  kCmdDelete = 32774,
  kCmdNewNamedCode = 32775,
  kCmdCreateNewConfig = 32777,
  kCmdImportFromSap = 32780,
  kCmdNoAction = 32781,
  kCmdProperties = 32782,
};

class CTreeElement {
 public:
  explicit CTreeElement(const std::string& name = "<Generic>");
  virtual ~CTreeElement() = default;
  CTreeElement(const CTreeElement&) = delete;
  CTreeElement& operator=(const CTreeElement&) = delete;

  virtual void OnSelect() {}
  virtual void OnDoubleClick() {}
  virtual void ShowContextMenu(ITreeView* view, int x, int y);
  virtual void OnProperties(ITreeView*, TreeItem) {}
  // Copies this node into the target (its own parent when none) and returns the copy.
  virtual CTreeElement* CopyTo(ITreeView*, TreeItem, CTreeElement*) { return nullptr; }
  virtual void OnDelete(ITreeView*, TreeItem) {}
  virtual void OnNewNamedCode(ITreeView*, TreeItem) {}
  virtual bool ImportFromSap(ITreeView*, TreeItem, RfcConnectionRecord&, CTreeList*) { return false; }
  virtual void AddChild(CTreeElement* node);
  virtual void RemoveChild(CTreeElement* node);
  virtual bool HasChildNamed(const std::string& name) const;
  virtual bool CanRename() const { return false; }
  virtual bool Rename(const std::string& newName);
  // False when the name breaks a rule; `reason` then gets the rule's text when it has one.
  virtual bool ValidateName(const std::string& name, std::string& reason) const;
  virtual bool CanDrag(bool /*copy*/) const { return false; }
  virtual bool CanDrop(const CTreeElement* /*source*/, bool /*copy*/) const { return false; }
  // False when the node may not arrive here under that name by a copy or a move; a message
  // says why.
  virtual bool TakesChild(const CTreeElement& /*node*/, const std::string& /*name*/) const { return true; }
  virtual void InsertIntoTree(ITreeView* view, TreeItem parent);
  // Colours as 0x00BBGGRR; false keeps the control's default.
  virtual bool GetTextColor(uint32_t& colour) const;
  virtual bool GetBkColor(uint32_t& colour) const;
  virtual bool IsModified() const { return m_modified; }
  virtual void UpdateTree(ITreeView* view);

  void SetReadOnly(bool flag) { m_readOnly = flag; }
  bool IsReadOnly() const { return m_readOnly; }
  const std::string& GetName() const { return m_name; }
  // A node that had a name is modified exactly when the new name differs from the old.
  void SetName(const std::string& name);
  // Makes `name` unique among the target's current children; true when the final name is free.
  static bool MakeUniqueName(std::string& name, const CTreeElement* target);
  CTreeElement* GetParent() const { return m_parent; }
  void SetParent(CTreeElement* node) { m_parent = node; }
  virtual void SetExistsInSap(bool flag) { m_existsInSap = flag; }
  bool ExistsInSap() const { return m_existsInSap; }
  // Set when the node was removed from a parent, cleared when it becomes a child again.
  bool IsRemoved() const { return m_removed; }
  // True when the node was a child of `parent` once and is no longer: a move removes it only
  // from the configuration it left.
  bool WasRemovedFrom(const CTreeElement& parent) const;
  bool ModifiedFlag() const { return m_modified; }

  const std::vector<CTreeElement*>& Children() const { return m_children; }
  const std::vector<CTreeElement*>& AllChildren() const { return m_allChildren; }
  TreeItem GetTreeItem() const { return m_treeItem; }
  int Image() const { return m_image; }
  int SelectedImage() const { return m_selectedImage; }
  // The model that owns this node (copies are owned by it too).
  CTreeList* Owner() const { return m_owner; }

 protected:
  // The shared part of a copy: parent, name and images; modified, no item, no children.
  void CopyBaseInto(CTreeElement& copy) const;
  void SetImagesFromBitmap(int bitmapId);

  std::string m_name;
  int m_image = -1;
  int m_selectedImage = -1;
  TreeItem m_treeItem = nullptr;
  CTreeElement* m_parent = nullptr;
  std::vector<CTreeElement*> m_children;
  std::vector<CTreeElement*> m_allChildren;
  bool m_modified = false;
  bool m_readOnly = false;
  bool m_existsInSap = false;
  bool m_removed = false;

 private:
  friend class CTreeList;
  CTreeList* m_owner = nullptr;
};

class CNamedCodeTreeElement;

// A link of a device type in SAP: the print controls a barcode definition leads to.
struct SapLink {
  std::string first, second;
};

// One SAP device type.
class CConfigTreeElement : public CTreeElement {
 public:
  explicit CConfigTreeElement(const std::string& name = "<Generic>");

  void ShowContextMenu(ITreeView* view, int x, int y) override;
  // A new configuration, named as CreateNewConfig names one, with copies of the named codes.
  CTreeElement* CopyTo(ITreeView* view, TreeItem parentItem, CTreeElement* target) override;
  // Leaves the view and any export; the model keeps it.
  void OnDelete(ITreeView* view, TreeItem item) override;
  // A named code with a new name holding the main dialog's current parameters.
  void OnNewNamedCode(ITreeView* view, TreeItem item) override;
  bool ImportFromSap(ITreeView* view, TreeItem item, RfcConnectionRecord& connection, CTreeList* model) override;
  void AddChild(CTreeElement* node) override;
  void RemoveChild(CTreeElement* node) override;
  // A read-only node keeps its name, as it keeps its codes; so does a device type SAP holds: under
  // another name the export would write its codes into another device type, or into one that
  // SAP does not hold.
  bool CanRename() const override { return !IsReadOnly() && !ExistsInSap(); }
  bool Rename(const std::string& newName) override;
  bool ValidateName(const std::string& name, std::string& reason) const override;
  bool CanDrop(const CTreeElement* source, bool copy) const override;
  // A named code arrives under a name only when its print control would overwrite none here.
  bool TakesChild(const CTreeElement& node, const std::string& name) const override;
  bool GetTextColor(uint32_t& colour) const override;
  // Modified when any of its named codes is, or when a named code that exists in SAP was
  // deleted from it; its own flag does not count.
  bool IsModified() const override;
  // A named code that left this configuration (deleted, or moved to another one) while this
  // device type held its print control in SAP: the export removes that print control.
  bool DeletesFromSap(const CNamedCodeTreeElement& code) const;
  std::vector<CNamedCodeTreeElement*> CodesDeletedFromSap() const;
  // The print control a code that left this configuration wrote here; empty for any other code.
  std::string DeletedPrintControl(const CNamedCodeTreeElement& code) const;

  // The print controls SAP holds for this device type, as its last import read them.
  void SetSapPrintControls(std::set<std::string> names) { m_sapPrintControls = std::move(names); }
  // SAP's links of this device type, by barcode definition.
  void SetSapLinks(std::map<std::string, SapLink> links) { m_sapLinks = std::move(links); }
  // The current named code other than `except` that writes the print control, or null.
  const CNamedCodeTreeElement* PrintControlWriter(const std::string& name, const CNamedCodeTreeElement* except) const;
  // A print control SAP holds here that no named code stands for (a second print control, a
  // row the import refused) and that the export does not delete: writing it would overwrite
  // what SAP keeps.
  bool KeepsForeignPrintControl(const std::string& name) const;
  // The barcode definition whose link SAP keeps here leads to the print control while no current
  // code stands for it: a code written there would be imported under the definition's name.
  // Empty when none.
  std::string DefinitionLeadingTo(const std::string& name) const;
  // True when `code` may write the print control without overwriting another one.
  bool PrintControlFree(const std::string& name, const CNamedCodeTreeElement* code) const;
  // The print controls the export deletes here: those of codes that left, and those a code
  // stood for under a name it no longer has.
  std::set<std::string> PrintControlsDeletedByExport() const;
  // The barcode definitions whose links the export removes: they lead to a deleted print control.
  std::vector<std::string> LinksDeletedByExport() const;
  // The codes the export links to the barcode definition of their name, so that an import
  // finds them under that name: named like one of SAP's definitions, which no current code
  // stands for here, and written anew; one SAP holds as it is only when no link would be left.
  std::vector<const CNamedCodeTreeElement*> CodesLinkedByExport(const std::set<std::string>& definitions) const;
  // The second print controls of the links the export writes (by code; none for most): a
  // second print control that only removed links named goes to a new link, its own
  // definition's first, so that the next import does not take it for a code. `leftOver` gets
  // those that no new link takes.
  std::map<const CNamedCodeTreeElement*, std::string> LinkSecondPrintControls(
      const std::set<std::string>& definitions, std::vector<std::string>* leftOver = nullptr) const;
  // The second print controls that only links the export removes named and that no new link
  // takes: they go with those links, as the next import would show them as codes.
  std::vector<std::string> SecondPrintControlsDeletedByExport(const std::set<std::string>& definitions) const;
  // The import of the device type needs a definition that leads to a print control.
  bool ImportsAfterExport(const std::set<std::string>& definitions) const;
  // After a successful export: the configuration and its codes are what SAP holds.
  void MarkExported(const std::set<std::string>& definitions);
  void UpdateTree(ITreeView* view) override;
  void SetExistsInSap(bool flag) override;

  bool IsDeleted() const { return m_deleted; }
  bool ExportFlag() const { return m_export; }
  void SetExportFlag(bool flag) { m_export = flag; }
  const std::string& Description() const { return m_description; }
  void SetDescription(const std::string& text) { m_description = text; }
  const std::vector<CNamedCodeTreeElement*>& NamedCodes() const { return m_namedCodes; }

 private:
  bool m_export = false;
  bool m_deleted = false;
  std::string m_description;
  std::vector<CNamedCodeTreeElement*> m_namedCodes;
  // The print controls SAP holds here for codes that left or for a name a code no longer has,
  // including those a current code writes again.
  std::set<std::string> PrintControlsLeft() const;
  // What a named code was here when it left: a move back restores it, the export removes the
  // print control it wrote.
  struct Departure {
    std::string name;  // a code renamed elsewhere does not come back as it was
    std::string first, second, definition;
    bool existsInSap = false;
    bool modified = false;
    std::string sapPrintControl;
  };
  std::map<const CNamedCodeTreeElement*, Departure> m_departed;
  std::set<std::string> m_sapPrintControls;
  std::map<std::string, SapLink> m_sapLinks;
};

// One barcode setup of a device type.
class CNamedCodeTreeElement : public CTreeElement, public INamedCode {
 public:
  explicit CNamedCodeTreeElement(const std::string& name = "<Generic>");

  void OnSelect() override;
  void ShowContextMenu(ITreeView* view, int x, int y) override;
  CTreeElement* CopyTo(ITreeView* view, TreeItem parentItem, CTreeElement* target) override;
  void OnDelete(ITreeView* view, TreeItem item) override;
  bool CanRename() const override { return !IsReadOnly(); }
  bool ValidateName(const std::string& name, std::string& reason) const override;
  bool CanDrag(bool) const override { return true; }
  bool IsModified() const override;
  void UpdateTree(ITreeView* view) override;

  const std::string& GetEffectiveCode() const { return m_editedCode.empty() ? m_code : m_editedCode; }
  const std::string& GetCode() const { return m_code; }
  const std::string& GetEditedCode() const { return m_editedCode; }
  void SetCode(const std::string& code) { m_code = code; }
  void SetCode(const char* code) { m_code = code ? code : ""; }
  void SetPrintControls(const std::string& first, const std::string& second) {
    m_printControl1 = first;
    m_printControl2 = second;
  }
  const std::string& FirstPrintControl() const { return m_printControl1; }
  const std::string& SecondPrintControl() const { return m_printControl2; }
  // The print control the export writes: the first print-control name of a code that stands
  // for a definition's link in SAP, else the code's own name (an import finds it by that name).
  std::string PrintControlName() const;
  // Refused when the code's print control follows its name and another code of its
  // configuration writes the print control of the new name, or SAP keeps it for none, and for a
  // code whose name is that of the SAP barcode definition leading to it (an export writes print
  // controls only).
  bool Rename(const std::string& newName) override;
  // In SAP: the code stands for the print control it had then (its SAP print control).
  void SetExistsInSap(bool flag) override;
  const std::string& SapPrintControl() const { return m_sapPrintControl; }
  // After a successful export: SAP holds the code as it is, which is its stored value now and
  // no longer a change (its form in SAP is set before).
  void MarkExported();
  // The SAP barcode definition whose link leads to the code's print control; empty when none.
  // Set before SetExistsInSap.
  void SetDefinition(const std::string& name) { m_definition = name; }
  const std::string& Definition() const { return m_definition; }
  bool IsLinked() const { return !m_definition.empty(); }
  // The name a fresh import from SAP gives the code: its definition's, else its print control's.
  std::string NameInSap() const;
  // SAP held the value hex-encoded: an export keeps it so while the user has not edited it.
  void SetHexInSap(bool flag) { m_hexInSap = flag; }
  bool HexInSap() const { return m_hexInSap; }
  // How SAP held the value around the code: the print control's type and the bytes in front of
  // the code ("b%", "b", or those after the \e of type 1); an export writes an unedited value
  // back so.
  void SetFormInSap(char type, const std::string& prefix) {
    m_typeInSap = type;
    m_prefixInSap = prefix;
  }
  char TypeInSap() const { return m_typeInSap; }
  const std::string& PrefixInSap() const { return m_prefixInSap; }

  // INamedCode
  std::string EffectiveParameterList() const override { return GetEffectiveCode(); }
  std::string StoredParameterList() const override { return m_code; }
  // Keeps the text as the edit when it differs from the code, else drops the edit.
  void SetEditedCode(const std::string& parameters) override;
  std::string CodeName() const override { return m_name; }
  std::string ConfigName() const override { return m_parent ? m_parent->GetName() : std::string(); }

 private:
  friend class CConfigTreeElement;
  std::string m_code;
  std::string m_editedCode;
  std::string m_printControl1;
  std::string m_printControl2;
  std::string m_definition;
  bool m_hexInSap = false;
  char m_typeInSap = '5';
  std::string m_prefixInSap = "b%";
  std::string m_sapPrintControl;
};

// The fields of a system barcode definition that its properties dialog shows.
struct DefinitionFields {
  std::string name;  // shown only
  std::string description = "a Barcode";
  std::string barcodeType = "UNDEF";
  bool checkDigit = false;
  float height = 2.0f;
  std::string heightUnit = "CM";
  float width = 5.0f;
  std::string widthUnit = "CM";
  int minChars = 1;
  int maxChars = 20;
  bool verticalAlign = false;
  std::string rotation = "0";
};

// One system barcode definition.
class CNamedCodeDefinitionTreeElement : public CTreeElement {
 public:
  explicit CNamedCodeDefinitionTreeElement(const std::string& name = "<Generic>");

  void ShowContextMenu(ITreeView* view, int x, int y) override;
  void OnProperties(ITreeView* view, TreeItem item) override;
  bool ValidateName(const std::string& name, std::string& reason) const override;

  void SetSystem(bool flag) { m_system = flag; }
  bool IsSystem() const { return m_system; }
  // Every field but the name; the name stays the node's.
  DefinitionFields Fields() const;
  void SetFields(const DefinitionFields& fields);

  std::string text;  // a further field of the SAP definition, not shown

 private:
  bool m_system = false;
  DefinitionFields m_fields;
};

// The tree model: configurations and definitions, each in insertion order. It owns every node
// made for it; nodes live as long as the model.
class CTreeList {
 public:
  CTreeList() = default;
  ~CTreeList();
  CTreeList(const CTreeList&) = delete;
  CTreeList& operator=(const CTreeList&) = delete;

  // A new node owned by this model.
  template <typename T>
  T* Make(const std::string& name) {
    auto node = std::make_unique<T>(name);
    T* raw = node.get();
    Adopt(std::move(node));
    return raw;
  }
  void Adopt(std::unique_ptr<CTreeElement> node);

  void AddConfig(CConfigTreeElement* config) { m_configs.push_back(config); }
  // True; the same object is never listed twice.
  bool AddDefinition(CNamedCodeDefinitionTreeElement* definition);
  // The first configuration of that name that the user has not deleted.
  CConfigTreeElement* FindConfig(const std::string& name) const;
  // A new configuration named text 201/191 or the first free numbered name; null when none is free.
  CConfigTreeElement* CreateNewConfig();
  // Every configuration but those the user deleted.
  void InsertConfigsIntoTree(ITreeView* view, TreeItem parent);
  void InsertDefinitionsIntoTree(ITreeView* view, TreeItem parent);
  void RefreshTree(ITreeView* view);

  // What the user can change, by part: each configuration shown (by node) with its named codes
  // (names and effective codes), and each definition with its fields. Equal parts, equal trees.
  std::map<const CTreeElement*, std::string> Parts() const { return Parts(false); }
  // The tree as it is now counts as unchanged (the builders mark what they built).
  void MarkUnchanged() { m_unchanged = Parts(); }
  // The node's part as it is now counts as unchanged (a definition an import brought).
  void MarkUnchanged(const CTreeElement* node);
  // The first definition of that name, or null.
  CNamedCodeDefinitionTreeElement* FindDefinition(const std::string& name) const;
  // True when the user changed the tree since it was marked.
  bool HasChanges() const { return Parts() != m_unchanged; }
  // True when the user changed this node's part since it was marked.
  bool HasChanges(const CTreeElement* node) const;
  // The configurations sent to SAP count as unchanged, as far as SAP holds them: a code whose
  // name SAP does not keep still counts as changed. Changes elsewhere still count.
  void MarkExported(const std::vector<CConfigTreeElement*>& configs);

  // The built-in tables.
  void CreateSystemDefinitions();
  void AddDefaultNamedCodes(CConfigTreeElement* config, bool readOnly);

  const std::vector<CConfigTreeElement*>& Configs() const { return m_configs; }
  const std::vector<CNamedCodeDefinitionTreeElement*>& Definitions() const { return m_definitions; }
  // The configuration file kept open by OpenConfigFile; -1 when the model was built otherwise.
  int ConfigFile() const { return m_configFile; }
  void KeepConfigFile(int fd) { m_configFile = fd; }

 private:
  // With `namesInSap`, each code under the name a fresh import would give it.
  std::map<const CTreeElement*, std::string> Parts(bool namesInSap) const;

  std::vector<std::unique_ptr<CTreeElement>> m_nodes;
  std::vector<CConfigTreeElement*> m_configs;
  std::vector<CNamedCodeDefinitionTreeElement*> m_definitions;
  int m_configFile = -1;
  std::map<const CTreeElement*, std::string> m_unchanged;
};

// The model the configurator shows; null before start-up built one.
extern CTreeList* CurrentTreeList;
// Makes the model current. Earlier models stay alive until the program ends, since items,
// menus and the main dialog may still point at their nodes.
CTreeList* SetCurrentTreeList(std::unique_ptr<CTreeList> model);

// Bitmap resource id to image index, filled by the main dialog.
extern std::map<int, int> TreeImageMap;
// Image indices of a bitmap (TreeImageMap); -1 when the map has no such bitmap.
int TreeImageIndex(int bitmapId);

// The start-up trees.
// The model of the configuration file named in win.ini, empty; null when it does not open.
std::unique_ptr<CTreeList> OpenConfigFile(bool silent);
// Definitions, the editable default configuration, the current parameters, the built-in codes.
std::unique_ptr<CTreeList> CreateDefaultTree(const std::string& parameters);
// The device type imported from SAP, the current parameters, the built-in codes; null when the
// import fails.
std::unique_ptr<CTreeList> CreateTreeFromSap(RfcConnectionRecord& connection, ITreeView* view,
                                            const std::string& parameters);
