// Vondel and the sample SAP system as a user meets them, offscreen: start mode 0 logs on through
// "SAP Connection Data", imports the chosen device type, a named code is edited in the test
// dialog, "Export to SAP" sends it, and the next start-up imports it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "common/translate.h"
#include "support/test_folders.h"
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
      // A device type whose name another configuration holds: ZQSHELF keeps its name and leaves
      // the export, and a box over the tree's dialog says so.
      ScriptedBoxes boxes;
      boxes.Expect("\"ZQSHELF\" no longer takes part in \"Export to SAP\"");
      ModalDialogs menuImport({Choose("ZQDEMO")});
      tree->OnImportFromSap();
      ASSERT_TRUE(menuImport.Done());
      ASSERT_EQ(boxes.Seen().size(), 1u);
      EXPECT_EQ(boxes.Seen()[0].owner, WindowHandle(tree->window()));
      EXPECT_FALSE(config->ExportFlag());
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

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
