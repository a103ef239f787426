// The configurator in the main dialog on Qt's offscreen platform, driven by mouse and keys: the
// start-up tree, a selected named code driving the request and the preview, the context menus
// and their commands, drag and drop, label editing, and the properties, connection and
// device-type dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "common/translate.h"
#include "support/test_folders.h"
#include "support/widget_waits.h"
#include "vondel/configurator/barcode_tree_ctrl.h"
#include "vondel/configurator/rfc_connection.h"
#include "vondel/configurator/sap_dialogs.h"
#include "vondel/configurator/sap_import.h"
#include "vondel/configurator/tree_model.h"
#include "vondel/library_binding.h"
#include "vondel/test_data.h"
#include "vondel/vondel_app.h"
#include "vondel/vondel_test_support.h"

testsupport::TestFolders g_folders("configurator-widgets");

namespace {

using vondeltest::ScriptedBoxes;

// Runs `act` on the next modal dialog or popup menu that opens while `open` runs, once it is
// active.
void WhenOpen(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
  bool done = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeModalWidget();
    if (!w || done || !w->isVisible()) return;
    done = true;
    EXPECT_TRUE(testsupport::WaitForActive(w)) << w->windowTitle().toStdString() << " never became active";
    act(w);
  });
  timer.start(10);
  open();
  EXPECT_TRUE(done) << "nothing opened";
}

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
  QApplication::sendEvent(w, &event);
}

// Types characters as a keyboard layout delivers them: key events that carry their text, which
// also reach characters QTest::keyClicks cannot map to a key.
void TypeText(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Both tabs lie inside their bar, which lies inside its column, each wide enough for its label.
void ExpectTabLabelsWhole(QTabBar* tabs) {
  EXPECT_TRUE(tabs->parentWidget()->rect().contains(tabs->geometry()));
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
    EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
  }
}

class ConfiguratorWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    vondeltest::ClearProfiles();
    ResetBinding();
    {
      ScriptedBoxes boxes;
      boxes.Expect("");
      BindLibraries();
    }
    StartMode = 1;
    dialog.OnInitDialog();
    dialog.resize(1400, 700);
    dialog.show();
    ASSERT_TRUE(testsupport::WaitForActive(&dialog));
    tree = dialog.TreeControl();
    tree->expandAll();
  }
  void TearDown() override { FreePrintLibrary(); }

  QTreeWidgetItem* Item(const char* name, const char* parent = nullptr) {
    for (QTreeWidgetItem* item : tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive)) {
      if (!parent || (item->parent() && item->parent()->text(0) == parent)) return item;
    }
    return nullptr;
  }
  QPoint At(QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    return tree->visualItemRect(item).center();
  }
  void Click(QTreeWidgetItem* item) { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(item)); }
  // A right click as the window system delivers it: the button, then the context-menu event.
  void RightClick(QPoint pos) {
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree->viewport(), &event);
  }
  // The menu shown for a right click there: its id and its items' command ids (disabled ones
  // marked "-"); the menu is closed with Esc once it is active.
  std::string MenuAt(QPoint pos) {
    std::string seen = "none";
    bool shown = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || shown) return;
      shown = true;
      EXPECT_TRUE(testsupport::WaitForActive(menu)) << "menu never became active";
      seen = menu->objectName().toStdString() + ":";
      for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) seen += (a->isEnabled() ? " " : " -") + a->objectName().toStdString();
      }
      QTest::keyClick(menu, Qt::Key_Escape);
    });
    timer.start(10);
    RightClick(pos);
    QApplication::processEvents();
    return seen;
  }
  // Right-clicks the item and chooses the command with the keyboard once the menu is active.
  void Command(QPoint pos, int command, const std::function<void(QWidget*)>& thenModal = nullptr) {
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
      if (thenModal) {
        QTimer::singleShot(0, [menu, thenModal] { WhenOpen([menu] { QTest::keyClick(menu, Qt::Key_Return); }, thenModal); });
      } else {
        QTest::keyClick(menu, Qt::Key_Return);
      }
    });
    timer.start(10);
    RightClick(pos);
    QApplication::processEvents();
    EXPECT_TRUE(chosen);
  }
  // The label editor, once Rename has opened it (after the menu has closed).
  QLineEdit* LabelEditor() {
    QLineEdit* editor = nullptr;
    testsupport::WaitUntil([&] {
      editor = tree->findChild<QLineEdit*>("label-edit");
      return editor && editor->isVisible();
    });
    return editor;
  }
  // Ends the edit with the key; the edit ends through the event loop, and the editor goes.
  static void EndEdit(QLineEdit* editor, Qt::Key key) {
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, key);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return open.isNull(); })) << "the edit did not end";
  }
  CConfigTreeElement* Config(int i) { return CurrentTreeList->Configs().at(i); }
  // Selects the item and presses F2; when an editor opens, types the name and Enter and waits
  // for the edit to end. False when no editor opened.
  bool RenameWithF2(QTreeWidgetItem* item, const char* name) {
    Click(item);
    EXPECT_EQ(tree->currentItem(), item);
    QTest::keyClick(tree, Qt::Key_F2);
    const QModelIndex index = tree->currentIndex();
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(index));
    if (!editor) return false;
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tree->indexWidget(index); })) << "the edit ended";
    return true;
  }

  CTestData dialog;
  CBarcodeTreeCtrl* tree = nullptr;
};

TEST_F(ConfiguratorWidgets, DefaultTreeAndItsTwoViews) {
  QTabBar* tabs = dialog.findChild<QTabBar*>("168");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->currentIndex(), 1);
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "ZBARCODE");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 26);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "CURRENT");
  EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "PARAMS");
  EXPECT_EQ(CBarcodeTreeCtrl::GetElement(tree->topLevelItem(2)), Config(2));
  // Both tab labels show whole, however small the user makes the dialog.
  dialog.resize(dialog.minimumSizeHint());
  QApplication::processEvents();
  ExpectTabLabelsWhole(tabs);
  dialog.grab().save(QString::fromStdString(g_folders.dir() + "/configurations.png"));

  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(CBarcodeTreeCtrl::GetElement(root), nullptr);
  ASSERT_EQ(root->childCount(), 37);
  EXPECT_EQ(root->child(0)->text(0), "BC_C128");
  EXPECT_EQ(root->child(36)->text(0), "BC_USER");
  tree->grab().save(QString::fromStdString(g_folders.dir() + "/definitions.png"));

  // Menus: definitions offer Properties, their root nothing.
  EXPECT_EQ(MenuAt(At(root->child(3))), "120: 32782");
  EXPECT_EQ(MenuAt(At(root)), "none");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(tree->topLevelItemCount(), 3);
}

// Start mode "import from SAP": the connection dialog each time, the import fails (no SAP link
// yet), Retry asks again, Cancel falls back to the predefined tree; nothing is saved.
// The main dialog with its configurator column opens whole on a 1280 x 1024 screen (with room
// for the window frame and a panel), every label and both tab labels shown whole.
TEST_F(ConfiguratorWidgets, MainDialogFitsA1280PixelScreen) {
  dialog.resize(dialog.sizeHint());
  QApplication::processEvents();
  dialog.grab().save(QString::fromStdString(g_folders.dir() + "/main-dialog.png"));
  EXPECT_LE(dialog.frameGeometry().width(), 1280 - 20);
  EXPECT_LE(dialog.frameGeometry().height(), 1000);
  QTabBar* tabs = dialog.findChild<QTabBar*>("168");
  ASSERT_NE(tabs, nullptr);
  ExpectTabLabelsWhole(tabs);
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) continue;
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->metaObject()->className() << " "
                                                        << w->objectName().toStdString();
  }
  EXPECT_EQ(dialog.findChild<QWidget*>("135")->size(), QSize(CPreviewField::kWidth, CPreviewField::kHeight));
}

TEST_F(ConfiguratorWidgets, FailedStartUpImportRetriesThenFallsBackToTheDefaultTree) {
  ScriptedBoxes boxes;
  const std::string failed = TheTranslator().GetText(210, 10);
  boxes.Expect("", IDRETRY);
  boxes.Expect("", IDCANCEL);
  int connections = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->windowTitle() != "SAP Connection Data" || !modal->isVisible()) return;
    ++connections;
    QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  timer.start(10);
  StartMode = 0;
  dialog.OnInitDialog();
  timer.stop();
  EXPECT_EQ(connections, 2);
  EXPECT_TRUE(boxes.AllAnswered());
  for (const auto& box : boxes.Seen()) {
    EXPECT_EQ(box.caption, failed);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_RETRYCANCEL | MB_ICONSTOP));
    EXPECT_EQ(box.owner, WindowHandle(&dialog));
  }
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "ZBARCODE");
  char stored[20] = {};
  GetPrivateProfileStringA("SAP", "SystemNumber", "", stored, sizeof stored, "barcode.ini");
  EXPECT_STREQ(stored, "");
}

TEST_F(ConfiguratorWidgets, SelectedNamedCodeDrivesTheRequestAndThePreview) {
  ScriptedBoxes boxes;
  Click(Item("QRCODE", "ZBARCODE"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("187")->text(), "ZBARCODE - QRCODE");
  EXPECT_EQ(dialog.findChild<QComboBox*>("103")->currentText(), "QRCode");
  const std::string view = dialog.findChild<QLineEdit*>("132")->text().toStdString();
  EXPECT_EQ(view.rfind("b%C=QR,", 0), 0u) << view;
  QLineEdit* data = dialog.findChild<QLineEdit*>("102");
  data->setText("Quellor QR");
  emit data->textEdited(data->text());
  QImage page(dialog.PreviewImage().width() + 80, dialog.PreviewImage().height() + 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.drawImage(40, 40, dialog.PreviewImage());
  painter.end();
  const std::string png = g_folders.dir() + "/qr-preview.png";
  page.save(QString::fromStdString(png));
  EXPECT_EQ(vondeltest::ZXingRead(png), "QRCode|Quellor QR");
  // The test data is no parameter: the code stays unchanged; a height is.
  auto* code = static_cast<CNamedCodeTreeElement*>(CBarcodeTreeCtrl::GetElement(Item("QRCODE", "ZBARCODE")));
  EXPECT_FALSE(code->IsModified());
  QLineEdit* narrow = dialog.findChild<QLineEdit*>("150");
  QTest::keyClick(narrow, Qt::Key_End);
  QTest::keyClick(narrow, Qt::Key_Backspace);
  QTest::keyClicks(narrow, "4");
  EXPECT_TRUE(code->IsModified());
  EXPECT_EQ(code->GetEditedCode(), "C=QR,S1=4");
  EXPECT_TRUE(Config(0)->IsModified());

  // Changes made while the other view is shown still reach the code.
  QTabBar* tabs = dialog.findChild<QTabBar*>("168");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  QTest::keyClick(narrow, Qt::Key_Backspace);
  QTest::keyClicks(narrow, "5");
  EXPECT_EQ(code->GetEditedCode(), "C=QR,S1=5");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(Item("QRCODE", "ZBARCODE")->icon(0).cacheKey(), tree->Images()[TreeImageMap[115]].cacheKey());
}

// Configurations in blue; the selected item keeps the highlight while the tree has the focus
// and shows its node's colours when it has not.
TEST_F(ConfiguratorWidgets, ItemsPaintedInTheirNodesColours) {
  QTreeWidgetItem* config = Item("ZBARCODE");
  tree->setCurrentItem(config);
  tree->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(tree->hasFocus());
  const QRect row = tree->visualItemRect(config);
  auto inkOf = [&](const QImage& shot) {
    int blue = 0, highlight = 0;
    const QColor high = tree->palette().color(QPalette::Active, QPalette::Highlight);
    for (int y = row.top(); y <= row.bottom(); ++y) {
      for (int x = row.left(); x <= row.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
        if (c == high) ++highlight;
      }
    }
    return std::make_pair(blue, highlight);
  };
  const auto focused = inkOf(tree->viewport()->grab().toImage());
  EXPECT_GT(focused.second, 200) << "highlighted while focused";
  dialog.findChild<QLineEdit*>("102")->setFocus();
  QApplication::processEvents();
  ASSERT_FALSE(tree->hasFocus());
  const auto unfocused = inkOf(tree->viewport()->grab().toImage());
  EXPECT_LT(unfocused.second, 20) << "no highlight without the focus";
  EXPECT_GT(unfocused.first, 10) << "blue text of a configuration";
  const QRect codeRow = tree->visualItemRect(Item("C39", "ZBARCODE"));
  const QImage shot = tree->viewport()->grab().toImage();
  int blueInCode = 0;
  for (int y = codeRow.top(); y <= codeRow.bottom(); ++y)
    for (int x = codeRow.left() + 20; x <= codeRow.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blueInCode;
    }
  EXPECT_EQ(blueInCode, 0) << "named codes in the default colour";
}

// Without the focus the selected row is painted whole in its node's colours: no highlight
// anywhere in it, left of the icon included, and the label in the node's text colour.
TEST_F(ConfiguratorWidgets, SelectedRowWithoutFocusPaintedWhole) {
  QLineEdit* data = dialog.findChild<QLineEdit*>("102");
  const struct {
    const char* name;
    const char* parent;
    bool blueText;
  } rows[] = {{"ZBARCODE", nullptr, true}, {"C39", "ZBARCODE", false}};
  for (const auto& r : rows) {
    QTreeWidgetItem* item = Item(r.name, r.parent);
    ASSERT_NE(item, nullptr);
    tree->setCurrentItem(item);
    data->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->hasFocus(); }));
    tree->scrollToItem(item);
    const QImage shot = tree->viewport()->grab().toImage();
    shot.save(QString::fromStdString(g_folders.dir() + "/unfocused-" + r.name + ".png"));
    const QRect row(0, tree->visualItemRect(item).top(), tree->viewport()->width(), tree->visualItemRect(item).height());
    const QColor base = tree->palette().color(QPalette::Base);
    int highlight = 0, blue = 0, background = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      for (int x = row.left(); x <= row.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
          if (c == tree->palette().color(g, QPalette::Highlight)) ++highlight;
        }
        if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
        if (c == base) ++background;
      }
    }
    EXPECT_EQ(highlight, 0) << r.name;
    EXPECT_EQ(blue > 10, r.blueText) << r.name;
    EXPECT_GT(background, row.width() * row.height() / 2) << r.name;
  }
}

TEST_F(ConfiguratorWidgets, ContextMenusPerNodeKind) {
  EXPECT_EQ(MenuAt(At(Item("C39", "ZBARCODE"))), "117: 32772 32773 32774");
  EXPECT_EQ(MenuAt(At(Item("ZBARCODE"))), "118: 32772 32773 32774 32777 32775 32780");
  EXPECT_EQ(MenuAt(At(Item("CURRENT"))), "121: -32781");
  EXPECT_EQ(MenuAt(At(Item("C39", "BUILTIN"))), "121: -32781");
  QRect last = tree->visualItemRect(Item("C16K", "BUILTIN"));
  tree->scrollToItem(Item("C16K", "BUILTIN"));
  last = tree->visualItemRect(Item("C16K", "BUILTIN"));
  if (last.bottom() + 20 < tree->viewport()->height()) {
    EXPECT_EQ(MenuAt(QPoint(5, last.bottom() + 10)), "119: 32777");
  }
}

TEST_F(ConfiguratorWidgets, CommandsCopyDeleteNewCodeAndConfigurations) {
  ScriptedBoxes boxes;
  // Copy of a named code: beside it, under a unique name, modified.
  Command(At(Item("C39", "ZBARCODE")), kCmdCopy);
  QTreeWidgetItem* copy = Item("Copy of C39", "ZBARCODE");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(CBarcodeTreeCtrl::GetElement(copy)->IsModified());
  EXPECT_TRUE(Config(0)->IsModified());
  // Delete: gone from the tree and the configuration.
  CTreeElement* copied = CBarcodeTreeCtrl::GetElement(copy);
  Command(At(copy), kCmdDelete);
  EXPECT_EQ(Item("Copy of C39", "ZBARCODE"), nullptr);
  EXPECT_FALSE(Config(0)->HasChildNamed("Copy of C39"));
  EXPECT_TRUE(copied->IsRemoved());
  EXPECT_FALSE(Config(0)->IsModified());

  // New named code: the dialog's current parameters under a new name.
  Click(Item("EAN13", "ZBARCODE"));
  Command(At(Item("ZBARCODE")), kCmdNewNamedCode);
  QTreeWidgetItem* added = Item("CODE1", "ZBARCODE");
  ASSERT_NE(added, nullptr);
  auto* addedCode = static_cast<CNamedCodeTreeElement*>(CBarcodeTreeCtrl::GetElement(added));
  EXPECT_EQ(addedCode->GetCode(), dialog.GetParameterString());
  EXPECT_TRUE(addedCode->IsModified());

  // Create New Config, then Copy of a configuration: a new one with copies of its codes.
  Command(At(Item("ZBARCODE")), kCmdCreateNewConfig);
  ASSERT_NE(Item("ZNEW"), nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 4);
  Command(At(Item("ZBARCODE")), kCmdCopy);
  ASSERT_EQ(tree->topLevelItemCount(), 5);
  CConfigTreeElement* copyConfig = CurrentTreeList->Configs().back();
  EXPECT_EQ(copyConfig->GetName(), "ZNEW1");
  EXPECT_EQ(copyConfig->NamedCodes().size(), 27u);
  EXPECT_FALSE(copyConfig->ExportFlag());

  // Delete of a configuration: out of the view and the export, also when the view is rebuilt.
  ASSERT_TRUE(Config(0)->ExportFlag());
  Command(At(Item("ZBARCODE")), kCmdDelete);
  EXPECT_EQ(Item("ZBARCODE"), nullptr);
  EXPECT_FALSE(Config(0)->ExportFlag());
  dialog.ShowTreeView(2);
  EXPECT_EQ(Item("ZBARCODE"), nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 4);

  // Import from SAP fails while there is no SAP link: the stop box.
  boxes.Expect(TheTranslator().GetText(200, 6));
  Command(At(Item("ZNEW")), kCmdImportFromSap);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Seen().back().owner, WindowHandle(&dialog));
}

// An import gives the configuration the device type's name, code page 1252 bytes as SAP sends
// them; the label shows its characters.
TEST_F(ConfiguratorWidgets, ImportedNameShownAsCharacters) {
  struct ImportedConfig : CConfigTreeElement {
    using CConfigTreeElement::CConfigTreeElement;
    bool ImportFromSap(ITreeView*, TreeItem, RfcConnectionRecord&, CTreeList*) override {
      SetName("ZGR\xDC\xDF");
      return true;
    }
  };
  auto* config = CurrentTreeList->Make<ImportedConfig>("IMPORT");
  CurrentTreeList->AddConfig(config);
  dialog.ShowTreeView(2);
  ContextElement = config;
  ContextItem = Item("IMPORT");
  ASSERT_NE(ContextItem, nullptr);
  tree->OnImportFromSap();
  EXPECT_NE(Item("ZGR\u00DC\u00DF"), nullptr);
}

TEST_F(ConfiguratorWidgets, LabelEditingWithItsLimitAndTheVeto) {
  ScriptedBoxes boxes;
  // Rename from the menu edits the item whose menu was opened, not the selected one.
  Click(Item("C39", "ZBARCODE"));
  Command(At(Item("C93", "ZBARCODE")), kCmdRename);
  auto* editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->maxLength(), 30);
  editor->selectAll();
  QTest::keyClicks(editor, "C93NEW  ");
  EndEdit(editor, Qt::Key_Return);
  EXPECT_NE(Item("C93NEW", "ZBARCODE"), nullptr);
  EXPECT_NE(Item("C39", "ZBARCODE"), nullptr);
  EXPECT_TRUE(dialog.isVisible()) << "Enter stayed in the editor";

  // Names are code page 1252 bytes: a character outside it is refused, one inside it is one byte.
  boxes.Expect(TheTranslator().GetText(208, 6));
  Command(At(Item("C93NEW", "ZBARCODE")), kCmdRename);
  editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText(QString::fromUtf8("C93\u20AC\u0141"));
  EndEdit(editor, Qt::Key_Return);
  EXPECT_TRUE(boxes.AllAnswered());
  Command(At(Item("C93NEW", "ZBARCODE")), kCmdRename);
  editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText(QString::fromUtf8("M\u00FCLLER\u20AC\u00C4"));  // 8 characters
  EndEdit(editor, Qt::Key_Return);
  QTreeWidgetItem* renamed = Item("M\u00FCLLER\u20AC\u00C4", "ZBARCODE");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(CBarcodeTreeCtrl::GetElement(renamed)->GetName(), "M\xFCLLER\x80\xC4");
  Command(At(renamed), kCmdRename);
  editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText("C93NEW");
  EndEdit(editor, Qt::Key_Return);

  // A refused name is shown as the user typed it, in a box the main dialog owns.
  boxes.Expect("\"M\u00FC'\u00DF\u20AC\"");
  Command(At(Item("C93NEW", "ZBARCODE")), kCmdRename);
  editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText(QString::fromUtf8("M\u00FC'\u00DF\u20AC"));
  EndEdit(editor, Qt::Key_Return);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Seen().back().owner, WindowHandle(&dialog));

  // A refused name: the message, label and model unchanged.
  boxes.Expect(TheTranslator().GetText(205, 8));
  Command(At(Item("C93NEW", "ZBARCODE")), kCmdRename);
  editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, std::string(40, 'X').c_str());
  EXPECT_EQ(editor->text().size(), 30);
  EndEdit(editor, Qt::Key_Return);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_NE(Item("C93NEW", "ZBARCODE"), nullptr);

  // Esc cancels inside the editor; Delete empties the field.
  Command(At(Item("C93NEW", "ZBARCODE")), kCmdRename);
  editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(editor->text(), "");
  EndEdit(editor, Qt::Key_Escape);
  EXPECT_NE(Item("C93NEW", "ZBARCODE"), nullptr);
  EXPECT_TRUE(dialog.isVisible()) << "Esc did not close the dialog";

  // Configurations rename too; definitions do not.
  EXPECT_TRUE(Item("ZBARCODE")->flags() & Qt::ItemIsEditable);
  dialog.ShowTreeView(3);
  EXPECT_FALSE(tree->topLevelItem(0)->child(0)->flags() & Qt::ItemIsEditable);
}

// F2 edits the label of what may be renamed; read-only configurations and their codes keep
// their names, as their menus and drags already do.
TEST_F(ConfiguratorWidgets, F2EditsOnlyWhatMayBeRenamed) {
  ScriptedBoxes boxes;
  struct Case {
    const char* name;
    const char* parent;
    bool editable;
    const char* renamed;
  };
  const Case cases[] = {{"BUILTIN", nullptr, false, "ZBUILT"},
                        {"C39", "BUILTIN", false, "ZC39"},
                        {"CURRENT", nullptr, false, "ZCUR"},
                        {"PARAMS", "CURRENT", false, "ZPAR"},
                        {"C93", "ZBARCODE", true, "ZC93"},
                        {"ZBARCODE", nullptr, true, "ZFIRST"}};
  for (const Case& c : cases) {
    QTreeWidgetItem* item = Item(c.name, c.parent);
    ASSERT_NE(item, nullptr) << c.name;
    CTreeElement* node = CBarcodeTreeCtrl::GetElement(item);
    const bool wasModified = node->ModifiedFlag();
    EXPECT_EQ(RenameWithF2(item, c.renamed), c.editable) << c.name;
    EXPECT_EQ(node->GetName(), c.editable ? c.renamed : c.name);
    EXPECT_EQ(item->text(0).toStdString(), node->GetName());
    if (!c.editable) {
      EXPECT_EQ(node->ModifiedFlag(), wasModified) << c.name;
    }
  }
  EXPECT_TRUE(boxes.Seen().empty());
}

// The title names the shown code as it is called now: after it is renamed, after its
// configuration is renamed and after it moves to another configuration.
TEST_F(ConfiguratorWidgets, TitleFollowsTheShownCodesNames) {
  ScriptedBoxes boxes;
  CurrentTreeList->CreateNewConfig();
  dialog.ShowTreeView(2);
  tree->expandAll();
  QLineEdit* title = dialog.findChild<QLineEdit*>("187");
  Click(Item("C39", "ZBARCODE"));
  EXPECT_EQ(title->text().toStdString(), "ZBARCODE - C39");
  ASSERT_TRUE(RenameWithF2(Item("C39", "ZBARCODE"), "C39Q"));
  EXPECT_EQ(title->text().toStdString(), "ZBARCODE - C39Q");
  ASSERT_TRUE(RenameWithF2(Item("ZBARCODE"), "ZFIRST"));
  EXPECT_EQ(title->text().toStdString(), "ZFIRST - C39Q");

  // Dragged into the new configuration.
  const QPoint from = At(Item("C39Q", "ZFIRST"));
  Mouse(tree->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Mouse(tree->viewport(), QEvent::MouseMove, from + QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(tree->Dragging());
  const QPoint to = At(Item("ZNEW"));
  Mouse(tree->viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Mouse(tree->viewport(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  ASSERT_NE(Item("C39Q", "ZNEW"), nullptr);
  EXPECT_EQ(title->text().toStdString(), "ZNEW - C39Q");
  // Selecting it again shows it as it is, with the same title.
  Click(Item("C39Q", "ZNEW"));
  EXPECT_EQ(title->text().toStdString(), "ZNEW - C39Q");
  dialog.grab().save(QString::fromStdString(g_folders.dir() + "/title-after-move.png"));
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(ConfiguratorWidgets, DragAndDropMovesCopiesAndRefuses) {
  ScriptedBoxes boxes;
  CurrentTreeList->CreateNewConfig();
  dialog.ShowTreeView(2);
  tree->expandAll();
  auto drag = [&](QTreeWidgetItem* from, QTreeWidgetItem* to, bool ctrl) {
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint a = At(from);
    Mouse(tree->viewport(), QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
    Mouse(tree->viewport(), QEvent::MouseMove, a + QPoint(0, 12), Qt::NoButton, Qt::LeftButton, mods);
    const bool started = tree->Dragging();
    const QPoint b = tree->visualItemRect(to).center();
    Mouse(tree->viewport(), QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, mods);
    Mouse(tree->viewport(), QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
    EXPECT_FALSE(tree->Dragging());
    EXPECT_FALSE(tree->ScrollTimer().isActive());
    return started;
  };
  CConfigTreeElement* first = Config(0);
  CConfigTreeElement* fresh = CurrentTreeList->Configs().back();

  // Configurations are not dragged.
  EXPECT_FALSE(drag(Item("CURRENT"), Item("ZNEW"), false));
  // A move: out of the first configuration, into the new one.
  auto* c39 = static_cast<CNamedCodeTreeElement*>(CBarcodeTreeCtrl::GetElement(Item("C39", "ZBARCODE")));
  EXPECT_TRUE(drag(Item("C39", "ZBARCODE"), Item("ZNEW"), false));
  EXPECT_EQ(Item("C39", "ZBARCODE"), nullptr);
  EXPECT_NE(Item("C39", "ZNEW"), nullptr);
  EXPECT_EQ(c39->GetParent(), fresh);
  EXPECT_TRUE(c39->WasRemovedFrom(*first));
  EXPECT_FALSE(c39->WasRemovedFrom(*fresh));
  EXPECT_TRUE(fresh->IsModified()) << "the moved code is new there";
  EXPECT_TRUE(Item("ZNEW")->isExpanded());
  // Out of a read-only configuration only with Ctrl, as a copy.
  EXPECT_FALSE(drag(Item("C93", "BUILTIN"), Item("ZNEW"), false));
  EXPECT_EQ(Item("C93", "ZNEW"), nullptr);
  EXPECT_TRUE(drag(Item("C93", "BUILTIN"), Item("ZNEW"), true));
  EXPECT_NE(Item("C93", "ZNEW"), nullptr);
  EXPECT_NE(Item("C93", "BUILTIN"), nullptr);
  // Refused drops change nothing: its own configuration, a taken name, a read-only target,
  // itself.
  const size_t before = fresh->NamedCodes().size();
  drag(Item("C93", "ZNEW"), Item("ZNEW"), false);
  drag(Item("C93", "ZBARCODE"), Item("ZNEW"), false);
  drag(Item("C93", "ZNEW"), Item("BUILTIN"), true);
  drag(Item("C93", "ZNEW"), Item("C93", "ZNEW"), false);
  EXPECT_EQ(fresh->NamedCodes().size(), before);
  EXPECT_NE(Item("C93", "ZBARCODE"), nullptr);
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(ConfiguratorWidgets, DragScrollsNearTheEdges) {
  QTreeWidgetItem* bottomCode = Item("C16K", "BUILTIN");
  tree->scrollToItem(bottomCode);
  const QPoint a = tree->visualItemRect(bottomCode).center();
  Mouse(tree->viewport(), QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  Mouse(tree->viewport(), QEvent::MouseMove, a - QPoint(0, 12), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  ASSERT_TRUE(tree->Dragging());
  EXPECT_TRUE(tree->ScrollTimer().isActive());
  EXPECT_EQ(tree->ScrollTimer().interval(), 75);
  QScrollBar* bar = tree->verticalScrollBar();
  const int start = bar->value();
  ASSERT_GT(start, 2);
  Mouse(tree->viewport(), QEvent::MouseMove, QPoint(20, 4), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  tree->OnTimer();
  tree->OnTimer();
  EXPECT_EQ(bar->value(), start - 2) << "one line per tick within 10 pixels of the top";
  EXPECT_NE(tree->DropItem(), nullptr);
  Mouse(tree->viewport(), QEvent::MouseMove, QPoint(20, tree->viewport()->height() / 2), Qt::NoButton,
        Qt::LeftButton, Qt::ControlModifier);
  tree->OnTimer();
  EXPECT_EQ(bar->value(), start - 2) << "no scrolling away from the edges";
  Mouse(tree->viewport(), QEvent::MouseMove, QPoint(20, tree->viewport()->height() - 3), Qt::NoButton,
        Qt::LeftButton, Qt::ControlModifier);
  tree->OnTimer();
  EXPECT_EQ(bar->value(), start - 1);
  Mouse(tree->viewport(), QEvent::MouseButtonRelease, QPoint(20, tree->viewport()->height() - 3), Qt::LeftButton,
        Qt::NoButton, Qt::ControlModifier);
  EXPECT_FALSE(tree->ScrollTimer().isActive());
}

TEST_F(ConfiguratorWidgets, PropertiesDialogUnitsAndRanges) {
  ScriptedBoxes boxes;
  dialog.ShowTreeView(3);
  QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
  CNamedCodeDefinitionTreeElement* definition =
      dynamic_cast<CNamedCodeDefinitionTreeElement*>(CBarcodeTreeCtrl::GetElement(item));
  ASSERT_NE(definition, nullptr);
  boxes.Expect("between 0 and 999.9");
  Command(At(item), kCmdProperties, [&](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "System Barcode Properties");
    EXPECT_EQ(modal->parentWidget(), tree);
    modal->grab().save(QString::fromStdString(g_folders.dir() + "/properties.png"));
    EXPECT_EQ(modal->findChild<QComboBox*>("202")->currentText(), "CM   (Centimeter)");
    EXPECT_EQ(modal->findChild<QComboBox*>("196")->currentText(), "C128");
    EXPECT_TRUE(modal->findChild<QLineEdit*>("197")->isReadOnly());
    QLineEdit* width = modal->findChild<QLineEdit*>("201");
    EXPECT_EQ(width->text(), "4.8");
    width->selectAll();
    QTest::keyClicks(width, "1000");
    QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_TRUE(modal->isVisible()) << "out of range keeps the dialog open";
    EXPECT_EQ(boxes.Seen().back().owner, WindowHandle(modal));
    width->selectAll();
    QTest::keyClicks(width, "6.25");
    QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FLOAT_EQ(definition->Fields().width, 6.25f);
  EXPECT_EQ(definition->Fields().widthUnit, "CM   (Centimeter)");

  // Cancel changes nothing.
  Command(At(item), kCmdProperties, [&](QWidget* modal) {
    modal->findChild<QLineEdit*>("198")->setText("changed");
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  EXPECT_NE(definition->Fields().description, "changed");

  // Texts are code page 1252 bytes, as SAP takes them: shown as characters, a character
  // outside the code page refused.
  boxes.Expect("U+03A9");
  Command(At(item), kCmdProperties, [&](QWidget* modal) {
    QLineEdit* description = modal->findChild<QLineEdit*>("198");
    description->setText(QString::fromUtf8("Gr\u00F6\u00DFe \u03A9"));
    QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_TRUE(modal->isVisible());
    description->setText(QString::fromUtf8("Gr\u00F6\u00DFe \u20AC"));
    QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(definition->Fields().description, "Gr\xF6\xDF" "e \x80");
  Command(At(item), kCmdProperties, [&](QWidget* modal) {
    EXPECT_EQ(modal->findChild<QLineEdit*>("198")->text(), QString::fromUtf8("Gr\u00F6\u00DFe \u20AC"));
    QTest::keyClick(modal, Qt::Key_Escape);
  });
}

TEST_F(ConfiguratorWidgets, SapConnectionDialogFromTheMenu) {
  ScriptedBoxes boxes;
  QAction* menu = dialog.findChild<QAction*>("32776");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isEnabled());
  dialog.SetSapPassword("");
  boxes.Expect("between 0 and 99");
  WhenOpen([&] { menu->trigger(); }, [&](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "SAP Connection Data");
    EXPECT_EQ(modal->parentWidget(), &dialog);
    EXPECT_EQ(modal->findChild<QLineEdit*>("183")->text().toStdString(), TheTranslator().GetText(210, 25, true));
    QLineEdit* password = modal->findChild<QLineEdit*>("182");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, "Geheim42");
    QLineEdit* number = modal->findChild<QLineEdit*>("180");
    number->selectAll();
    QTest::keyClicks(number, "100");
    QTest::keyClicks(modal->findChild<QLineEdit*>("184"), "sap.example");
    QLineEdit* user = modal->findChild<QLineEdit*>("181");
    TypeText(user, QString::fromUtf8("M\u00FCller\u20AC\u03A9"));
    QTest::mouseClick(modal->findChild<QCheckBox*>("207"), Qt::LeftButton);
    const QImage shot = modal->grab().toImage();
    shot.save(QString::fromStdString(g_folders.dir() + "/connection.png"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_TRUE(modal->isVisible());
    number->selectAll();
    QTest::keyClicks(number, "07");
    // A character code page 1252 lacks is refused over the dialog, naming the character.
    boxes.Expect("U+03A9");
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_TRUE(modal->isVisible());
    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen().back().owner, WindowHandle(modal));
    EXPECT_NE(boxes.Seen().back().text.find("\u03A9"), std::string::npos) << boxes.Seen().back().text;
    EXPECT_EQ(QApplication::focusWidget(), user);
    QTest::keyClick(user, Qt::Key_End);
    QTest::keyClick(user, Qt::Key_Backspace);
    QTest::keyClick(user, Qt::Key_Return);
  });
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(dialog.GetSapUser(), "M\xFCller\x80") << "logon fields go out as code page 1252";
  EXPECT_EQ(dialog.GetSapSystemNumber(), 7);
  EXPECT_EQ(dialog.GetSapHost(), "sap.example");
  EXPECT_EQ(dialog.GetSapPassword(), "Geheim42");
  EXPECT_EQ(dialog.GetSapLoadBalancing(), 1);
  const RfcConnectionRecord& record = dialog.GetSapConnection();
  EXPECT_EQ(record.gatewayService, "3307");
  EXPECT_EQ(record.password, "Geheim42");

  // Cancel keeps them.
  WhenOpen([&] { menu->trigger(); }, [&](QWidget* modal) {
    modal->findChild<QLineEdit*>("184")->setText("other");
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.GetSapHost(), "sap.example");
  dialog.SaveSapConnection();
  EXPECT_EQ(LoadSapConnectionSettings().password, "");
}

// SAP takes only code page 1252 in its logon fields: a character outside it is refused with a
// text that names the field and SAP, and the settings stay as they were.
TEST_F(ConfiguratorWidgets, LogonFieldRefusesCharactersSapCannotTake) {
  QAction* menu = dialog.findChild<QAction*>("32776");
  ASSERT_NE(menu, nullptr);
  const struct {
    int id;
    const char* label;
  } fields[] = {{179, "Systemname"}, {181, "User"}, {182, "Password"}, {209, "Groupname"}, {185, "Router String"}};
  const SapConnectionSettings before = LoadSapConnectionSettings();
  for (const auto& f : fields) {
    ScriptedBoxes boxes;
    boxes.Expect("\"" + std::string(f.label) + "\"");
    WhenOpen([&] { menu->trigger(); }, [&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>(QString::number(f.id));
      ASSERT_NE(edit, nullptr);
      TypeText(edit, QString::fromUtf8("\u0141"));
      QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
      EXPECT_TRUE(modal->isVisible()) << f.label;
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_TRUE(boxes.AllAnswered()) << f.label;
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const std::string& text = boxes.Seen()[0].text;
    EXPECT_NE(text.find("U+0141"), std::string::npos) << text;
    EXPECT_NE(text.find("SAP"), std::string::npos) << text;
    EXPECT_EQ(text.find("library"), std::string::npos) << text;
  }
  EXPECT_EQ(dialog.GetSapUser(), before.user);
  EXPECT_EQ(dialog.GetSapSystemName(), before.systemName);
}

TEST_F(ConfiguratorWidgets, DeviceTypeSelection) {
  std::string chosen = "unset";
  ASSERT_TRUE(static_cast<bool>(ChooseDeviceType));
  WhenOpen([&] { EXPECT_TRUE(ChooseDeviceType({"ABC", "SWIN1", "XYZ", "ZSAPWIN2"}, chosen)); },
           [&](QWidget* modal) {
             EXPECT_EQ(modal->windowTitle(), "Select a Device Type");
             auto* list = modal->findChild<QListWidget*>("185");
             std::vector<std::string> names;
             for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
             EXPECT_EQ(names, (std::vector<std::string>{"ZSAPWIN2", "SWIN1", "ABC", "XYZ"}));
             QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
           });
  EXPECT_EQ(chosen, "") << "OK without a selection";
  WhenOpen([&] { EXPECT_TRUE(ChooseDeviceType({"ABC", "XYZ"}, chosen)); }, [&](QWidget* modal) {
    auto* list = modal->findChild<QListWidget*>("185");
    list->doItemsLayout();
    const QPoint p = list->visualItemRect(list->item(1)).center();
    QWidget* v = list->viewport();
    Mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    Mouse(v, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  });
  EXPECT_EQ(chosen, "XYZ");

  // A name from SAP is code page 1252: shown as its characters, handed back as the same bytes.
  WhenOpen([&] { EXPECT_TRUE(ChooseDeviceType({"ABC", "Z\xC4" "DEMO\x80"}, chosen)); }, [&](QWidget* modal) {
    auto* list = modal->findChild<QListWidget*>("185");
    const auto items = list->findItems(QString::fromUtf8("Z\u00C4DEMO\u20AC"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    list->setCurrentItem(items[0]);
    QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  EXPECT_EQ(chosen, "Z\xC4" "DEMO\x80");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
