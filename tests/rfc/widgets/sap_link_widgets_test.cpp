// Vondel and the sample SAP system as a user meets them, offscreen: start mode 0 logs on through
// "SAP Connection Data", imports the chosen device type, a named code is edited in the test
// dialog, "Export to SAP" sends it, and the next start-up imports it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "common/translate.h"
#include "support/test_folders.h"
#include "support/widget_waits.h"
#include "vondel/configurator/barcode_tree_ctrl.h"
#include "vondel/configurator/sap_import.h"
#include "vondel/configurator/sap_table.h"
#include "vondel/configurator/tree_model.h"
#include "vondel/library_binding.h"
#include "vondel/test_data.h"
#include "vondel/vondel_app.h"
#include "vondel_test_support.h"
#include "widget_lookup.h"

testsupport::TestFolders g_folders("rfc-widgets");

namespace {

namespace fs = std::filesystem;
using vondeltest::ScriptedBoxes;

using vondeltest::Find;

// The user replaces an edit's text by typing.
void TypeInto(QWidget* parent, int id, const char* text) {
  QLineEdit* edit = Find<QLineEdit>(parent, id);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void ClickOk(QWidget* dialog) { QTest::mouseClick(Find<QPushButton>(dialog, 1), Qt::LeftButton); }

// Answers the modal dialogs by object name as they open, in the order given.
class ModalDialogs {
 public:
  using Step = std::pair<QString, std::function<void(QWidget*)>>;
  explicit ModalDialogs(std::vector<Step> steps) : m_steps(std::move(steps)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || m_next >= m_steps.size() || modal->objectName() != m_steps[m_next].first) return;
      m_steps[m_next++].second(modal);
    });
    m_timer.start(20);
  }
  bool Done() const { return m_next == m_steps.size(); }

 private:
  std::vector<Step> m_steps;
  size_t m_next = 0;
  QTimer m_timer;
};

// "SAP Connection Data" filled as the README tells a new user; the password is never stored,
// so it is typed at every start. The first time a number out of range is tried first, unless
// the test scripts the boxes of the whole start-up itself.
ModalDialogs::Step LogOn(bool firstTime, bool tryOutOfRange = true) {
  return {"117", [firstTime, tryOutOfRange](QWidget* dialog) {
            if (firstTime) {
              TypeInto(dialog, 179, "QSM");
              if (tryOutOfRange) {
                // A system number out of range is refused over the dialog.
                ScriptedBoxes boxes;
                boxes.Expect("between 0 and 99");
                TypeInto(dialog, 180, "100");
                ClickOk(dialog);
                ASSERT_EQ(boxes.Seen().size(), 1u);
                EXPECT_EQ(boxes.Seen()[0].owner, WindowHandle(dialog));
                EXPECT_TRUE(dialog->isVisible());
              }
              TypeInto(dialog, 180, "0");
              TypeInto(dialog, 181, "DEMO");
              TypeInto(dialog, 183, "100");
              TypeInto(dialog, 184, "sapsim");
            } else {
              EXPECT_EQ(Find<QLineEdit>(dialog, 184)->text(), "sapsim") << "the settings were saved";
              EXPECT_EQ(Find<QLineEdit>(dialog, 182)->text(), "") << "the password was not";
            }
            TypeInto(dialog, 182, "demo1234");
            ClickOk(dialog);
          }};
}

ModalDialogs::Step Choose(const char* deviceType) {
  return {"118", [deviceType](QWidget* dialog) {
            QListWidget* list = Find<QListWidget>(dialog, 185);
            const auto items = list->findItems(deviceType, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
            ClickOk(dialog);
          }};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

QTreeWidgetItem* ItemNamed(QTreeWidget* tree, const QString& text) {
  const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return items.empty() ? nullptr : items.front();
}

class SapLinkWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    vondeltest::ClearProfiles();
    ResetBinding();
    data_ = g_folders.dir() + "/sapsim.txt";
    fs::copy_file(QUELLOR_SOURCE_DIR "/sapsim/sample.txt", data_, fs::copy_options::overwrite_existing);
    setenv("QUELLOR_SAPSIM_DATA", data_.c_str(), 1);
    ScriptedBoxes boxes;
    boxes.Expect("");  // the library's initialise text
    BindLibraries();  // the barcode library and librfcsim.so from the build tree's lib folder
    ASSERT_TRUE(TheBinding().rfcAvailable);
  }
  void TearDown() override {
    // The tables the import keeps belong to the library that is unloaded next.
    SapBarcodeDefinitionTable.Clear();
    SapDeviceBarcodeTable.Clear();
    SapPrintControlTable.Clear();
    ResetBinding();
    vondeltest::ClearProfiles();
  }
  std::string data_;
};

TEST_F(SapLinkWidgets, ConnectImportEditExportReimport) {
  StartMode = 0;
  std::string parameters;
  {
    CTestData dialog;
    ModalDialogs script({LogOn(true), Choose("ZQDEMO")});
    dialog.OnInitDialog();
    dialog.show();
    ASSERT_TRUE(script.Done());
    std::ifstream ini(vondeltest::WindowsDir() + "/barcode.ini");
    const std::string settings((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("sapsim"), std::string::npos) << "the settings are saved after the import";
    EXPECT_EQ(settings.find("demo1234"), std::string::npos);

    auto* tree = Find<CBarcodeTreeCtrl>(&dialog, 169);
    QTreeWidgetItem* config = ItemNamed(tree, "ZQDEMO");
    ASSERT_NE(config, nullptr) << "the imported device type is the first configuration";
    config->setExpanded(true);
    QTreeWidgetItem* code = ItemNamed(tree, "C128");
    ASSERT_NE(code, nullptr);
    tree->scrollToItem(code);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(code).center());
    ASSERT_EQ(tree->currentItem(), code);
    TypeInto(&dialog, 150, "30");  // a wider narrow bar
    auto* node = dynamic_cast<CNamedCodeTreeElement*>(CBarcodeTreeCtrl::GetElement(code));
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsModified());
    parameters = node->GetEffectiveCode();
    EXPECT_NE(parameters.find("S1=30"), std::string::npos) << parameters;

    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(201, 190), IDYES);
    boxes.Expect("1 device type exported");
    QTest::mouseClick(Find<QPushButton>(&dialog, 192), Qt::LeftButton);
    EXPECT_TRUE(boxes.AllAnswered());
    for (const auto& box : boxes.Seen()) EXPECT_EQ(box.owner, WindowHandle(&dialog)) << box.text;
    // What was exported is kept in SAP: leaving asks nothing.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(boxes.Seen().size(), 2u);
  }
  // The next start imports the device type with the change.
  {
    CTestData dialog;
    ModalDialogs script({LogOn(false), Choose("ZQDEMO")});
    dialog.OnInitDialog();
    ASSERT_TRUE(script.Done());
    auto* tree = Find<CBarcodeTreeCtrl>(&dialog, 169);
    QTreeWidgetItem* code = ItemNamed(tree, "C128");
    ASSERT_NE(code, nullptr);
    auto* node = dynamic_cast<CNamedCodeTreeElement*>(CBarcodeTreeCtrl::GetElement(code));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetCode(), parameters);
    EXPECT_FALSE(node->IsModified());

    // "Import from SAP..." on another configuration brings a second device type next to it.
    QTreeWidgetItem* other = ItemNamed(tree, TheTranslator().GetText(201, 2, true));
    ASSERT_NE(other, nullptr);
    ContextElement = CBarcodeTreeCtrl::GetElement(other);
    ContextItem = other;
    {
      // A connect field that would add a parameter fails the import with one box, over the
      // tree's dialog, naming the field.
      ScriptedBoxes boxes;
      boxes.Expect(TheTranslator().GetText(200, 6));
      dialog.SetSapPassword("demo 1234");
      tree->OnImportFromSap();
      dialog.SetSapPassword("demo1234");
      ASSERT_EQ(boxes.Seen().size(), 1u);
      EXPECT_EQ(boxes.Seen()[0].owner, WindowHandle(tree->window()));
      EXPECT_NE(boxes.Seen()[0].text.find("\"Password\""), std::string::npos) << boxes.Seen()[0].text;
    }
    {
      // A cancelled selection fails the import, with a box over the tree's dialog.
      ScriptedBoxes boxes;
      boxes.Expect(TheTranslator().GetText(200, 6));
      ModalDialogs cancel({{"118", [](QWidget* dialog) { QTest::mouseClick(Find<QPushButton>(dialog, 2), Qt::LeftButton); }}});
      tree->OnImportFromSap();
      ASSERT_TRUE(cancel.Done());
      ASSERT_EQ(boxes.Seen().size(), 1u);
      EXPECT_EQ(boxes.Seen()[0].owner, WindowHandle(tree->window()));
    }
    {
      // OK without a device type asks for one over the tree's dialog, then the list opens again.
      ScriptedBoxes boxes;
      boxes.Expect(TheTranslator().GetText(202, 30));
      ModalDialogs menuImport({{"118", [](QWidget* dialog) { ClickOk(dialog); }}, Choose("ZQSHELF")});
      tree->OnImportFromSap();
      ASSERT_TRUE(menuImport.Done());
      ASSERT_EQ(boxes.Seen().size(), 1u);
      EXPECT_EQ(boxes.Seen()[0].owner, WindowHandle(tree->window()));
    }
    auto* config = dynamic_cast<CConfigTreeElement*>(CBarcodeTreeCtrl::GetElement(other));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetName(), "ZQSHELF");
    EXPECT_EQ(other->text(0), "ZQSHELF");
    EXPECT_TRUE(config->ExistsInSap());
    bool listed = false;
    for (int i = 0; i < other->childCount(); ++i) listed = listed || other->child(i)->text(0) == "EAN13";
    EXPECT_TRUE(listed) << "the imported code is shown under its configuration";
    {
      // ZQSHELF is a device type SAP holds now: a second import into it is refused before the
      // list of device types opens, and it stays as it is.
      const size_t codes = config->NamedCodes().size();
      ScriptedBoxes boxes;
      boxes.Expect("Create a new configuration and import the device type into that one");
      ModalDialogs list({{"118", [](QWidget* dialog) { QTest::mouseClick(Find<QPushButton>(dialog, 2), Qt::LeftButton); }}});
      tree->OnImportFromSap();
      EXPECT_FALSE(list.Done()) << "the list of device types opened";
      ASSERT_EQ(boxes.Seen().size(), 1u);
      EXPECT_EQ(boxes.Seen()[0].owner, WindowHandle(tree->window()));
      EXPECT_EQ(config->GetName(), "ZQSHELF");
      EXPECT_EQ(config->NamedCodes().size(), codes);
      EXPECT_TRUE(config->ExistsInSap());
      EXPECT_TRUE(config->ExportFlag());
    }
  }
}

// Rows that cannot be imported as they stand are named in one box over the main dialog; an
// import that fails says why, and the configuration's label and the title name it alike.
TEST_F(SapLinkWidgets, RefusedRowsAreNamedAndAFailedImportSaysWhy) {
  {
    std::ofstream out(data_, std::ios::app);
    out << "row\tZBCPCTRL\tZQDEMO\tBADT\t7\t\tb%C=39,d=\n"
           "row\tZBCPCTRL\tZQDEMO\tBADG\t5\tX\t62G5\n"
           "row\tTSP0A\tZQBAD\tonly bad rows\n"
           "row\tZBCPCTRL\tZQBAD\tBADX\t5\tx\t6225433D3339\n";
  }
  StartMode = 0;
  CTestData dialog;
  {
    ScriptedBoxes boxes;
    boxes.Expect("Rows of the device type ZQDEMO in SAP were not imported.");
    ModalDialogs script({LogOn(true, false), Choose("ZQDEMO")});
    dialog.OnInitDialog();
    dialog.show();
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const std::string text = boxes.Seen()[0].text;
    EXPECT_NE(text.find("Print control BADT: its type is \"7\""), std::string::npos) << text;
    EXPECT_NE(text.find("Print control BADG: the hex value holds \"G\""), std::string::npos) << text;
    EXPECT_EQ(boxes.Seen()[0].owner, WindowHandle(&dialog));
  }
  auto* tree = Find<CBarcodeTreeCtrl>(&dialog, 169);
  QTreeWidgetItem* other = ItemNamed(tree, TheTranslator().GetText(201, 2, true));
  ASSERT_NE(other, nullptr);
  other->setExpanded(true);
  QTreeWidgetItem* code = other->child(0);
  tree->scrollToItem(code);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(code).center());
  ASSERT_EQ(tree->currentItem(), code);
  QLineEdit* title = Find<QLineEdit>(&dialog, 187);
  ContextElement = CBarcodeTreeCtrl::GetElement(other);
  ContextItem = other;
  {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(200, 6));
    ModalDialogs menuImport({Choose("ZQBAD")});
    tree->OnImportFromSap();
    ASSERT_TRUE(menuImport.Done());
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const std::string text = boxes.Seen()[0].text;
    EXPECT_NE(text.find("No barcode definition of the device type ZQBAD leads to a print control in SAP."),
              std::string::npos) << text;
    EXPECT_NE(text.find("Print control BADX: the hex flag is \"x\""), std::string::npos) << text;
  }
  const std::string name = CBarcodeTreeCtrl::GetElement(other)->GetName();
  EXPECT_EQ(other->text(0).toStdString(), name);
  EXPECT_EQ(title->text().toStdString(), name + " - " + code->text(0).toStdString());
  EXPECT_GT(other->childCount(), 0) << "the codes it held stay";
}

// Two device types of our own whose rows an export writes back byte for byte (plain values, the
// hex flag a blank), inserted where the stand-in writes its rows, so that a data file no export
// changed stays the same bytes.
const char* const kLinkRows[][2] = {
    {"TSP0A", "ZQLNK\tQuellor link test\nrow\tTSP0A\tZQLNK2\tQuellor link test 2"},
    {"ZBCDEVBC", "ZQLNK\tC128\tSBP01\tSBS01\nrow\tZBCDEVBC\tZQLNK\tEAN13\tSBP02\tSBS01\n"
                 "row\tZBCDEVBC\tZQLNK\tQRCODE\tSBP03\tSBS01\nrow\tZBCDEVBC\tZQLNK2\tEAN13\tSBP02\tSBS01"},
    {"ZBCPCTRL", "ZQLNK\tSBP01\t5\t \tb%C=128,H=20,d=\nrow\tZBCPCTRL\tZQLNK\tSBP02\t5\t \tb%C=E13,H=20,d=\n"
                 "row\tZBCPCTRL\tZQLNK\tSBP03\t5\t \tb%C=QR,S1=4,d=\nrow\tZBCPCTRL\tZQLNK\tSBS01\t5\t \tb\n"
                 "row\tZBCPCTRL\tZQLNK\tSBP09\t5\t \tb%C=39,H=15,d=\nrow\tZBCPCTRL\tZQLNK2\tSBP02\t5\t \tb%C=E13,d=\n"
                 "row\tZBCPCTRL\tZQLNK2\tSBS01\t5\t \tb"},
};

// Vondel started on ZQLNK, edited through the tree as a user does, and exported; the stand-in's
// data file is compared byte for byte before and after.
class SapEditWidgets : public SapLinkWidgets {
 protected:
  void SetUp() override {
    SapLinkWidgets::SetUp();
    std::string data = ReadData();
    for (const auto& [table, rows] : kLinkRows) {
      const std::string last = "row\t" + std::string(table) + "\t";
      const size_t at = data.find('\n', data.rfind(last)) + 1;
      data.insert(at, last + rows + "\n");
    }
    std::ofstream(data_, std::ios::binary | std::ios::trunc) << data;
  }
  void TearDown() override {
    dialog_.reset();
    SapLinkWidgets::TearDown();
  }
  std::string ReadData() const {
    std::ifstream in(data_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A start in mode 0 on the device type, or in mode 1 on the predefined values.
  void Start(const char* deviceType) {
    StartMode = deviceType ? 0 : 1;
    dialog_ = std::make_unique<CTestData>();
    if (deviceType) {
      ModalDialogs script({LogOn(true, false), Choose(deviceType)});
      dialog_->OnInitDialog();
      ASSERT_TRUE(script.Done());
    } else {
      dialog_->OnInitDialog();
      dialog_->SetSapHost("sapsim");
      dialog_->SetSapClient("100");
      dialog_->SetSapUser("DEMO");
      dialog_->SetSapSystemName("QSM");
    }
    dialog_->SetSapPassword("demo1234");
    dialog_->resize(1400, 900);
    dialog_->show();
    tree_ = Find<CBarcodeTreeCtrl>(dialog_.get(), 169);
    tree_->expandAll();
  }
  QTreeWidgetItem* Item(const char* name, const char* parent = nullptr) {
    for (QTreeWidgetItem* item : tree_->findItems(name, Qt::MatchExactly | Qt::MatchRecursive))
      if (!parent || (item->parent() && item->parent()->text(0) == parent)) return item;
    return nullptr;
  }
  QPoint At(QTreeWidgetItem* item) {
    tree_->scrollToItem(item);
    return tree_->visualItemRect(item).center();
  }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers) {
    QWidget* w = tree_->viewport();
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
  }
  // Drags the item onto the other, with Ctrl for a copy.
  void Drag(QTreeWidgetItem* from, QTreeWidgetItem* to, bool ctrl) {
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint a = At(from);
    Mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseMove, a + QPoint(0, 12), Qt::NoButton, Qt::LeftButton, mods);
    ASSERT_TRUE(tree_->Dragging());
    const QPoint b = At(to);
    Mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
    tree_->expandAll();
  }
  // Selects the item, F2, the new name and Enter.
  void RenameWithF2(QTreeWidgetItem* item, const char* name) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, At(item));
    ASSERT_EQ(tree_->currentItem(), item);
    QTest::keyClick(tree_, Qt::Key_F2);
    const QModelIndex index = tree_->currentIndex();
    auto* editor = qobject_cast<QLineEdit*>(tree_->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree_->indexWidget(index); }));
  }
  // A command of the item's context menu, as the menu hands it to the tree.
  void ContextCommand(QTreeWidgetItem* item, void (CBarcodeTreeCtrl::*command)()) {
    ASSERT_NE(item, nullptr);
    ContextElement = CBarcodeTreeCtrl::GetElement(item);
    ContextItem = item;
    (tree_->*command)();
    tree_->expandAll();
  }
  // "Export to SAP", confirmed; the summary.
  std::string Export(const char* outcome) {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(201, 190), IDYES);
    boxes.Expect(outcome);
    QTest::mouseClick(Find<QPushButton>(dialog_.get(), 192), Qt::LeftButton);
    EXPECT_TRUE(boxes.AllAnswered()) << outcome;
    return boxes.Seen().empty() ? std::string() : boxes.Seen().front().text;
  }
  std::vector<std::string> Children(const char* config) {
    std::vector<std::string> names;
    QTreeWidgetItem* item = Item(config);
    for (int i = 0; item && i < item->childCount(); ++i) names.push_back(item->child(i)->text(0).toStdString());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A fresh start on the device type shows these codes, with no box.
  void ExpectImported(const char* deviceType, std::vector<std::string> names) {
    dialog_.reset();
    SapBarcodeDefinitionTable.Clear();
    SapDeviceBarcodeTable.Clear();
    SapPrintControlTable.Clear();
    ScriptedBoxes boxes;
    Start(deviceType);
    EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen().front().text;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Children(deviceType), names) << deviceType;
  }
  static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  std::unique_ptr<CTestData> dialog_;
  CBarcodeTreeCtrl* tree_ = nullptr;
};

// A copy or a move of a code named like a print control SAP keeps for no code (SBS01, the
// second print control of ZQLNK's links) is refused with the reason, like such a rename; SAP
// keeps SBS01.
TEST_F(SapEditWidgets, CopyOrMoveOntoAKeptPrintControlIsRefused) {
  Start("ZQLNK");
  const std::string before = ReadData();
  const std::string current = TheTranslator().GetText(201, 2, true);
  RenameWithF2(Item(std::string(TheTranslator().GetText(201, 3, true)).c_str(), current.c_str()), "SBS01");
  for (bool ctrl : {true, false}) {
    ScriptedBoxes boxes;
    boxes.Expect("\"SBS01\" is a print control that SAP holds for this device type");
    Drag(Item("SBS01", current.c_str()), Item("ZQLNK"), ctrl);
    EXPECT_TRUE(boxes.AllAnswered()) << (ctrl ? "copy" : "move");
    EXPECT_EQ(Item("SBS01", "ZQLNK"), nullptr);
    EXPECT_NE(Item("SBS01", current.c_str()), nullptr);
  }
  const std::string summary = Export("1 device type exported");
  EXPECT_EQ(summary.find("new named code"), std::string::npos) << summary;
  EXPECT_EQ(ReadData(), before);
}

// Deleting and moving codes deletes their print controls and the links that lead to them; a
// moved code is linked where it arrives. Both device types import again as the user left them,
// and an export that would leave one no import can read is refused with the reason.
TEST_F(SapEditWidgets, DeleteAndMoveTakeTheirLinksAlong) {
  Start("ZQLNK");
  const std::string current = TheTranslator().GetText(201, 2, true);
  {
    ModalDialogs choose({Choose("ZQLNK2")});
    ContextCommand(Item(current.c_str()), &CBarcodeTreeCtrl::OnImportFromSap);
    ASSERT_TRUE(choose.Done());
  }
  ASSERT_NE(Item("ZQLNK2"), nullptr);
  RenameWithF2(Item(std::string(TheTranslator().GetText(201, 3, true)).c_str(), "ZQLNK2"), "PARAMS");
  ContextCommand(Item("PARAMS", "ZQLNK2"), &CBarcodeTreeCtrl::OnDelete);  // never in SAP
  const std::string before = ReadData();
  Drag(Item("QRCODE", "ZQLNK"), Item("ZQLNK2"), false);
  ASSERT_NE(Item("QRCODE", "ZQLNK2"), nullptr);
  ContextCommand(Item("C128", "ZQLNK"), &CBarcodeTreeCtrl::OnDelete);
  const std::string summary = Export("2 device types exported");
  EXPECT_NE(summary.find("1 new named code"), std::string::npos) << summary;
  EXPECT_NE(summary.find("2 removed named code"), std::string::npos) << summary;
  std::string expected = before;
  for (const char* gone : {"row\tZBCDEVBC\tZQLNK\tC128\tSBP01\tSBS01\n", "row\tZBCDEVBC\tZQLNK\tQRCODE\tSBP03\tSBS01\n",
                           "row\tZBCPCTRL\tZQLNK\tSBP01\t5\t \tb%C=128,H=20,d=\n",
                           "row\tZBCPCTRL\tZQLNK\tSBP03\t5\t \tb%C=QR,S1=4,d=\n"})
    expected = Replaced(expected, gone, "");
  expected = Replaced(expected, "row\tZBCDEVBC\tZQLNK2\tEAN13\tSBP02\tSBS01\n",
                      "row\tZBCDEVBC\tZQLNK2\tEAN13\tSBP02\tSBS01\nrow\tZBCDEVBC\tZQLNK2\tQRCODE\tQRCODE\t\n");
  expected = Replaced(expected, "row\tZBCPCTRL\tZQLNK2\tSBS01\t5\t \tb\n",
                      "row\tZBCPCTRL\tZQLNK2\tSBS01\t5\t \tb\nrow\tZBCPCTRL\tZQLNK2\tQRCODE\t5\t \tb%C=QR,S1=4,d=\n");
  EXPECT_EQ(ReadData(), expected);

  // EAN13 is the last code linked to a definition: without it ZQLNK could not be imported.
  ContextCommand(Item("EAN13", "ZQLNK"), &CBarcodeTreeCtrl::OnDelete);
  {
    ScriptedBoxes boxes;
    boxes.Expect("After this export the device type ZQLNK could not be imported again");
    QTest::mouseClick(Find<QPushButton>(dialog_.get(), 192), Qt::LeftButton);
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_EQ(ReadData(), expected);
  ExpectImported("ZQLNK", {"EAN13", "SBP09"});
  ExpectImported("ZQLNK2", {"EAN13", "QRCODE"});
}

// "Import from SAP..." of a device type that has no linked definition fails: the configuration
// leaves the export, which then sends nothing to SWIN and counts only what it sends.
TEST_F(SapEditWidgets, FailedImportLeavesTheExport) {
  Start("ZQLNK");
  const std::string before = ReadData();
  {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(200, 6));
    ModalDialogs choose({Choose("SWIN")});
    ContextCommand(Item(std::string(TheTranslator().GetText(201, 2, true)).c_str()), &CBarcodeTreeCtrl::OnImportFromSap);
    ASSERT_TRUE(choose.Done());
    EXPECT_TRUE(boxes.AllAnswered());
  }
  const std::string summary = Export("1 device type exported");
  EXPECT_NE(summary.find("1 configuration will be exported"), std::string::npos) << summary;
  EXPECT_EQ(ReadData(), before);
}

// A code written to SAP in this run follows its name: a rename moves its print control, and a
// rename and a move after that delete it where it was written.
TEST_F(SapEditWidgets, RenamesAndMovesAfterAnExportMoveThePrintControl) {
  Start("ZQLNK");
  const std::string current = TheTranslator().GetText(201, 2, true);
  {
    ModalDialogs choose({Choose("ZQLNK2")});
    ContextCommand(Item(current.c_str()), &CBarcodeTreeCtrl::OnImportFromSap);
    ASSERT_TRUE(choose.Done());
  }
  RenameWithF2(Item(std::string(TheTranslator().GetText(201, 3, true)).c_str(), "ZQLNK2"), "PARAMS");
  ContextCommand(Item("PARAMS", "ZQLNK2"), &CBarcodeTreeCtrl::OnDelete);
  const std::string before = ReadData();
  Drag(Item("SBP09", "ZQLNK"), Item("ZQLNK"), true);
  RenameWithF2(Item("Copy of SBP09", "ZQLNK"), "CPY1");
  Export("1 device type exported");
  const std::string cpy1 = "row\tZBCPCTRL\tZQLNK\tCPY1\t5\t \tb%C=39,H=15,d=\n";
  const std::string last = "row\tZBCPCTRL\tZQLNK2\tSBS01\t5\t \tb\n";  // new rows follow the table's last
  const std::string withCpy1 = Replaced(before, last, last + cpy1);
  EXPECT_EQ(ReadData(), withCpy1);

  RenameWithF2(Item("CPY1", "ZQLNK"), "CPY2");
  std::string summary = Export("1 device type exported");
  EXPECT_NE(summary.find("1 new named code"), std::string::npos) << summary;
  EXPECT_NE(summary.find("1 removed named code"), std::string::npos) << summary;
  const std::string cpy2 = "row\tZBCPCTRL\tZQLNK\tCPY2\t5\t \tb%C=39,H=15,d=\n";
  EXPECT_EQ(ReadData(), Replaced(withCpy1, cpy1, cpy2));

  RenameWithF2(Item("CPY2", "ZQLNK"), "PA1");
  Drag(Item("PA1", "ZQLNK"), Item("ZQLNK2"), false);
  summary = Export("2 device types exported");
  EXPECT_NE(summary.find("1 new named code"), std::string::npos) << summary;
  EXPECT_NE(summary.find("1 removed named code"), std::string::npos) << summary;
  const std::string pa1 = "row\tZBCPCTRL\tZQLNK2\tPA1\t5\t \tb%C=39,H=15,d=\n";
  EXPECT_EQ(ReadData(), Replaced(withCpy1, cpy1, pa1));
  ExpectImported("ZQLNK", {"C128", "EAN13", "QRCODE", "SBP09"});
  ExpectImported("ZQLNK2", {"EAN13", "PA1"});
}

// A device type this program creates (the predefined values renamed) is announced as such and
// imports again with every code under its name; nothing else in SAP changes.
TEST_F(SapEditWidgets, CreatedDeviceTypeImportsAgain) {
  Start(nullptr);
  const std::string before = ReadData();
  const std::string first = TheTranslator().GetText(201, 1, true);
  const std::vector<std::string> codes = Children(first.c_str());
  RenameWithF2(Item(first.c_str()), "ZQNEW");
  const std::string summary = Export("1 device type exported");
  EXPECT_NE(summary.find(TheTranslator().GetText(201, 13)), std::string::npos) << summary;
  std::string others;
  for (const std::string& line : Lines(ReadData()))
    if (line.find("\tZQNEW\t") == std::string::npos) others += line + "\n";
  EXPECT_EQ(others, before);
  ExpectImported("ZQNEW", codes);
}

// What an export sent is what SAP holds: a second export sends the device type as it is and
// counts no change again. A code the configuration held before "Import from SAP..." is work of
// the device type it became, and goes with the export of another one's edit.
TEST_F(SapEditWidgets, ExportedEditsCountOnceAndHeldCodesGoAlong) {
  Start("ZQLNK");
  {
    ModalDialogs choose({Choose("ZQLNK2")});
    ContextCommand(Item(std::string(TheTranslator().GetText(201, 2, true)).c_str()), &CBarcodeTreeCtrl::OnImportFromSap);
    ASSERT_TRUE(choose.Done());
  }
  QTreeWidgetItem* sbp09 = Item("SBP09", "ZQLNK");
  ASSERT_NE(sbp09, nullptr);
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, At(sbp09));
  TypeInto(dialog_.get(), 106, "30");
  std::string summary = Export("2 device types exported");
  EXPECT_NE(summary.find("1 changed named code"), std::string::npos) << summary;
  EXPECT_NE(summary.find("1 new named code"), std::string::npos) << summary;
  const std::string params = TheTranslator().GetText(201, 3, true);
  const std::string written = ReadData();
  EXPECT_NE(written.find("row\tZBCPCTRL\tZQLNK2\t" + params + "\t5\t"), std::string::npos) << written;
  EXPECT_NE(written.find("row\tZBCPCTRL\tZQLNK\tSBP09\t5\t \tb%C=39,H=30,d=\n"), std::string::npos) << written;

  summary = Export("2 device types exported");
  EXPECT_NE(summary.find("0 modified configurations"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("named code"), std::string::npos) << summary;
  EXPECT_EQ(ReadData(), written);
  ExpectImported("ZQLNK2", {"EAN13", params});
}

// A definition's code deleted and made again under its name: the link the export writes anew
// keeps the second print control SAP's link had, which no import then shows as a code.
TEST_F(SapEditWidgets, LinkWrittenAnewKeepsItsSecondPrintControl) {
  Start("ZQLNK2");
  ContextCommand(Item("EAN13", "ZQLNK2"), &CBarcodeTreeCtrl::OnDelete);
  ContextCommand(Item("ZQLNK2"), &CBarcodeTreeCtrl::OnNewNamedCode);
  ASSERT_EQ(Item("ZQLNK2")->childCount(), 1);
  RenameWithF2(Item("ZQLNK2")->child(0), "EAN13");
  Export("1 device type exported");
  const std::string data = ReadData();
  EXPECT_NE(data.find("row\tZBCDEVBC\tZQLNK2\tEAN13\tEAN13\tSBS01\n"), std::string::npos) << data;
  EXPECT_NE(data.find("row\tZBCPCTRL\tZQLNK2\tSBS01\t5\t \tb\n"), std::string::npos) << data;
  ExpectImported("ZQLNK2", {"EAN13"});
}

// The last link that named a second print control goes: the print control goes with it, so
// that no import shows it as a code; every other row stays.
TEST_F(SapEditWidgets, SecondPrintControlGoesWithTheLastLinkThatNamedIt) {
  Start("ZQLNK2");
  ContextCommand(Item("ZQLNK2"), &CBarcodeTreeCtrl::OnNewNamedCode);
  QTreeWidgetItem* created = Item("CODE1", "ZQLNK2");
  ASSERT_NE(created, nullptr);
  RenameWithF2(created, "QRCODE");
  Export("1 device type exported");
  const std::string before = ReadData();
  ContextCommand(Item("EAN13", "ZQLNK2"), &CBarcodeTreeCtrl::OnDelete);
  Export("1 device type exported");
  std::string expected = Replaced(before, "row\tZBCDEVBC\tZQLNK2\tEAN13\tSBP02\tSBS01\n", "");
  expected = Replaced(expected, "row\tZBCPCTRL\tZQLNK2\tSBP02\t5\t \tb%C=E13,d=\n", "");
  expected = Replaced(expected, "row\tZBCPCTRL\tZQLNK2\tSBS01\t5\t \tb\n", "");
  EXPECT_EQ(ReadData(), expected);
  ExpectImported("ZQLNK2", {"QRCODE"});
}

// The predefined values under the name of a device type SAP holds would be created as a new
// one, which SAP refuses: the export stops before anything is sent and says why.
TEST_F(SapEditWidgets, NewDeviceTypeUnderANameSapHoldsIsStopped) {
  Start(nullptr);
  const std::string before = ReadData();
  RenameWithF2(Item(std::string(TheTranslator().GetText(201, 1, true)).c_str()), "ZQLNK");
  ScriptedBoxes boxes;
  boxes.Expect("SAP holds a device type ZQLNK already");
  QTest::mouseClick(Find<QPushButton>(dialog_.get(), 192), Qt::LeftButton);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(ReadData(), before);
}

// At start-up "SAP Connection Data" and "Select a Device Type" open before the main dialog is
// shown: they stand in the middle of the screen, not in its top-left corner.
TEST_F(SapLinkWidgets, StartUpDialogsCentredWhileTheMainDialogIsHidden) {
  StartMode = 0;
  CTestData dialog;
  auto centred = [&dialog](ModalDialogs::Step step) -> ModalDialogs::Step {
    return {step.first, [&dialog, answer = step.second, id = step.first](QWidget* modal) {
              EXPECT_FALSE(dialog.isVisible());
              const QRect screen = modal->screen()->availableGeometry();
              const QRect placed = modal->frameGeometry();
              EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 10)
                  << id.toStdString() << " at " << placed.x() << "," << placed.y() << " on " << screen.width()
                  << "x" << screen.height();
              // The screen as the user sees it.
              QImage picture(screen.size(), QImage::Format_RGB32);
              picture.fill(QColor(90, 110, 140));
              QPainter painter(&picture);
              painter.drawPixmap(placed.topLeft() - screen.topLeft(), modal->grab());
              painter.end();
              picture.save(QString::fromStdString(g_folders.dir() + "/start-up-" + id.toStdString() + ".png"));
              answer(modal);
            }};
  };
  ModalDialogs script({centred(LogOn(true)), centred(Choose("ZQDEMO"))});
  dialog.OnInitDialog();
  EXPECT_TRUE(script.Done());
}

// Vondel started on a device type of the sample system, as a user starts it, with the tree's
// items at hand. The data file may first get rows of its own.
class SapEdits : public SapLinkWidgets {
 protected:
  void Start(const std::string& extraRows = std::string()) {
    if (!extraRows.empty()) std::ofstream(data_, std::ios::app | std::ios::binary) << extraRows;
    StartMode = 0;
    ModalDialogs script({LogOn(true, false), Choose("ZQDEMO")});
    dialog.OnInitDialog();
    dialog.show();
    ASSERT_TRUE(script.Done());
    ASSERT_TRUE(testsupport::WaitForActive(&dialog));
    tree = Find<CBarcodeTreeCtrl>(&dialog, 169);
    tree->expandAll();
  }
  std::string Data() const {
    std::ifstream in(data_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The data file with each field of a row as SAP compares it: without the blanks SAP pads a
  // field with (an empty hex flag and a blank one are the same).
  static std::string AsSapHoldsIt(const std::string& text) {
    std::string out, field;
    auto endField = [&] {
      field.erase(field.find_last_not_of(' ') + 1);
      out += field;
      field.clear();
    };
    for (char c : text) {
      if (c == '\t' || c == '\n') {
        endField();
        out += c;
      } else {
        field += c;
      }
    }
    endField();
    return out;
  }
  QTreeWidgetItem* Item(const char* name) { return ItemNamed(tree, name); }
  void Click(QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(tree->currentItem(), item);
  }
  CNamedCodeTreeElement* Code(const char* name) {
    QTreeWidgetItem* item = Item(name);
    return item ? dynamic_cast<CNamedCodeTreeElement*>(CBarcodeTreeCtrl::GetElement(item)) : nullptr;
  }
  // Selects the item, presses F2, types the name and Enter, and waits for the edit to end.
  void RenameWithF2(QTreeWidgetItem* item, const char* name) {
    Click(item);
    QTest::keyClick(tree, Qt::Key_F2);
    const QModelIndex index = tree->currentIndex();
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(index));
    ASSERT_NE(editor, nullptr) << "F2 opened no editor";
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !tree->indexWidget(index); })) << "the edit did not end";
  }
  // Right-clicks the item and chooses the command of its context menu with the keyboard.
  void MenuCommand(QTreeWidgetItem* item, int command) {
    tree->scrollToItem(item);
    const QPoint pos = tree->visualItemRect(item).center();
    bool chosen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || chosen) return;
      chosen = true;
      EXPECT_TRUE(testsupport::WaitForActive(menu)) << "menu never became active";
      QAction* action = menu->findChild<QAction*>(QString::number(command));
      if (!action) {
        ADD_FAILURE() << "no command " << command << " in menu " << menu->objectName().toStdString();
        menu->close();
        return;
      }
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    timer.start(10);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree->viewport(), &event);
    QApplication::processEvents();
    EXPECT_TRUE(chosen);
  }
  void ClickExport() { QTest::mouseClick(Find<QPushButton>(&dialog, 192), Qt::LeftButton); }
  // Esc with the answer to "Discard changes?" when one is expected; true when it was asked.
  bool EscAsks(int answer = IDNO) {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(210, 60), answer);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    return !boxes.Seen().empty();
  }

  CTestData dialog;
  CBarcodeTreeCtrl* tree = nullptr;
};

// A code named after SAP's barcode definition keeps that name: SAP holds it as the definition's,
// which an export does not write. A rename that was not written to SAP never counts as exported:
// Esc still asks, unless SAP holds the code under its new name.
TEST_F(SapEdits, RenameOfAnImportedCodeReachesSapOrStillCounts) {
  ASSERT_NO_FATAL_FAILURE(Start());
  {
    ScriptedBoxes boxes;
    boxes.Expect("The named code \"C128\" has the name of SAP's barcode definition C128, which leads to its print "
                 "control SBP01.");
    RenameWithF2(Item("C128"), "MYBAR");
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_EQ(Item("MYBAR"), nullptr);
  ASSERT_NE(Code("C128"), nullptr);
  EXPECT_FALSE(Code("C128")->IsModified());

  // SBP09 stands for its own print control: its name is that print control's.
  {
    ScriptedBoxes none;
    RenameWithF2(Item("SBP09"), "MYPC");
  }
  ASSERT_NE(Code("MYPC"), nullptr);
  {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(201, 190), IDYES);
    boxes.Expect("1 device type exported");
    ClickExport();
    EXPECT_TRUE(boxes.AllAnswered());
  }
  const bool written = Data().find("row\tZBCPCTRL\tZQDEMO\tMYPC\t") != std::string::npos;
  EXPECT_EQ(EscAsks(), !written) << (written ? "SAP holds MYPC" : "SAP does not hold MYPC");
  EXPECT_EQ(dialog.isVisible(), !written);
}

// An edit changes in SAP only the bytes the user changed: a decimal height is replaced whole and
// keeps its unit, a hex-flagged value nobody edited keeps its flag, and a value too long for
// SAP's print-control field stops the export before anything is sent, naming code, length and
// limit.
TEST_F(SapEdits, EditsChangeOnlyWhatTheUserChanged) {
  const std::string longValue = "b%C=128,B=0,H=20,KB=3,S1=6,T=" + std::string(47, 'x') + ",d=";
  ASSERT_EQ(longValue.size(), 79u) << "as long as SAP's field holds";
  ASSERT_NO_FATAL_FAILURE(Start("row\tZBCPCTRL\tZQDEMO\tSBPH\t5\t\tb%C=128,B=0,H=2.5cm,S1=6,d=\n"
                                "row\tZBCPCTRL\tZQDEMO\tSBPL\t5\t\t" + longValue + "\n"));
  const std::string before = Data();

  Click(Item("SBPH"));
  EXPECT_EQ(Find<QLineEdit>(&dialog, 106)->text(), "2") << "the height as the library reads it";
  TypeInto(&dialog, 106, "3");
  EXPECT_EQ(Code("SBPH")->GetEffectiveCode(), "C=128,B=0,H=3cm,S1=6,d=");

  Click(Item("SBPL"));
  TypeInto(&dialog, 106, "200");
  {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(201, 190), IDYES);
    boxes.Expect("The named code \"SBPL\" of the configuration \"ZQDEMO\" cannot be exported:\nIts print control "
                 "SBPL would hold 80 characters");
    ClickExport();
    ASSERT_TRUE(boxes.AllAnswered());
    EXPECT_NE(boxes.Seen().back().text.find("holds at most 79."), std::string::npos) << boxes.Seen().back().text;
  }
  EXPECT_EQ(Data(), before) << "nothing was sent";

  TypeInto(&dialog, 106, "20");
  EXPECT_FALSE(Code("SBPL")->IsModified());
  {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(201, 190), IDYES);
    boxes.Expect("1 device type exported");
    ClickExport();
    EXPECT_TRUE(boxes.AllAnswered());
  }
  // SAP holds what it held, but for the edited height: the type-1 and hex rows stay as they are.
  std::string expected = before;
  auto replace = [&expected](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace("SBPH\t5\t\tb%C=128,B=0,H=2.5cm,S1=6,d=", "SBPH\t5\t\tb%C=128,B=0,H=3cm,S1=6,d=");
  EXPECT_EQ(AsSapHoldsIt(Data()), AsSapHoldsIt(expected));
  EXPECT_NE(Data().find("row\tZBCPCTRL\tZQDEMO\tSBP02\t5\tX\t6225433D4531332C423D302C483D32352C53313D342C643D\n"),
            std::string::npos);
}

// Definitions an import brings are SAP's, not the user's: listed once, and no reason to ask
// before leaving once everything was exported.
TEST_F(SapEdits, ImportedDefinitionsAreListedOnceAndNoChange) {
  ASSERT_NO_FATAL_FAILURE(Start());
  MenuCommand(Item("ZQDEMO"), kCmdCreateNewConfig);
  QTreeWidgetItem* created = Item(TheTranslator().GetText(201, 191));
  ASSERT_NE(created, nullptr);
  {
    ScriptedBoxes none;
    ModalDialogs script({Choose("ZQSHELF")});
    MenuCommand(created, kCmdImportFromSap);
    ASSERT_TRUE(script.Done());
  }
  ASSERT_EQ(created->text(0), "ZQSHELF");

  QTabBar* tabs = dialog.findChild<QTabBar*>("168");
  ASSERT_NE(tabs, nullptr);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  for (const char* name : {"C128", "EAN13", "QRCODE", "DMATRIX"})
    EXPECT_EQ(tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).size(), 1) << name;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(201, 190), IDYES);
    boxes.Expect("2 device types exported");
    ClickExport();
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_FALSE(EscAsks());
  EXPECT_FALSE(dialog.isVisible());
}

// "Import from SAP..." over a configuration whose code the user deleted leaves it holding what
// SAP holds: once the other device type's edit is exported, Esc has no work to warn of.
TEST_F(SapEdits, ImportOverAConfigurationIsNoWorkOfTheUsers) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string current = TheTranslator().GetText(201, 2, true);
  MenuCommand(Item(std::string(TheTranslator().GetText(201, 3, true)).c_str()), kCmdDelete);
  {
    ScriptedBoxes none;
    ModalDialogs script({Choose("ZQSHELF")});
    MenuCommand(Item(current.c_str()), kCmdImportFromSap);
    ASSERT_TRUE(script.Done());
  }
  ASSERT_NE(Item("ZQSHELF"), nullptr);
  Click(Item("SBP09"));
  TypeInto(&dialog, 106, "20");
  {
    ScriptedBoxes boxes;
    boxes.Expect(TheTranslator().GetText(201, 190), IDYES);
    boxes.Expect("1 device type exported");
    ClickExport();
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_FALSE(EscAsks());
  EXPECT_FALSE(dialog.isVisible());
}

// A configuration made with "Create New Config" never takes part in an export: the summary says
// so by name, and its codes still count as work to lose.
TEST_F(SapEdits, SummaryNamesANewConfigurationThatIsNotExported) {
  ASSERT_NO_FATAL_FAILURE(Start());
  MenuCommand(Item("ZQDEMO"), kCmdCreateNewConfig);
  const std::string name = TheTranslator().GetText(201, 191);
  QTreeWidgetItem* created = Item(name.c_str());
  ASSERT_NE(created, nullptr);
  MenuCommand(created, kCmdNewNamedCode);
  ASSERT_EQ(created->childCount(), 1);
  const std::string before = Data();
  {
    ScriptedBoxes boxes;
    boxes.Expect("The configuration \"" + name + "\" is not exported", IDNO);
    ClickExport();
    EXPECT_TRUE(boxes.AllAnswered());
  }
  EXPECT_EQ(Data(), before);
  EXPECT_TRUE(EscAsks(IDYES));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
