// The configurator's model: name rules, renames, copies, removals and moves, the states of
// named codes and configurations, new configurations and the context menus of each kind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "configurator_test_support.h"
#include "support/test_folders.h"
#include "vondel/configurator/tree_model.h"
#include "vondel/vondel_test_support.h"

// Builds small trees of configurations, named codes and definitions in a CTreeList and changes
// them through the calls that menus, drags and label edits lead to. A change to a code shows up in
// the configuration that holds it and then in the model's own record of changes, and the tests
// check these levels separately. Nodes are made by the model and stay usable after they are
// removed, so tests keep asking them about their state. Message boxes are scripted: an expected
// text is queued before the call that shows it. A RecordingView or a null pointer takes the place
// of the tree control.
testsupport::TestFolders g_folders("configurator");

namespace {

using configtest::Neutral;
using configtest::RecordingView;
using configtest::Text;
using vondeltest::ScriptedBoxes;

// A model with two editable configurations: A holding X and Y, B holding Z.
struct Fixture {
  // Must stay the first member: members are initialised in declaration order, and the pointers
  // below are made by this model. For the same reason a and b come before the codes added to them.
  CTreeList model;
  CConfigTreeElement* a = model.Make<CConfigTreeElement>("A");
  CConfigTreeElement* b = model.Make<CConfigTreeElement>("B");
  CNamedCodeTreeElement* x = Code(a, "X", "C=39,H=60");
  CNamedCodeTreeElement* y = Code(a, "Y", "C=128");
  CNamedCodeTreeElement* z = Code(b, "Z", "C=E13");
  // Runs after the member initialisers, so A already holds X and Y, and B holds Z, when they join
  // the model.
  Fixture() {
    model.AddConfig(a);
    model.AddConfig(b);
  }
  // Sets the text as the stored code and not as an edit, so a later SetEditedCode has something to
  // differ from and to be changed back to.
  CNamedCodeTreeElement* Code(CConfigTreeElement* config, const char* name, const char* code) {
    auto* c = model.Make<CNamedCodeTreeElement>(name);
    c->SetCode(code);
    config->AddChild(c);
    return c;
  }
};

TEST(NameRules, EachKindWithItsReason) {
  CTreeList model;
  const CTreeElement* kinds[] = {model.Make<CConfigTreeElement>("C"), model.Make<CNamedCodeTreeElement>("N"),
                                 model.Make<CNamedCodeDefinitionTreeElement>("D")};
  // In the same order as the kinds above, since both arrays are indexed by k.
  const std::string tooLong[] = {Text(202, 72), Text(205, 8), Text(204, 2)};
  const std::string quotes = Text(208, 5);
  struct Case {
    const char* name;
    bool ok;
    // An empty name is refused with no reason at all, so -1 does not imply that the name is
    // accepted.
    int reasonKind;  // -1 none, 0 quotes, 1 the kind's length reason
  };
  // Eight characters are the limit: ABCDEFGH passes and ABCDEFGHI fails. Single quote, double
  // quote and backslash share one reason, and a blank inside a name is allowed.
  const Case cases[] = {{"", false, -1},       {"ABCDEFGH", true, -1}, {"ABCDEFGHI", false, 1},
                        {"O'Neil", false, 0},  {"\"Q", false, 0},      {"A\\B", false, 0},
                        {"a b", true, -1}};
  for (int k = 0; k < 3; ++k) {
    for (const Case& c : cases) {
      // Fresh for each case, so that a reason left by an earlier name cannot satisfy the
      // comparison.
      std::string reason;
      EXPECT_EQ(kinds[k]->ValidateName(c.name, reason), c.ok) << k << " " << c.name;
      const std::string expected = c.reasonKind < 0 ? "" : c.reasonKind == 0 ? quotes : tooLong[k];
      EXPECT_EQ(reason, expected) << k << " " << c.name;
    }
  }
}

TEST(Rename, NamedCodesTrimTrailingBlanksAndRefuseTakenNames) {
  Fixture f;
  ScriptedBoxes boxes;
  // Blanks and tabs are cut at the end only; the leading blank stays part of the name.
  EXPECT_TRUE(f.x->Rename(" X2  \t"));
  EXPECT_EQ(f.x->GetName(), " X2");
  EXPECT_TRUE(f.x->IsModified());

  boxes.Expect(Text(208, 1));  // its own name counts as taken
  EXPECT_FALSE(f.x->Rename(" X2"));
  boxes.Expect(Text(208, 1));
  EXPECT_FALSE(f.x->Rename("Y"));
  boxes.Expect(Text(208, 5));
  EXPECT_FALSE(f.x->Rename("X'"));
  // A code without a parent has no configuration to check the name against, so the rename is
  // refused and the message quotes the wanted name.
  boxes.Expect("\"ORPHAN\"\n" + Text(208, 3));
  CNamedCodeTreeElement* orphan = f.model.Make<CNamedCodeTreeElement>("O");
  EXPECT_FALSE(orphan->Rename("ORPHAN"));
  EXPECT_TRUE(boxes.AllAnswered());
  for (const auto& box : boxes.Seen()) EXPECT_EQ(box.caption, Text(208, 2));
  EXPECT_EQ(f.x->GetName(), " X2");
  EXPECT_EQ(orphan->GetName(), "O");
}

TEST(Rename, ConfigurationsRefuseTakenNamesSilently) {
  Fixture f;
  ScriptedBoxes boxes;
  EXPECT_FALSE(f.a->Rename("A"));
  // The trailing blanks are cut before the comparison, so this is B, which is taken.
  EXPECT_FALSE(f.a->Rename("B  "));
  EXPECT_TRUE(boxes.Seen().empty());
  boxes.Expect(Text(202, 72));
  // Nine characters: unlike a taken name, a name that breaks the length rule does show a box.
  EXPECT_FALSE(f.a->Rename("LONGNAME9"));
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, Text(202, 4));
  EXPECT_TRUE(f.a->Rename("ZDEV"));
  EXPECT_EQ(f.a->GetName(), "ZDEV");
  EXPECT_FALSE(f.a->IsModified()) << "a new name alone does not make a configuration modified";

  CNamedCodeDefinitionTreeElement* d = f.model.Make<CNamedCodeDefinitionTreeElement>("D");
  EXPECT_FALSE(d->CanRename());
  EXPECT_TRUE(f.a->CanRename());
  EXPECT_TRUE(f.x->CanRename());
  // Read-only nodes keep their names.
  f.b->SetReadOnly(true);
  f.z->SetReadOnly(true);
  EXPECT_FALSE(f.b->CanRename());
  EXPECT_FALSE(f.z->CanRename());
}

TEST(Copy, NamesMadeUniqueInTheTarget) {
  Fixture f;
  RecordingView view;
  // With no target given, the copy goes beside the original, into A.
  auto* c1 = static_cast<CNamedCodeTreeElement*>(f.x->CopyTo(&view, nullptr, nullptr));
  auto* c2 = static_cast<CNamedCodeTreeElement*>(f.x->CopyTo(&view, nullptr, nullptr));
  // Copying a copy does not stack the prefix: the name is numbered on from Copy of X, and as (2)
  // is taken it becomes (3).
  auto* c3 = static_cast<CNamedCodeTreeElement*>(c1->CopyTo(&view, nullptr, nullptr));
  EXPECT_EQ(c1->GetName(), "Copy of X");
  EXPECT_EQ(c2->GetName(), "Copy of X (2)");
  EXPECT_EQ(c3->GetName(), "Copy of X (3)");
  EXPECT_TRUE(c1->IsModified());
  EXPECT_EQ(c1->GetParent(), f.a);
  // X and Y plus the three copies.
  EXPECT_EQ(f.a->NamedCodes().size(), 5u);
  ASSERT_EQ(view.items.size(), 3u);
  EXPECT_EQ(view.items[0].node, c1);
  EXPECT_EQ(c1->GetTreeItem(), reinterpret_cast<TreeItem>(1));

  f.x->SetEditedCode("C=39,H=80");
  f.x->SetPrintControls("SBP01", "SBS01");
  // X is free in B, so the name stays. The stored and the edited code are both carried over, but
  // the print controls are not, because they belong to the original's place in SAP.
  auto* other = static_cast<CNamedCodeTreeElement*>(f.x->CopyTo(nullptr, nullptr, f.b));
  EXPECT_EQ(other->GetName(), "X");
  EXPECT_TRUE(other->ModifiedFlag()) << "new work also under the same name";
  EXPECT_EQ(other->GetCode(), "C=39,H=60");
  EXPECT_EQ(other->GetEditedCode(), "C=39,H=80");
  EXPECT_EQ(other->FirstPrintControl(), "");
  EXPECT_EQ(other->GetParent(), f.b);
  EXPECT_FALSE(other->IsReadOnly() || other->ExistsInSap() || other->IsRemoved());

  // Every number taken: the last one tried, and false.
  CTreeList model;
  CConfigTreeElement* full = model.Make<CConfigTreeElement>("F");
  for (const std::string& n : {std::string("N"), std::string("Copy of N")}) full->AddChild(model.Make<CNamedCodeTreeElement>(n));
  // Together with N and Copy of N this takes every name the numbering can reach, 1000 children in
  // all.
  for (int i = 2; i <= 999; ++i)
    full->AddChild(model.Make<CNamedCodeTreeElement>("Copy of N (" + std::to_string(i) + ")"));
  std::string name = "N";
  // On failure the name is still overwritten, so a caller must look at the result before using it.
  EXPECT_FALSE(CTreeElement::MakeUniqueName(name, full));
  EXPECT_EQ(name, "Copy of N (999)");
}

TEST(States, NamesAndEditedCodes) {
  CTreeList model;
  CConfigTreeElement* config = model.Make<CConfigTreeElement>("CFG");
  // ModifiedFlag is the node's own flag, set here by naming it. IsModified on a configuration does
  // not count that flag, as the check after SetCode below shows.
  EXPECT_TRUE(config->ModifiedFlag()) << "named through SetName";
  // This one name leaves the flag clear, unlike CFG above.
  EXPECT_FALSE(model.Make<CConfigTreeElement>("<Generic>")->ModifiedFlag());
  CNamedCodeTreeElement* code = model.Make<CNamedCodeTreeElement>("N");
  EXPECT_FALSE(code->ModifiedFlag());
  config->AddChild(code);
  code->SetCode("C=39");
  EXPECT_FALSE(config->IsModified());

  code->SetEditedCode("C=39,H=50");
  EXPECT_TRUE(code->IsModified());
  EXPECT_TRUE(config->IsModified());
  EXPECT_EQ(code->GetEffectiveCode(), "C=39,H=50");
  // An edit equal to the stored code is dropped and not kept as a second copy, so the effective
  // code falls back to the stored one.
  code->SetEditedCode("C=39");  // changed back
  EXPECT_EQ(code->GetEditedCode(), "");
  EXPECT_FALSE(code->IsModified());
  EXPECT_EQ(code->GetEffectiveCode(), "C=39");

  code->SetName("M");
  EXPECT_TRUE(code->IsModified());
  code->SetName("M");
  EXPECT_FALSE(code->IsModified()) << "the same name again clears the flag";
}

TEST(Removal, DeleteAndMoveKeepTheAllChildrenLists) {
  Fixture f;
  // Deleting works without a view, so the model can be changed with no tree control present.
  f.x->OnDelete(nullptr, nullptr);
  EXPECT_FALSE(f.a->HasChildNamed("X"));
  EXPECT_EQ(f.a->NamedCodes().size(), 1u);
  // NamedCodes lists current children, here Y alone, while AllChildren still lists X, which is how
  // a removal stays known.
  EXPECT_EQ(f.a->AllChildren().size(), 2u);
  EXPECT_TRUE(f.x->IsRemoved());
  EXPECT_TRUE(f.x->WasRemovedFrom(*f.a));

  f.a->RemoveChild(f.z);  // not a child of A
  EXPECT_EQ(f.a->Children().size(), 1u);
  EXPECT_FALSE(f.z->IsRemoved());

  // A move: removed from the configuration it left only.
  f.a->RemoveChild(f.y);
  f.b->AddChild(f.y);
  EXPECT_EQ(f.y->GetParent(), f.b);
  EXPECT_TRUE(f.y->WasRemovedFrom(*f.a));
  EXPECT_FALSE(f.y->WasRemovedFrom(*f.b));
  // IsRemoved asks whether the code has no current place, WasRemovedFrom asks about one
  // configuration; a moved code answers no to the first and yes for A.
  EXPECT_FALSE(f.y->IsRemoved());
  EXPECT_EQ(f.b->NamedCodes().back(), f.y);
  // Back again: a current child once more, listed once.
  f.b->RemoveChild(f.y);
  f.a->AddChild(f.y);
  EXPECT_FALSE(f.y->WasRemovedFrom(*f.a));
  // Still X and Y: coming back reuses the existing entry and does not add a third.
  EXPECT_EQ(f.a->AllChildren().size(), 2u);
}

// A code that leaves a device type SAP holds it in changes that device type, whether deleted or
// moved: its print control is removed there. A moved code is new where it arrives; moved back
// before any export it is as it was. A code SAP never had leaves nothing to remove.
TEST(Removal, ACodeThatLeavesItsDeviceTypeIsRemovedThere) {
  Fixture f;
  f.a->SetExistsInSap(true);
  f.b->SetExistsInSap(true);
  f.y->SetPrintControls("SBP01", "SBS01");
  f.y->SetDefinition("C128");  // imported through the link of definition C128
  // Set on all three codes, so that neither configuration counts as modified because of a code
  // still new to SAP.
  for (CNamedCodeTreeElement* code : {f.x, f.y, f.z}) code->SetExistsInSap(true);
  auto* added = f.Code(f.a, "NEW", "C=39");
  added->OnDelete(nullptr, nullptr);  // never in SAP
  EXPECT_FALSE(f.a->IsModified());

  f.a->RemoveChild(f.y);  // moved to B
  f.b->AddChild(f.y);
  EXPECT_TRUE(f.a->IsModified());
  EXPECT_EQ(f.a->CodesDeletedFromSap(), std::vector<CNamedCodeTreeElement*>{f.y});
  // Asked of A, because the code itself has already dropped this print control on arriving in B. A
  // must remember it to be able to remove the right one.
  EXPECT_EQ(f.a->DeletedPrintControl(*f.y), "SBP01");
  EXPECT_TRUE(f.b->IsModified());
  EXPECT_FALSE(f.y->ExistsInSap()) << "new in B";
  EXPECT_EQ(f.y->PrintControlName(), "Y") << "written under its name where it arrives";
  EXPECT_FALSE(f.y->IsLinked()) << "the link was A's";
  f.b->RemoveChild(f.y);  // and back
  f.a->AddChild(f.y);
  EXPECT_FALSE(f.a->IsModified());
  EXPECT_FALSE(f.b->IsModified());
  // The SAP state and both print controls are restored from what A remembered, so moving there and
  // back causes no export work.
  EXPECT_TRUE(f.y->ExistsInSap());
  EXPECT_EQ(f.y->PrintControlName(), "SBP01");
  EXPECT_EQ(f.y->SecondPrintControl(), "SBS01");

  f.x->OnDelete(nullptr, nullptr);
  EXPECT_TRUE(f.a->IsModified());
  EXPECT_EQ(f.a->CodesDeletedFromSap(), std::vector<CNamedCodeTreeElement*>{f.x});
  // The change belongs to the configuration that lost the code, not to the deleted code.
  EXPECT_FALSE(f.x->IsModified());
  // A configuration that is no device type in SAP has no print control to remove.
  f.a->SetExistsInSap(false);
  EXPECT_FALSE(f.a->IsModified());
}

// Two current codes of a configuration never write one print control, nor one that SAP keeps
// for no named code: a rename, a copy or a move to such a name is refused, a new code takes
// another name.
TEST(PrintControls, NamesThatWouldOverwriteOneAreRefused) {
  Fixture f;
  f.b->SetExistsInSap(true);
  // What SAP holds for B: SBP01 and SBS01 are also set on Z below, while CODE1 belongs to no named
  // code.
  f.b->SetSapPrintControls({"SBP01", "SBS01", "CODE1"});
  f.z->SetPrintControls("SBP01", "SBS01");
  f.z->SetDefinition("EAN13");
  f.z->SetExistsInSap(true);
  auto* fresh = f.Code(f.b, "NEW", "C=39");
  struct Case {
    const char* name;
    bool renamed;
    // Null means that the rename goes through and no box may appear.
    const char* message;
  };
  // The last case succeeds, so this code is called SBP05 from here on, and the move check further
  // down relies on that.
  const Case cases[] = {
      {"SBP01", false, "\"SBP01\" is the print control that the named code \"Z\" writes to SAP"},
      {"SBS01", false, "\"SBS01\" is a print control that SAP holds for this device type"},
      {"SBP05", true, nullptr},
  };
  for (const Case& c : cases) {
    ScriptedBoxes boxes;
    if (c.message) boxes.Expect(c.message);
    EXPECT_EQ(fresh->Rename(c.name), c.renamed) << c.name;
    EXPECT_TRUE(boxes.AllAnswered()) << c.name;
  }
  // A copy and a move meet the same rule; the message names why.
  auto* kept = f.Code(f.a, "SBS01", "C=25I");
  {
    ScriptedBoxes boxes;
    boxes.Expect("\"SBS01\" is a print control that SAP holds for this device type");
    // A refused copy returns null, so callers must test the result before using the new node.
    EXPECT_EQ(kept->CopyTo(nullptr, nullptr, f.b), nullptr);
    boxes.Expect("\"SBS01\" is a print control that SAP holds for this device type");
    EXPECT_FALSE(f.b->TakesChild(*kept, kept->GetName()));
    boxes.Expect("\"SBP05\" is the print control that the named code \"SBP05\" writes to SAP");
    // SBP05 is not among the print controls SAP holds; it is refused because the renamed code in B
    // would write it.
    EXPECT_FALSE(f.b->TakesChild(*kept, "SBP05"));
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_FALSE(f.b->HasChildNamed("SBS01"));
  EXPECT_TRUE(f.a->TakesChild(*kept, "SBS01")) << "a configuration SAP holds nothing for";
  // A print control that a code leaves is free for another.
  f.z->OnDelete(nullptr, nullptr);
  EXPECT_FALSE(f.b->KeepsForeignPrintControl("SBP01"));
  // Only the first print control of the deleted code is listed; its second, SBS01, is not.
  EXPECT_EQ(f.b->PrintControlsDeletedByExport(), std::set<std::string>{"SBP01"});
  // A new code skips CODE1, which SAP keeps.
  struct Host : INamedCodeHost {
    void ShowNamedCode(INamedCode*, const std::string&, const std::string&) override {}
    // Supplies the code text that the new named code is created with.
    std::string CurrentParameters() const override { return "C=39"; }
    void NamesChanged() override {}
  } host;
  // The global pointer refers to a local object, so it is reset right after the call and never
  // outlives it.
  NamedCodeHost = &host;
  f.b->OnNewNamedCode(nullptr, nullptr);
  NamedCodeHost = nullptr;
  EXPECT_TRUE(f.b->HasChildNamed("CODE2"));
  EXPECT_FALSE(f.b->HasChildNamed("CODE1"));
  // A code linked to a definition writes the link's print control.
  auto* linked = f.Code(f.b, "C128", "C=128");
  linked->SetPrintControls("P64", "");
  linked->SetDefinition("C128");
  EXPECT_EQ(linked->PrintControlName(), "P64");
  // With neither a link nor print controls set, a code writes under its own name.
  EXPECT_EQ(f.Code(f.b, "P", "C=39")->PrintControlName(), "P");
}

// The export links a code named like one of SAP's definitions when it writes it anew; one SAP
// holds as it is keeps its links as they are, unless the device type would have none left.
TEST(PrintControls, CodesLinkedByTheExport) {
  Fixture f;
  const std::set<std::string> definitions = {"C128", "DMATRIX", "EAN13"};
  f.b->SetExistsInSap(true);
  // Matches a definition by name but has no link, which is the state the following checks depend
  // on.
  auto* held = f.Code(f.b, "DMATRIX", "C=DM");  // a print control of that name, no link
  held->SetExistsInSap(true);
  // Asks the model again on every call, so the same helper shows the effect of codes added in
  // between.
  auto names = [&] {
    std::vector<std::string> linked;
    for (const CNamedCodeTreeElement* c : f.b->CodesLinkedByExport(definitions)) linked.push_back(c->GetName());
    return linked;
  };
  EXPECT_EQ(names(), std::vector<std::string>{"DMATRIX"}) << "else no link would be left";
  auto* linked = f.Code(f.b, "EAN13", "C=E13");
  linked->SetPrintControls("SBP02", "");
  linked->SetDefinition("EAN13");
  linked->SetExistsInSap(true);
  // EAN13 now provides a link, so DMATRIX is left as SAP holds it and nothing needs linking.
  EXPECT_TRUE(names().empty());
  f.Code(f.b, "C128", "C=128");  // new
  f.Code(f.b, "Q", "C=QR");      // no definition of that name
  // C128 is new and named like a definition. Q matches none, and DMATRIX is still left alone.
  EXPECT_EQ(names(), std::vector<std::string>{"C128"});
  EXPECT_TRUE(f.b->ImportsAfterExport(definitions));
  EXPECT_FALSE(f.a->ImportsAfterExport(definitions)) << "X and Y: no definition's name";
}

// After an export the configurations sent count as unchanged; a change elsewhere still counts.
TEST(States, ExportedConfigurationsCountAsUnchanged) {
  Fixture f;
  // Sets the state that later comparisons start from; without it the freshly built fixture would
  // be the thing measured.
  f.model.MarkUnchanged();
  f.x->SetEditedCode("C=39,H=70");
  f.z->SetEditedCode("C=E13,H=70");
  // Only A moves to a new starting point, so the edit of Z in B still counts until it is taken
  // back below.
  f.model.MarkExported({f.a});
  EXPECT_TRUE(f.model.HasChanges());
  f.z->SetEditedCode("C=E13");
  EXPECT_FALSE(f.model.HasChanges());
  // Back to the originally stored code, yet a change: the export made H=70 the state to compare
  // with, and this is H=60.
  f.x->SetEditedCode("C=39,H=60");
  EXPECT_TRUE(f.model.HasChanges()) << "changed since the export";
}

TEST(Drag, WhatMayBeDraggedAndWhereItMayDrop) {
  Fixture f;
  CNamedCodeDefinitionTreeElement* d = f.model.Make<CNamedCodeDefinitionTreeElement>("D");
  EXPECT_FALSE(f.a->CanDrag(false));
  EXPECT_TRUE(f.x->CanDrag(false));
  EXPECT_FALSE(d->CanDrag(true));
  // A configuration takes a code from another one, but not another configuration, and neither a
  // definition nor a code takes anything dropped on it.
  EXPECT_TRUE(f.b->CanDrop(f.x, false));
  EXPECT_FALSE(f.b->CanDrop(f.a, false));
  EXPECT_FALSE(d->CanDrop(f.x, true));
  EXPECT_FALSE(f.z->CanDrop(f.x, true));
  f.b->SetReadOnly(true);
  // Read-only refuses the drop even with the flag set.
  EXPECT_FALSE(f.b->CanDrop(f.x, true));
}

// The tree lives only in the program: every change the user can make counts, and a change
// undone counts no more.
TEST(Changes, EveryEditOfTheTreeCountsUntilItIsUndone) {
  RecordingView view;
  struct Case {
    const char* what;
    std::function<void(CTreeList&)> change;
    bool changed;
  };
  // Uses checked access, so a default tree with too few entries throws instead of reading past the
  // end.
  auto code = [](CTreeList& m, int config, int i) { return m.Configs().at(config)->NamedCodes().at(i); };
  const Case cases[] = {
      {"nothing", [](CTreeList&) {}, false},
      {"code renamed", [&](CTreeList& m) { code(m, 0, 0)->Rename("NEW"); }, true},
      {"code renamed and back",
       [&](CTreeList& m) {
         // Copied before the first rename, so that the old name is still at hand for the second
         // one.
         const std::string name = code(m, 0, 0)->GetName();
         code(m, 0, 0)->Rename("NEW");
         code(m, 0, 0)->Rename(name);
       },
       false},
      {"configuration renamed", [](CTreeList& m) { m.Configs()[0]->Rename("ZOTHER"); }, true},
      {"new configuration", [](CTreeList& m) { m.CreateNewConfig(); }, true},
      {"code copied", [&](CTreeList& m) { code(m, 0, 1)->CopyTo(&view, nullptr, nullptr); }, true},
      {"code deleted", [&](CTreeList& m) { code(m, 0, 1)->OnDelete(&view, nullptr); }, true},
      {"configuration deleted", [&](CTreeList& m) { m.Configs()[0]->OnDelete(&view, nullptr); }, true},
      {"code moved",
       [&](CTreeList& m) {
         // Fetched before the removal, because afterwards the same index would give the next code.
         CNamedCodeTreeElement* c = code(m, 0, 1);
         m.Configs()[0]->RemoveChild(c);
         m.Configs()[1]->AddChild(c);
       },
       true},
      {"code edited", [&](CTreeList& m) { code(m, 0, 0)->SetEditedCode("C=39,H=99,"); }, true},
      {"edit taken back", [&](CTreeList& m) {
         CNamedCodeTreeElement* c = code(m, 0, 0);
         c->SetEditedCode("C=39,H=99,");
         c->SetEditedCode(c->GetCode());
       },
       false},
      {"definition properties", [](CTreeList& m) {
         CNamedCodeDefinitionTreeElement* d = m.Definitions().at(0);
         // Works on a copy of the fields; the definition changes only when SetFields hands the
         // copy back.
         DefinitionFields f = d->Fields();
         f.height += 1.0f;
         d->SetFields(f);
       },
       true},
  };
  ScriptedBoxes boxes;
  for (const Case& c : cases) {
    // Built anew for each case, so no change can hide or undo the one before it.
    auto model = CreateDefaultTree("C=25I,B=0,H=20,d=");
    ASSERT_TRUE(model);
    // Stops the test when the start is not clean, since a later true would then prove nothing.
    ASSERT_FALSE(model->HasChanges()) << "as built";
    c.change(*model);
    EXPECT_EQ(model->HasChanges(), c.changed) << c.what;
  }
  // No box was scripted, so this shows that none of the edits above was refused with a message.
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST(NewConfig, NamesNumberedWhileTaken) {
  CTreeList model;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(model.CreateNewConfig()->GetName());
  const std::string base = Text(201, 191);
  // The first name has no number and the second ends in 1, unlike copies of codes, whose numbering
  // starts at (2).
  EXPECT_EQ(names, (std::vector<std::string>{base, base + "1", base + "2"}));
  ASSERT_EQ(model.Configs().size(), 3u);
  // A new configuration is not marked for export by being created.
  EXPECT_FALSE(model.Configs()[0]->ExportFlag());
  EXPECT_FALSE(model.Configs()[0]->IsReadOnly());
  EXPECT_EQ(model.FindConfig(base + "1"), model.Configs()[1]);
  EXPECT_EQ(model.FindConfig("znew1"), nullptr) << "names compare case-sensitively";
}

TEST(Tree, InsertionMenusColoursAndIcons) {
  // Must run before the image checks, which look up the expected pictures in TreeImageMap.
  configtest::FillImageMap();
  Fixture f;
  CNamedCodeDefinitionTreeElement* d = f.model.Make<CNamedCodeDefinitionTreeElement>("D");
  f.model.AddDefinition(d);
  f.model.AddDefinition(d);
  // Adding the same definition twice keeps one entry.
  EXPECT_EQ(f.model.Definitions().size(), 1u);

  RecordingView view;
  f.model.InsertConfigsIntoTree(&view, nullptr);
  // Each configuration is followed by its codes: A, X, Y, B, Z. That is why B is item 3.
  ASSERT_EQ(view.items.size(), 5u);
  EXPECT_EQ(view.items[0].text, "A");
  EXPECT_EQ(view.items[1].parent, f.a->GetTreeItem());
  EXPECT_EQ(view.items[1].text, "X");
  EXPECT_EQ(view.items[3].text, "B");
  EXPECT_EQ(view.items[0].image, TreeImageMap[110]);
  EXPECT_EQ(view.items[1].image, TreeImageMap[113]);

  f.x->SetEditedCode("C=39,H=99");
  // Editing the model does not repaint anything by itself; the pictures are compared after this
  // call. X and its parent A change, while Y and B keep theirs.
  f.model.RefreshTree(&view);
  EXPECT_EQ(view.At(f.a->GetTreeItem()).image, TreeImageMap[116]);
  EXPECT_EQ(view.At(f.x->GetTreeItem()).selectedImage, TreeImageMap[115]);
  EXPECT_EQ(view.At(f.y->GetTreeItem()).image, TreeImageMap[113]);
  EXPECT_EQ(view.At(f.b->GetTreeItem()).image, TreeImageMap[110]);

  uint32_t colour = 0;
  EXPECT_TRUE(f.a->GetTextColor(colour));
  // Windows colour values keep blue in the highest of the three bytes, so this is pure blue and
  // not red.
  EXPECT_EQ(colour, 0x00FF0000u) << "configurations in blue";
  // False means that the node sets no colour of its own.
  EXPECT_FALSE(f.x->GetTextColor(colour));
  EXPECT_FALSE(f.a->GetBkColor(colour));

  f.x->ShowContextMenu(&view, 1, 2);
  f.a->ShowContextMenu(&view, 1, 2);
  d->ShowContextMenu(&view, 1, 2);
  f.b->SetReadOnly(true);
  f.z->SetReadOnly(true);
  f.b->ShowContextMenu(&view, 1, 2);
  f.z->ShowContextMenu(&view, 1, 2);
  // In the order of the calls above: code, configuration, definition, then the read-only
  // configuration and its code, which share one menu.
  EXPECT_EQ(view.menus, (std::vector<int>{117, 118, 120, 121, 121}));
}

TEST(Properties, OkTakesEveryFieldButTheNameAndCancelNothing) {
  CTreeList model;
  CNamedCodeDefinitionTreeElement* d = model.Make<CNamedCodeDefinitionTreeElement>("D");
  RecordingView view;
  // Plays the user typing into the dialog; the name is changed as well, to show that it is
  // ignored.
  view.edit = [](DefinitionFields& f) {
    f.name = "OTHER";
    f.description = "new";
    f.width = 7.5f;
  };
  // Cancel: the description must keep its default text.
  view.answerOk = false;
  d->OnProperties(&view, nullptr);
  EXPECT_EQ(d->Fields().description, "a Barcode");
  view.answerOk = true;
  d->OnProperties(&view, nullptr);
  EXPECT_EQ(d->GetName(), "D");
  EXPECT_EQ(d->Fields().name, "D");
  EXPECT_EQ(d->Fields().description, "new");
  EXPECT_FLOAT_EQ(d->Fields().width, 7.5f);
  // Changed properties do not set this flag on a definition; the model's HasChanges is what
  // reports them, as the case for definition properties shows.
  EXPECT_FALSE(d->IsModified());
}

}  // namespace
