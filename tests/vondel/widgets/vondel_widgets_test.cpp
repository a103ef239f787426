// The dialogs of the test program on Qt's offscreen platform: start-up, the main dialog's
// request and preview, printing to a file, the profile buttons, the MaxiCode and about boxes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/translate.h"
#include "support/fake_spooler.h"
#include "support/locked_folder.h"
#include "support/test_folders.h"
#include "support/widget_waits.h"
#include "vondel/configurator/barcode_tree_ctrl.h"
#include "vondel/configurator/tree_model.h"
#include "vondel/library_binding.h"
#include "vondel/small_dialogs.h"
#include "vondel/test_data.h"
#include "vondel/vondel_app.h"
#include "vondel_test_support.h"
#include "widget_lookup.h"

testsupport::TestFolders g_folders("vondel-widgets");

namespace {

namespace fs = std::filesystem;
using vondeltest::ScriptedBoxes;

using vondeltest::Find;

std::string HexOf(const std::string& bytes) {
  std::string hex;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    hex += two;
  }
  return hex;
}

// The value of a "Name:   value" line of a tool's report, without the blanks around it.
std::string InfoField(const std::string& report, const std::string& name) {
  const size_t at = report.find(name + ":");
  if (at == std::string::npos) return "";
  const size_t start = report.find_first_not_of(" \t", at + name.size() + 1);
  const size_t end = report.find('\n', start);
  return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string TextOf(QWidget* parent, int id) { return Find<QLineEdit>(parent, id)->text().toStdString(); }

// The user types into an edit.
void Type(QWidget* parent, int id, const char* text) {
  QLineEdit* edit = Find<QLineEdit>(parent, id);
  edit->setText(text);
  emit edit->textEdited(edit->text());
}

// The user picks a list item.
void Choose(QWidget* parent, int id, const char* item) {
  QComboBox* box = Find<QComboBox>(parent, id);
  const int index = box->findText(item);
  ASSERT_GE(index, 0) << item;
  box->setCurrentIndex(index);
  emit box->activated(index);
}

void Click(QWidget* parent, int id) { Find<QAbstractButton>(parent, id)->click(); }

// Saves the widget's picture with a white border (the preview starts at its left edge) and
// reads it back.
std::string DecodeWidget(QWidget* widget, const std::string& name) {
  const QPixmap shot = widget->grab();
  QImage page(shot.width() + 80, shot.height() + 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.drawPixmap(40, 40, shot);
  painter.end();
  const std::string png = g_folders.dir() + "/" + name + ".png";
  page.save(QString::fromStdString(png));
  return vondeltest::ZXingRead(png);
}

// The bytes ZXingReader reads from the widget's picture, given a white border. The position
// mark (a green dot with a dark rim at the symbol's lower left corner, (0, 214)) would pass for
// dark modules below the symbol: its green and its part below the symbol are whitened first.
// The picture is then cut to the symbol: the reader wants a MaxiCode alone, and misses a small
// Data Matrix far from the middle of a wide picture.
std::string ReadBytes(QWidget* widget, const std::string& name, const std::string& format) {
  QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QRect ink;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      const bool mark = (qGreen(p) > 150 && qRed(p) < 100 && qBlue(p) < 100) || (x <= 6 && y >= 214 && y <= 220);
      if (mark) shot.setPixel(x, y, qRgb(255, 255, 255));
      else if (qGray(p) < 128) ink |= QRect(x, y, 1, 1);
    }
  }
  shot = shot.copy(ink);
  QImage page(shot.width() + 80, shot.height() + 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.drawImage(40, 40, shot);
  painter.end();
  const std::string png = g_folders.dir() + "/" + name + ".png";
  page.save(QString::fromStdString(png));
  FILE* pipe = popen(("ZXingReader -noscale -bytes -format " + format + " '" + png + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return "";
  std::string bytes;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
  pclose(pipe);
  return bytes;
}

// Answers the modal dialogs of a run, one step per dialog in the order they open, each once it
// is active.
class ModalScript {
 public:
  explicit ModalScript(std::vector<std::function<void(QWidget*)>> steps) : m_steps(std::move(steps)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(20);
  }
  bool Done() const { return m_next == m_steps.size(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last || m_next >= m_steps.size()) return;
    m_last = modal;
    EXPECT_TRUE(testsupport::WaitForActive(modal)) << modal->windowTitle().toStdString() << " never became active";
    m_steps[m_next++](modal);
  }
  std::vector<std::function<void(QWidget*)>> m_steps;
  size_t m_next = 0;
  QWidget* m_last = nullptr;
  QTimer m_timer;
};

class VondelWidgets : public ::testing::Test {
 protected:
  // Binds the built library; its initialise text is the one box.
  static void BindTheLibrary() {
    {
      ScriptedBoxes boxes;
      boxes.Expect("");
      BindLibraries();
    }
    StartMode = 1;  // predefined values: no SAP log-on at start-up
  }
  void SetUp() override {
    vondeltest::ClearProfiles();
    ResetBinding();
  }
  void TearDown() override {
    ResetBinding();
    vondeltest::ClearProfiles();
  }
};

TEST_F(VondelWidgets, StartUpWithTheLibraryAsksTheModeAndRunsTheMainDialogUntilExit) {
  ScriptedBoxes boxes;
  boxes.Expect("Quellor barcode library");  // the initialise text
  std::string storage;
  bool configurator = false;
  ModalScript script({[](QWidget* start) {
                        ASSERT_NE(qobject_cast<CStartDialog*>(start), nullptr);
                        EXPECT_EQ(start->windowTitle(), "Barcode Start Options");
                        EXPECT_TRUE(Find<QAbstractButton>(start, 188)->isChecked());
                        Click(start, 189);
                        Click(start, 1);
                      },
                      [&](QWidget* main) {
                        ASSERT_NE(qobject_cast<CTestData*>(main), nullptr);
                        storage = TextOf(main, 138);
                        configurator = Find<QWidget>(main, 169)->isVisible();
                        Click(main, 2);
                      }});
  CVondelApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(StartMode, 1);
  EXPECT_EQ(fs::canonical(storage), fs::canonical(QUELLOR_BINARY_DIR "/lib/libbarcode.so"));
  EXPECT_TRUE(configurator);
  EXPECT_FALSE(IsLoadedModule(TheBinding().printLibraryHandle)) << "freed at the end";
}

// The configurator's tree is kept nowhere else: leaving with changes asks first, whether by
// Esc, the window's close button or Exit; No stays, Yes ends, and a change undone asks no more.
TEST_F(VondelWidgets, LeavingWithConfiguratorChangesAsksFirst) {
  const std::string question = TheTranslator().GetText(210, 60);
  // Selects a named code of the first configuration and changes the narrow bar; the value it
  // had is returned.
  auto changeACode = [](QWidget* main) {
    auto* tree = Find<CBarcodeTreeCtrl>(main, 169);
    QTreeWidgetItem* code = tree->topLevelItem(0)->child(0);
    code->parent()->setExpanded(true);
    tree->scrollToItem(code);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(code).center());
    EXPECT_EQ(tree->currentItem(), code);
    const std::string narrow = TextOf(main, 150);
    Type(main, 150, narrow == "9" ? "8" : "9");
    EXPECT_TRUE(CurrentTreeList->HasChanges());
    return narrow;
  };
  auto start = [](QWidget* dialog) {
    Click(dialog, 189);
    Click(dialog, 1);
  };
  {
    ScriptedBoxes boxes;
    boxes.Expect("Quellor barcode library");
    HWND owner = nullptr;
    ModalScript script({start, [&](QWidget* main) {
                          owner = WindowHandle(main);
                          const std::string narrow = changeACode(main);
                          boxes.Expect(question, IDNO);
                          QTest::keyClick(main, Qt::Key_Escape);
                          EXPECT_TRUE(main->isVisible());
                          boxes.Expect(question, IDNO);
                          main->close();
                          EXPECT_TRUE(main->isVisible());
                          boxes.Expect(question, IDNO);
                          Click(main, 2);
                          EXPECT_TRUE(main->isVisible());
                          EXPECT_TRUE(boxes.AllAnswered());
                          Type(main, 150, narrow.c_str());
                          EXPECT_FALSE(CurrentTreeList->HasChanges());
                          QTest::keyClick(main, Qt::Key_Escape);  // nothing to lose: no question
                        }});
    CVondelApp app;
    app.InitInstance();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(boxes.AllAnswered());
    ASSERT_EQ(boxes.Seen().size(), 4u);
    for (size_t i = 1; i < boxes.Seen().size(); ++i) {
      EXPECT_EQ(boxes.Seen()[i].caption, TheTranslator().GetText(210, 61));
      EXPECT_EQ(boxes.Seen()[i].type, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
      EXPECT_EQ(boxes.Seen()[i].owner, owner) << "owned by the main dialog";
    }
  }
  {
    // The box as the user meets it: Enter takes its default button, No, and nothing is lost.
    ScriptedBoxes boxes;
    boxes.Expect("Quellor barcode library");
    bool asked = false, stayed = false;
    ModalScript script({start, [&](QWidget* main) {
                          const std::string narrow = changeACode(main);
                          QTimer enter;
                          QObject::connect(&enter, &QTimer::timeout, [&] {
                            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                            if (!box || asked || !testsupport::WaitForActive(box)) return;
                            asked = true;
                            EXPECT_NE(box->text().toStdString().find(question), std::string::npos);
                            QTest::keyClick(box, Qt::Key_Return);
                          });
                          enter.start(20);
                          const MessageBoxHandler scripted = SetMessageBoxHandler(&QtMessageBoxHandler);
                          QTest::keyClick(main, Qt::Key_Escape);
                          SetMessageBoxHandler(scripted);
                          stayed = main->isVisible();
                          Type(main, 150, narrow.c_str());
                          QTest::keyClick(main, Qt::Key_Escape);
                        }});
    CVondelApp app;
    app.InitInstance();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(stayed) << "Enter kept Vondel open";
  }
  {
    ScriptedBoxes boxes;
    boxes.Expect("Quellor barcode library");
    ModalScript script({start, [&](QWidget* main) {
                          changeACode(main);
                          boxes.Expect(question, IDYES);
                          main->close();
                        }});
    CVondelApp app;
    app.InitInstance();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(boxes.AllAnswered());
  }
}

TEST_F(VondelWidgets, StartDialogClosedWithoutOkLeavesModeZero) {
  TheBinding().libraryFeatureFlags = 0x8000;
  CStartDialog start;
  ModalScript script({[](QWidget* dialog) {
    Click(dialog, 190);
    static_cast<QDialog*>(dialog)->reject();  // Esc
  }});
  EXPECT_EQ(start.exec(), kDialogCancel);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(start.Mode(), 0);
}

// Without the library, or with one that lacks its version entry: no feature bits, so the start
// dialog closes itself, the configurator and the menu stay away and every print says why.
TEST_F(VondelWidgets, StartUpWithoutAUsableLibrarySkipsTheStartDialogAndCannotPrint) {
  CTranslate& tr = TheTranslator();
  const std::string first = tr.GetText(203, 15, true), second = tr.GetText(203, 16, true);
  tr.SetText(203, 15, "libbcfake.so", true);
  tr.SetText(203, 16, "bcfake-second.so", true);
  const struct {
    const char* folder;
    std::vector<std::string> boxes;
    bool loaded;
  } cases[] = {{"", {"search result 2,"}, false},
               {FAKE_LIBRARIES_DIR "/no-vinfo", {"NoTime", tr.GetText(203, 32)}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ResetBinding();
    WritePrivateProfileStringA("Barcode", "DLL-location", c.folder, "barcode.ini");
    ScriptedBoxes boxes;
    for (const std::string& part : c.boxes) boxes.Expect(part);
    std::string storage, response;
    bool configurator = true, menu = true;
    ModalScript script({[&](QWidget* main) {
      ASSERT_NE(qobject_cast<CTestData*>(main), nullptr) << "the start dialog closed itself";
      storage = TextOf(main, 138);
      configurator = Find<QWidget>(main, 169)->isVisible();
      menu = main->findChild<QObject*>("57664") != nullptr;
      Click(main, 114);
      response = TextOf(main, 147);
      Click(main, 2);
    }});
    CVondelApp app;
    app.InitInstance();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(boxes.AllAnswered());
    EXPECT_EQ(StartMode, 2);
    EXPECT_EQ(storage.empty(), !c.loaded);
    EXPECT_FALSE(configurator);
    EXPECT_FALSE(menu) << "compatibility mode has no menu";
    EXPECT_EQ(response, TheTranslator().GetText(203, 29)) << "printing is off, and the response says so";
  }
  tr.SetText(203, 15, first.c_str(), true);
  tr.SetText(203, 16, second.c_str(), true);
}

TEST_F(VondelWidgets, SymbolChosenInTheMainDialogIsRequestedPreviewedAndPrinted) {
  BindTheLibrary();
  StartMode = 1;
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;  // from here on no box is expected unless queued

  Click(&dialog, 137);
  EXPECT_EQ(TextOf(&dialog, 132), "b%C=25I,B=0,H=20,KB=3,S1=6,Z=0010000,d=");
  EXPECT_EQ(TextOf(&dialog, 134).rfind("6225433D323549", 0), 0u);
  EXPECT_EQ(TextOf(&dialog, 147), "") << "the library printed the factory request";

  Choose(&dialog, 103, "Code 128");
  Type(&dialog, 150, "25");  // 4-pixel modules on the 96-dpi screen
  Type(&dialog, 102, "V42");
  EXPECT_EQ(TextOf(&dialog, 132), "b%C=128,B=0,H=20,KB=3,S1=25,Z=0010000,F1=,d=");
  EXPECT_EQ(TextOf(&dialog, 147), "");
  EXPECT_EQ(DecodeWidget(Find<QWidget>(&dialog, 135), "preview-code128"), "Code128|V42");

  // Paper: in the print dialog the user chooses a file, A5 landscape and two copies.
  const std::string pdf = g_folders.dir() + "/printed.pdf";
  int asked = 0;
  dialog.choosePrinter = [&](QPrinter& printer, std::string&, QuellorPrintOptions&) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(2);
    return true;
  };
  Click(&dialog, 112);
  ASSERT_EQ(asked, 1);
  ASSERT_TRUE(fs::exists(pdf));
  const std::string info = vondeltest::RunCommand("pdfinfo '" + pdf + "'");
  EXPECT_EQ(InfoField(info, "Pages"), "2") << info;
  EXPECT_EQ(InfoField(info, "Page size").rfind("595.32 x 419.52 pts", 0), 0u) << "A5 landscape\n" << info;
  const std::string pageBase = g_folders.dir() + "/printed";
  vondeltest::RunCommand("pdftoppm -r 150 -png -singlefile '" + pdf + "' '" + pageBase + "'");
  EXPECT_EQ(vondeltest::ZXingRead(pageBase + ".png"), "Code128|V42");

  // Save, change, load: the saved request comes back.
  boxes.Expect(TheTranslator().GetText(210, 17));
  Click(&dialog, 136);
  Click(&dialog, 137);
  EXPECT_EQ(TextOf(&dialog, 132).rfind("b%C=25I,", 0), 0u);
  Click(&dialog, 133);
  EXPECT_EQ(TextOf(&dialog, 132), "b%C=128,B=0,H=20,KB=3,S1=25,Z=0010000,F1=,d=");
  EXPECT_TRUE(boxes.AllAnswered());

  // An answer of the library shows in the response field.
  Type(&dialog, 102, "");
  Choose(&dialog, 103, "EAN13");
  Type(&dialog, 102, "ABC");
  EXPECT_NE(TextOf(&dialog, 147).find("Invalid char"), std::string::npos) << TextOf(&dialog, 147);
  EXPECT_TRUE(Find<QLineEdit>(&dialog, 147)->isEnabled());
}

// The widths of the dark and light runs of one row of a page, from its first dark pixel to its
// last; the first run is dark.
std::vector<int> RunsOfRow(const QImage& page, int y) {
  std::vector<int> runs;
  int first = -1, last = -1;
  for (int x = 0; x < page.width(); ++x) {
    if (qGray(page.pixel(x, y)) < 128) {
      if (first < 0) first = x;
      last = x;
    }
  }
  bool dark = true;
  for (int x = first; first >= 0 && x <= last; ++x) {
    const bool d = qGray(page.pixel(x, y)) < 128;
    if (runs.empty() || d != dark) {
      runs.push_back(0);
      dark = d;
    }
    ++runs.back();
  }
  return runs;
}

// Printing to a printer instance as the user chose it in the print dialog: A5 landscape, two
// copies. The job asks the queue for them, and the page is drawn at the queue's
// 300 dpi, so that every bar covers whole printer dots.
TEST_F(VondelWidgets, PrintToAPrinterInstanceCarriesTheChoicesAtThePrintersResolution) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.queues["QPDF/a5"] = {300, {{"media", "A5"}}};
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  Choose(&dialog, 103, "Code 128");
  Type(&dialog, 150, "8");
  Type(&dialog, 102, "V42");
  dialog.choosePrinter = [&](QPrinter& printer, std::string& name, QuellorPrintOptions&) {
    name = "QPDF/a5";
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(2);
    return true;
  };
  Click(&dialog, 112);
  EXPECT_EQ(TextOf(&dialog, 147), "");
  ASSERT_EQ(spooler.jobs.size(), 1u);
  const testsupport::FakeSpooler::Job& job = spooler.jobs[0];
  EXPECT_EQ(job.job.printer, "QPDF");
  EXPECT_EQ(job.job.instance, "a5");
  const std::pair<const char*, const char*> asked[] = {{"media", "iso_a5_148x210mm"},
                                                      {"orientation-requested", "4"},
                                                      {"copies", "2"},
                                                      {"printer-resolution", "300dpi"}};
  for (const auto& [name, value] : asked) {
    ASSERT_NE(job.Option(name), nullptr) << name;
    EXPECT_EQ(*job.Option(name), value) << name;
  }
  const std::string pdf = g_folders.dir() + "/spooled.pdf";
  std::ofstream(pdf, std::ios::binary) << job.pdf;
  const std::string info = vondeltest::RunCommand("pdfinfo '" + pdf + "'");
  EXPECT_EQ(InfoField(info, "Pages"), "1") << "the printer makes the copies";
  EXPECT_EQ(InfoField(info, "Page size").rfind("595.2 x 419.52 pts", 0), 0u) << "A5 landscape\n" << info;

  // On the printer's own grid every bar is a whole number of modules, one dot narrower (as
  // above 150 dpi by design), and every space one dot wider.
  const std::string pageBase = g_folders.dir() + "/spooled";
  vondeltest::RunCommand("pdftoppm -r 300 -aa no -aaVector no -png -singlefile '" + pdf + "' '" + pageBase + "'");
  EXPECT_EQ(vondeltest::ZXingRead(pageBase + ".png"), "Code128|V42");
  const QImage page(QString::fromStdString(pageBase + ".png"));
  ASSERT_FALSE(page.isNull());
  // The symbol's middle row: 2 inches down less half of its height.
  const std::vector<int> runs = RunsOfRow(page, 2 * 300 - 60);
  ASSERT_GT(runs.size(), 20u);
  int module = runs[0] + 1;
  for (size_t i = 0; i < runs.size(); i += 2) module = std::min(module, runs[i] + 1);
  ASSERT_GE(module, 2);
  for (size_t i = 0; i < runs.size(); ++i) {
    const int modules = i % 2 == 0 ? runs[i] + 1 : runs[i] - 1;
    EXPECT_EQ(modules % module, 0) << "run " << i << " of " << runs[i] << " dots, module " << module;
  }
}

// A print that reaches no printer says why in the response field, in the warning colours, as
// a failed print of the library does: no device context (CUPS not reachable, an unknown
// printer), a document that cannot start, a job the queue refuses, a file the disk cannot
// take.
TEST_F(VondelWidgets, APrintThatReachesNoPrinterSaysWhyInTheResponse) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.queues["QPDF"] = {300, {}};
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  const struct {
    const char* what;     // for a file, its path
    const char* printer;  // null: a file
    QuellorSpoolStatus lookup, submit;
    const char* spoolerReason;
    int text;
    const char* reason;
  } cases[] = {
      {"CUPS not reachable", "QPDF", QuellorSpoolStatus::Unreachable, QuellorSpoolStatus::Ok,
       "/run/cups/cups.sock: Connection refused.", 70, "/run/cups/cups.sock: Connection refused."},
      {"unknown printer", "Nowhere", QuellorSpoolStatus::Ok, QuellorSpoolStatus::Ok, "", 70,
       "The printer or class does not exist."},
      {"queue rejects jobs", "QPDF", QuellorSpoolStatus::Ok, QuellorSpoolStatus::Refused,
       "Destination \"QPDF\" is not accepting jobs.", 73, "Destination \"QPDF\" is not accepting jobs."},
      {"service silent on the lookup", "QPDF", QuellorSpoolStatus::NoAnswer, QuellorSpoolStatus::Ok,
       "localhost:631: no answer within 5 s.", 371, "localhost:631: no answer within 5 s."},
      {"service silent on the job", "QPDF", QuellorSpoolStatus::Ok, QuellorSpoolStatus::NoAnswer,
       "localhost:631: no answer within 5 s.", 371, "localhost:631: no answer within 5 s."},
      {"/nonexistent-folder/x.pdf", nullptr, QuellorSpoolStatus::Ok, QuellorSpoolStatus::Ok, "", 71,
       "/nonexistent-folder/x.pdf: No such file or directory"},
      {"/dev/full", nullptr, QuellorSpoolStatus::Ok, QuellorSpoolStatus::Ok, "", 370,
       "/dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spooler.lookupStatus = c.lookup;
    spooler.lookupReason = spooler.submitReason = c.spoolerReason;
    spooler.submitStatus = c.submit;
    Click(&dialog, 137);
    ASSERT_EQ(TextOf(&dialog, 147), "");
    int asked = 0;
    dialog.choosePrinter = [&](QPrinter& printer, std::string& name, QuellorPrintOptions&) {
      ++asked;
      if (c.printer) {
        name = c.printer;
      } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.what);
      }
      return true;
    };
    Click(&dialog, 112);
    // The headline and the real reason, no system sentence between them.
    const std::string format = TheTranslator().GetText(210, c.text);
    EXPECT_EQ(TextOf(&dialog, 147), format.substr(0, format.find("%s")) + c.reason);
    // A silent service still leaves the dialog to the user, for a file.
    EXPECT_EQ(asked, 1);
    QLineEdit* response = Find<QLineEdit>(&dialog, 147);
    EXPECT_TRUE(response->isEnabled());
    EXPECT_NE(response->styleSheet().indexOf("rgb(255, 0, 40)"), -1) << "warning colours";
  }
  EXPECT_TRUE(spooler.jobs.empty());
}

// Print to File onto a link writes the file the link names, and the link stays; into a folder
// that takes no new file (a shared one), a file there that may be written is written over.
TEST_F(VondelWidgets, PrintToFileWritesTheFileALinkNamesAndOverAFileInALockedFolder) {
  BindTheLibrary();
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  // Folders that anyone may enter: a locked folder is tried as another user where the test runs
  // as root.
  std::string base = (fs::temp_directory_path() / "quellor-print-to-file-XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  chmod(base.c_str(), 0755);
  fs::create_directory(base + "/labels");
  fs::create_directory(base + "/shared");
  std::ofstream(base + "/labels/label.pdf") << "the label printed yesterday";
  ASSERT_EQ(symlink("labels/label.pdf", (base + "/label.pdf").c_str()), 0);
  std::ofstream(base + "/shared/label.pdf") << "the label printed yesterday";
  chmod((base + "/shared/label.pdf").c_str(), 0666);
  const struct {
    const char* chosen;   // the file chosen in the dialog
    const char* written;  // the file that holds the page
    bool locked;
  } cases[] = {{"label.pdf", "labels/label.pdf", false}, {"shared/label.pdf", "shared/label.pdf", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    Click(&dialog, 137);
    dialog.choosePrinter = [&](QPrinter& printer, std::string&, QuellorPrintOptions&) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(base + "/" + c.chosen));
      return true;
    };
    {
      std::optional<testsupport::LockedFolder> locked;
      if (c.locked) locked.emplace(base + "/shared");
      if (locked && !locked->Locked()) GTEST_SKIP() << "the folder cannot be locked here";
      Click(&dialog, 112);
    }
    EXPECT_EQ(TextOf(&dialog, 147), "");
    const std::string info = vondeltest::RunCommand("pdfinfo '" + base + "/" + c.written + "'");
    EXPECT_EQ(InfoField(info, "Pages"), "1") << info;
  }
  EXPECT_TRUE(fs::is_symlink(base + "/label.pdf")) << "the link stays";
  for (const char* folder : {"", "/labels", "/shared"}) {
    for (const auto& entry : fs::directory_iterator(base + folder))
      EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
  fs::remove_all(base);
}

// The print service as Qt's own print dialog meets it, at a socket of the test: none until it
// stops answering, then one that takes each connection and closes it at once, counting them.
// Qt asks the service by itself, on the calling thread.
class PrintServiceForQt {
 public:
  explicit PrintServiceForQt(const std::string& path) : m_path(path) {
    unlink(path.c_str());
    cupsSetServer(path.c_str());
  }
  ~PrintServiceForQt() {
    cupsSetServer(nullptr);
    if (m_thread.joinable()) {
      shutdown(m_listener, SHUT_RDWR);
      m_thread.join();
    }
    if (m_listener >= 0) close(m_listener);
    unlink(m_path.c_str());
  }
  PrintServiceForQt(const PrintServiceForQt&) = delete;
  PrintServiceForQt& operator=(const PrintServiceForQt&) = delete;

  bool StopAnswering() {
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 16) != 0)
      return false;
    m_thread = std::thread([this] {
      for (;;) {
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0) return;  // shut down
        ++m_connections;
        close(connection);
      }
    });
    return true;
  }
  int Connections() const { return m_connections; }

 private:
  std::string m_path;
  int m_listener = -1;
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

QPushButton* PrintButton(QWidget* printDialog) {
  auto* buttons = printDialog->findChild<QDialogButtonBox*>();
  return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}

// A print service that stops answering while the print dialog is open: Print asks it first,
// within its wait, so that Qt's own questions (a minute each) never hold the program. A printer
// then is not printed to, and the response says why; a file is printed, Qt's questions kept from
// the service.
TEST_F(VondelWidgets, AServiceThatStopsWithTheDialogOpenDoesNotHoldPrint) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.queues["QPDF"] = {300, {}};
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  const std::string pdf = g_folders.dir() + "/stopped.pdf";
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "Print to File" : "printer");
    PrintServiceForQt service(g_folders.dir() + "/cups.sock");
    spooler.lookupStatus = QuellorSpoolStatus::Ok;
    Click(&dialog, 137);
    ModalScript script({[&](QWidget* printDialog) {
      auto* printers = printDialog->findChild<QComboBox*>("printers");
      ASSERT_NE(printers, nullptr);
      // Qt lists the printers of a running print service; the test's printer is put in its list.
      printers->insertItem(0, "QPDF");
      if (toFile) {
        printers->setCurrentIndex(printers->count() - 1);
        auto* file = printDialog->findChild<QLineEdit*>("filename");
        ASSERT_NE(file, nullptr);
        file->setText(QString::fromStdString(pdf));
      } else {
        printers->setCurrentIndex(0);
      }
      // The service stops answering.
      spooler.lookupStatus = QuellorSpoolStatus::NoAnswer;
      spooler.lookupReason = "localhost:631: no answer within 5 s.";
      ASSERT_TRUE(service.StopAnswering());
      QTest::mouseClick(PrintButton(printDialog), Qt::LeftButton);
    }});
    Click(&dialog, 112);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(service.Connections(), 0) << "Qt asked the service that does not answer";
    if (toFile) {
      EXPECT_EQ(TextOf(&dialog, 147), "");
      EXPECT_EQ(InfoField(vondeltest::RunCommand("pdfinfo '" + pdf + "'"), "Pages"), "1");
    } else {
      const std::string format = TheTranslator().GetText(210, 371);
      EXPECT_EQ(TextOf(&dialog, 147), format.substr(0, format.find("%s")) + spooler.lookupReason);
    }
  }
  EXPECT_TRUE(spooler.jobs.empty());
}

// A print service that takes the connection but never answers: the print dialog still opens,
// without asking it, and offers Print to File; the response says why there is no printer.
TEST_F(VondelWidgets, AServiceThatDoesNotAnswerStillLetsTheUserPrintToAFile) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.lookupStatus = QuellorSpoolStatus::NoAnswer;
  spooler.lookupReason = "localhost:631: no answer within 5 s.";
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  PrintServiceForQt service(g_folders.dir() + "/cups.sock");
  ASSERT_TRUE(service.StopAnswering());
  const std::string pdf = g_folders.dir() + "/silent.pdf";
  std::string shownResponse, offered;
  ModalScript script({[&](QWidget* printDialog) {
    shownResponse = TextOf(&dialog, 147);
    auto* printers = printDialog->findChild<QComboBox*>("printers");
    ASSERT_NE(printers, nullptr);
    for (int i = 0; i < printers->count(); ++i) offered += printers->itemText(i).toStdString() + ";";
    auto* file = printDialog->findChild<QLineEdit*>("filename");
    ASSERT_NE(file, nullptr);
    file->setText(QString::fromStdString(pdf));
    QTest::mouseClick(PrintButton(printDialog), Qt::LeftButton);
  }});
  Click(&dialog, 112);
  ASSERT_TRUE(script.Done()) << "the print dialog never opened";
  const std::string format = TheTranslator().GetText(210, 373);
  EXPECT_EQ(shownResponse, format.substr(0, format.find("%s")) + spooler.lookupReason);
  EXPECT_EQ(offered, "Print to File (PDF);");
  EXPECT_EQ(service.Connections(), 0) << "Qt asked the service that does not answer";
  EXPECT_EQ(TextOf(&dialog, 147), "");
  EXPECT_EQ(InfoField(vondeltest::RunCommand("pdfinfo '" + pdf + "'"), "Pages"), "1");
}

// A stopped queue takes the job and keeps it: the response says that it waits there.
TEST_F(VondelWidgets, AJobTakenByAStoppedQueueSaysItWaits) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.queues["QPDF"] = {300, {}};
  spooler.submitStatus = QuellorSpoolStatus::Waiting;
  spooler.submitReason = "\"QPDF\" is stopped (Paused by the operator).";
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  dialog.choosePrinter = [&](QPrinter&, std::string& name, QuellorPrintOptions&) {
    name = "QPDF";
    return true;
  };
  Click(&dialog, 112);
  EXPECT_EQ(spooler.jobs.size(), 1u);
  const std::string format = TheTranslator().GetText(210, 372);
  EXPECT_EQ(TextOf(&dialog, 147), format.substr(0, format.find("%s")) + spooler.submitReason);
  EXPECT_NE(Find<QLineEdit>(&dialog, 147)->styleSheet().indexOf("rgb(255, 0, 40)"), -1) << "warning colours";
}

// The print dialog starts from the orientation and the copies a printer instance saved, and a
// choice made in it beats the saved one: portrait prints portrait on an instance saved as
// landscape. A printer that saved no count keeps the copies the user typed.
TEST_F(VondelWidgets, TheDialogStartsFromAnInstancesSavedOrientationAndCopiesAndItsChoiceWins) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.queues["QPDF"] = {300, {}};
  spooler.queues["QPDF/land"] = {300, {{"media", "A5"}, {"orientation-requested", "4"}, {"copies", "2"}}};
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  const struct {
    const char* printer;
    bool choosePortrait;
    bool shownLandscape;
    int typedCopies;  // in the dialog before the printer is chosen
    int shownCopies;
    const char* orientation;  // what the job asks for
    const char* copies;
    const char* pageSize;
  } cases[] = {{"QPDF/land", false, true, 3, 2, "4", "2", "595.2 x 419.52 pts"},
               {"QPDF/land", true, true, 3, 2, "3", "2", "419.52 x 595.2 pts"},
               {"QPDF", false, false, 3, 3, "3", "3", "595.2 x 841.92 pts"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + (c.choosePortrait ? " portrait" : ""));
    spooler.jobs.clear();
    bool shownLandscape = !c.shownLandscape;
    int shownCopies = 0;
    dialog.choosePrinter = [&](QPrinter& printer, std::string& name, QuellorPrintOptions&) {
      name = c.printer;
      printer.setPageSize(QPageSize(name == "QPDF" ? QPageSize::A4 : QPageSize::A5));
      printer.setPageOrientation(c.shownLandscape ? QPageLayout::Portrait : QPageLayout::Landscape);
      printer.setCopyCount(c.typedCopies);
      dialog.PrinterChosen(printer, name);  // as the dialog does when the printer is chosen
      shownLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
      shownCopies = printer.copyCount();
      if (c.choosePortrait) printer.setPageOrientation(QPageLayout::Portrait);
      return true;
    };
    Click(&dialog, 112);
    EXPECT_EQ(shownLandscape, c.shownLandscape);
    EXPECT_EQ(shownCopies, c.shownCopies);
    ASSERT_EQ(spooler.jobs.size(), 1u) << TextOf(&dialog, 147);
    const testsupport::FakeSpooler::Job& job = spooler.jobs[0];
    ASSERT_NE(job.Option("orientation-requested"), nullptr);
    EXPECT_EQ(*job.Option("orientation-requested"), c.orientation);
    ASSERT_NE(job.Option("copies"), nullptr);
    EXPECT_EQ(*job.Option("copies"), c.copies);
    const std::string pdf = g_folders.dir() + "/oriented.pdf";
    std::ofstream(pdf, std::ios::binary) << job.pdf;
    const std::string info = vondeltest::RunCommand("pdfinfo '" + pdf + "'");
    EXPECT_EQ(InfoField(info, "Page size").rfind(c.pageSize, 0), 0u) << info;
  }
}

// What the dialog shows of the printer's own options is what prints. Qt's dialog keeps only the
// choices that differ from the printer's defaults: an instance saved at 600 dpi on a 300-dpi
// printer, set back to 300 dpi in the dialog, prints at 300 dpi, and its other saved option
// stays as the dialog showed it.
TEST_F(VondelWidgets, AnInstancesSavedOptionSetBackToThePrintersDefaultPrintsAtTheDefault) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  const QuellorPrintOptions defaults = {{"Resolution", "300dpi"}, {"PDFVer", "1.5"}, {"PageSize", "A4"}};
  spooler.queues["Q300"] = {300, {}, defaults};
  spooler.queues["Q300/hi"] = {600, {{"Resolution", "600dpi"}, {"PDFVer", "1.4"}}, defaults};
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  const struct {
    const char* printer;
    QuellorPrintOptions kept;  // what Qt's dialog keeps of the shown options
    const char* resolution;
    const char* pdfVersion;
    const char* pageSize;  // 300 and 600 dpi round A4 apart
  } cases[] = {
      {"Q300/hi", {{"PDFVer", "1.4"}}, "300dpi", "1.4", "595.2 x 841.92 pts"},
      {"Q300/hi", {{"Resolution", "600dpi"}, {"PDFVer", "1.4"}}, "600dpi", "1.4", "595.32 x 841.92 pts"},
      {"Q300", {{"Resolution", "600dpi"}}, "600dpi", "1.5", "595.32 x 841.92 pts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.resolution);
    spooler.jobs.clear();
    dialog.choosePrinter = [&](QPrinter& printer, std::string& name, QuellorPrintOptions& options) {
      name = c.printer;
      printer.setPageSize(QPageSize(QPageSize::A4));
      options = c.kept;
      return true;
    };
    Click(&dialog, 112);
    EXPECT_EQ(TextOf(&dialog, 147), "");
    ASSERT_EQ(spooler.jobs.size(), 1u);
    const testsupport::FakeSpooler::Job& job = spooler.jobs[0];
    const std::pair<const char*, const char*> asked[] = {
        {"Resolution", c.resolution}, {"printer-resolution", c.resolution}, {"PDFVer", c.pdfVersion}};
    for (const auto& [name, value] : asked) {
      ASSERT_NE(job.Option(name), nullptr) << name;
      EXPECT_EQ(*job.Option(name), value) << name;
    }
    EXPECT_EQ(job.Option("PageSize"), nullptr) << "the dialog shows the paper elsewhere";
    const std::string pdf = g_folders.dir() + "/resolution.pdf";
    std::ofstream(pdf, std::ios::binary) << job.pdf;
    const std::string info = vondeltest::RunCommand("pdfinfo '" + pdf + "'");
    EXPECT_EQ(InfoField(info, "Page size").rfind(c.pageSize, 0), 0u) << "drawn at " << c.resolution << "\n" << info;
  }
}

// On a printer whose resolutions differ (300 x 600 dpi) the bars are as tall as asked: 20 mm.
TEST_F(VondelWidgets, BarsAreAsTallAsAskedOnAPrinterOfTwoResolutions) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.queues["Q300x600"] = {300, {}, {}, 600};
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  Choose(&dialog, 103, "Code 128");
  Type(&dialog, 150, "8");
  Type(&dialog, 102, "V42");
  dialog.choosePrinter = [&](QPrinter& printer, std::string& name, QuellorPrintOptions&) {
    name = "Q300x600";
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  };
  Click(&dialog, 112);
  EXPECT_EQ(TextOf(&dialog, 147), "");
  ASSERT_EQ(spooler.jobs.size(), 1u);
  ASSERT_NE(spooler.jobs[0].Option("printer-resolution"), nullptr);
  EXPECT_EQ(*spooler.jobs[0].Option("printer-resolution"), "300x600dpi");
  const std::string pdf = g_folders.dir() + "/tall.pdf";
  std::ofstream(pdf, std::ios::binary) << spooler.jobs[0].pdf;
  const std::string pageBase = g_folders.dir() + "/tall";
  vondeltest::RunCommand("pdftoppm -rx 300 -ry 600 -aa no -aaVector no -png -singlefile '" + pdf + "' '" + pageBase +
                         "'");
  const QImage page(QString::fromStdString(pageBase + ".png"));
  ASSERT_FALSE(page.isNull());
  // The first bar's column, from the symbol's lower edge (2 inches down) upwards.
  int column = -1;
  for (int x = 0; x < page.width() && column < 0; ++x)
    if (qGray(page.pixel(x, 2 * 600 - 10)) < 128) column = x;
  ASSERT_GE(column, 0);
  int top = 2 * 600 - 10;
  while (top > 0 && qGray(page.pixel(column, top - 1)) < 128) --top;
  int bottom = 2 * 600 - 10;
  while (bottom + 1 < page.height() && qGray(page.pixel(column, bottom + 1)) < 128) ++bottom;
  EXPECT_NEAR(bottom - top + 1, 472, 2) << "20 mm at 600 dpi";
}

// The resolution chosen among the printer's options in the print dialog is the page's and the
// job's, and the dialog's other CUPS options (pages per sheet, priority, billing) go with the
// job: 600 dpi chosen on a 300-dpi queue draws every module on the 600-dpi grid.
TEST_F(VondelWidgets, TheDialogsResolutionAndCupsOptionsGoWithTheJob) {
  BindTheLibrary();
  testsupport::FakeSpooler spooler;
  spooler.queues["QPDF"] = {300, {{"number-up", "1"}, {"job-priority", "50"}}};
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  Choose(&dialog, 103, "Code 128");
  Type(&dialog, 150, "8");
  Type(&dialog, 102, "V42");
  dialog.choosePrinter = [&](QPrinter& printer, std::string& name, QuellorPrintOptions& options) {
    name = "QPDF";
    printer.setPageSize(QPageSize(QPageSize::A6));
    options = {{"number-up", "4"}, {"job-priority", "80"}, {"job-billing", "Dept 7"}, {"Resolution", "600dpi"}};
    return true;
  };
  Click(&dialog, 112);
  EXPECT_EQ(TextOf(&dialog, 147), "");
  ASSERT_EQ(spooler.jobs.size(), 1u);
  const testsupport::FakeSpooler::Job& job = spooler.jobs[0];
  const std::pair<const char*, const char*> asked[] = {{"number-up", "4"},     {"job-priority", "80"},
                                                      {"job-billing", "Dept 7"}, {"Resolution", "600dpi"},
                                                      {"printer-resolution", "600dpi"}};
  for (const auto& [name, value] : asked) {
    ASSERT_NE(job.Option(name), nullptr) << name;
    EXPECT_EQ(*job.Option(name), value) << name;
  }
  // 8 dots wide modules at 600 dpi, one dot narrower as bars.
  const std::string pdf = g_folders.dir() + "/at600.pdf";
  std::ofstream(pdf, std::ios::binary) << job.pdf;
  const std::string pageBase = g_folders.dir() + "/at600";
  vondeltest::RunCommand("pdftoppm -r 600 -aa no -aaVector no -png -singlefile '" + pdf + "' '" + pageBase + "'");
  EXPECT_EQ(vondeltest::ZXingRead(pageBase + ".png"), "Code128|V42");
  const QImage page(QString::fromStdString(pageBase + ".png"));
  ASSERT_FALSE(page.isNull());
  const std::vector<int> runs = RunsOfRow(page, 2 * 600 - 120);
  ASSERT_GT(runs.size(), 20u);
  int narrowest = runs[0];
  for (size_t i = 0; i < runs.size(); i += 2) narrowest = std::min(narrowest, runs[i]);
  EXPECT_EQ(narrowest + 1, 8);
}

// Each refusal names its field and is owned by the dialog; Print stops at it.
TEST_F(VondelWidgets, BadInputIsRefusedAndNeverSent) {
  BindTheLibrary();
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  Click(&dialog, 171);  // X and Y on: their fields take input
  Click(&dialog, 170);
  int printed = 0;
  dialog.choosePrinter = [&](QPrinter&, std::string&, QuellorPrintOptions&) {
    ++printed;
    return false;
  };
  const struct {
    const char* symbology;
    int id;
    const char* text;
    const char* message;
    bool refusedWhileTyping;  // else refused only when used
  } cases[] = {{"PDF 417", 155, "91", "PDF417 rows: Please enter an integer between 0 and 90", true},
               {"PDF 417", 156, "31", "PDF417 columns: Please enter an integer between 0 and 30", true},
               {"PDF 417", 155, "-1", "PDF417 rows: Please enter an integer between 0 and 90", true},
               {"Code 128", 106, "2x", "Height: Please enter an integer.", true},
               {"Code 128", 150, "9999999999", "Width of sm. bar: Please enter an integer.", true},
               {"Code 128", 105, "abc", "Width: ", true},
               {"Code 128", 152, "1.5", "Extra dots for gap: ", true},
               {"Code 128", 167, "12345678", "FNC1: Please enter no more than 7", true},
               {"Code 128", 153, "-1", "Extra dots for bar: Please enter a positive integer.", false},
               {"Code 128", 212, "x", "Common DPI: ", true},
               {"Code 128", 172, "+", "X: Please enter an integer.", false},
               {"Code 128", 173, "-", "Y: ", false},
               {"Code 128", 106, "", "Height: ", false},
               {"Code 128", 173, "--3", "Y: ", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
    Choose(&dialog, 103, c.symbology);
    const std::string accepted = TextOf(&dialog, 132);
    const std::string before = TextOf(&dialog, c.id);
    ScriptedBoxes boxes;
    if (c.refusedWhileTyping) boxes.Expect(c.message);
    Type(&dialog, c.id, c.text);
    EXPECT_EQ(TextOf(&dialog, c.id), c.refusedWhileTyping ? before : c.text);
    EXPECT_EQ(TextOf(&dialog, 132), accepted);
    EXPECT_TRUE(boxes.AllAnswered());

    Find<QLineEdit>(&dialog, c.id)->setText(c.text);
    dialog.grab();  // painting shows the members and asks nothing
    boxes.Expect(c.message);
    Click(&dialog, 112);
    EXPECT_EQ(printed, 0) << "Print stops at the refusal";
    EXPECT_TRUE(boxes.AllAnswered());
    for (const vondeltest::Box& box : boxes.Seen()) EXPECT_EQ(box.owner, WindowHandle(&dialog));
    EXPECT_EQ(TextOf(&dialog, c.id), before) << "the last accepted value is shown again";
  }
}

// Text reaches the library as code page 1252: one byte per character, and a character the
// code page lacks is refused with its name; the FNC1 limit counts characters.
TEST_F(VondelWidgets, TextGoesToTheLibraryAsCodePage1252) {
  BindTheLibrary();
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  Type(&dialog, 150, "25");  // 4-pixel modules on the 96-dpi screen
  Choose(&dialog, 103, "QRCode");
  Type(&dialog, 102, "Gr\u00FC\u00DFe");
  EXPECT_EQ(TextOf(&dialog, 147), "");
  EXPECT_EQ(ReadBytes(Find<QWidget>(&dialog, 135), "cp1252-qr", "QRCode"), "Gr\xFC\xDF" "e");
  EXPECT_EQ(TextOf(&dialog, 102), "Gr\u00FC\u00DFe");

  boxes.Expect("Test data: The character \"\u03A9\" (U+03A9) cannot be sent");
  Type(&dialog, 102, "\u03A9mega");
  EXPECT_EQ(TextOf(&dialog, 102), "Gr\u00FC\u00DFe") << "the last accepted text is shown again";

  Choose(&dialog, 103, "Code 128");
  Type(&dialog, 167, "\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC");
  EXPECT_NE(TextOf(&dialog, 132).find("F1=\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC,"), std::string::npos);
  EXPECT_NE(TextOf(&dialog, 134).find(HexOf("F1=" + std::string(7, '\x80') + ",")), std::string::npos) << "one byte each";
  boxes.Expect("FNC1: Please enter no more than 7 characters.");
  Type(&dialog, 167, "\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC");

  Choose(&dialog, 103, "Maxicode");
  CMaxicodeDlg* maxi = dialog.MaxicodeDialog();
  ASSERT_NE(maxi, nullptr);
  Type(maxi, 164, "Z\u00FCrich");
  EXPECT_NE(TextOf(&dialog, 134).find(HexOf("MCCI=Z\xFCrich,")), std::string::npos);
  boxes.Expect("City: The character \"\u0141\"");
  Type(maxi, 164, "\u0141\u00F3d\u017A");
  EXPECT_EQ(TextOf(maxi, 164), "Z\u00FCrich");
  EXPECT_TRUE(boxes.AllAnswered());
  for (const vondeltest::Box& box : boxes.Seen()) {
    EXPECT_TRUE(box.owner == WindowHandle(&dialog) || box.owner == WindowHandle(maxi)) << box.text;
  }
  maxi->hide();
}

// A profile holding values the dialog cannot take opens a dialog that works: the values are
// brought into range on load, disabled fields are not checked, Factory defaults resets them.
TEST_F(VondelWidgets, StrayProfileValuesDoNotLockTheDialog) {
  BindTheLibrary();
  for (const auto& [key, value] : {std::pair{"PRIV", "1"}, {"FR", "500"}, {"FC", "40"}, {"F1", "ABCDEFGH"},
                                   {"R", "7"}, {"SEC", "20"}})
    WritePrivateProfileStringA("BarCode", key, value, "barcode.ini");
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;  // none expected but the one after saving
  Type(&dialog, 106, "30");
  EXPECT_EQ(TextOf(&dialog, 132), "b%C=25I,B=0,H=30,S1=6,Z=0010000,d=");
  Find<QLineEdit>(&dialog, 167)->setText("far too long");  // disabled for this symbology
  Click(&dialog, 114);
  Choose(&dialog, 103, "PDF 417");
  EXPECT_EQ(TextOf(&dialog, 132), "b%C=PDF417,B=0,H=30,S1=6,R=0,SEC=8,FR=90,FC=30,d=");
  Click(&dialog, 137);
  EXPECT_EQ(TextOf(&dialog, 155), "0");
  EXPECT_EQ(TextOf(&dialog, 156), "0");
  EXPECT_EQ(TextOf(&dialog, 167), "");
  boxes.Expect(TheTranslator().GetText(210, 17));
  Click(&dialog, 136);
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Seen().size(), 1u);
}

// Negative numbers and emptied fields typed with the keyboard: what is being typed is no
// value yet; the finished value counts, and an unfinished one is refused when the field is left.
TEST_F(VondelWidgets, NumbersAreTypedSignFirstAndRefusedOnlyWhenFinished) {
  BindTheLibrary();
  StartMode = 2;
  CTestData dialog;
  ScriptedBoxes boxes;
  std::string afterTyping, afterEmptied;
  ModalScript script({[&](QWidget* main) {
    QCheckBox* xOn = Find<QCheckBox>(main, 171);
    QTest::mouseClick(xOn, Qt::LeftButton, {}, QPoint(6, xOn->height() / 2));  // on its box
    const auto retype = [&](int id, const char* keys) {
      QLineEdit* edit = Find<QLineEdit>(main, id);
      QTest::mouseClick(edit, Qt::LeftButton);
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, keys);
    };
    retype(172, "-30");
    retype(106, "-5");
    afterTyping = TextOf(main, 132);

    retype(106, "");
    EXPECT_TRUE(boxes.AllAnswered()) << "an emptied field is no refusal yet";
    boxes.Expect("Height: Please enter an integer.");
    QTest::mouseClick(Find<QLineEdit>(main, 102), Qt::LeftButton);  // leaves Height empty
    EXPECT_TRUE(boxes.AllAnswered());
    afterEmptied = TextOf(main, 106);
    QTest::mouseClick(Find<QPushButton>(main, 2), Qt::LeftButton);
  }});
  dialog.exec();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(afterTyping, "b%C=25I,B=0,H=-5,X=-30,S1=6,Z=0010000,d=");
  EXPECT_EQ(afterEmptied, "-5") << "the last accepted value is shown again";
}

// A named code shown in the main dialog takes every change of the parameters as its edit and
// drops the edit when the parameters are changed back; an open MaxiCode dialog shows the
// code's fields.
TEST_F(VondelWidgets, NamedCodeEditsFollowTheDialogAndDropWhenChangedBack) {
  BindTheLibrary();
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  CTreeList model;
  CConfigTreeElement* config = model.Make<CConfigTreeElement>("ZDEVICE");
  CNamedCodeTreeElement* code = model.Make<CNamedCodeTreeElement>("Code A");
  code->SetCode("H=15,C=39,P=0");  // not in the builder's form
  config->AddChild(code);
  dialog.ShowNamedCode(code, "Code A", "ZDEVICE");
  EXPECT_EQ(TextOf(&dialog, 187), "ZDEVICE - Code A");
  EXPECT_EQ(TextOf(&dialog, 132), "b%C=39,B=0,H=15,S1=6,Z=0100000,d=");
  EXPECT_FALSE(code->IsModified()) << "showing a code is no edit";
  Type(&dialog, 106, "16");
  EXPECT_EQ(code->GetEditedCode(), "H=16,C=39,P=0") << "only the height changed";
  EXPECT_TRUE(config->IsModified());
  Type(&dialog, 106, "15");
  EXPECT_EQ(code->GetEditedCode(), "") << "changed back";
  EXPECT_FALSE(config->IsModified());

  Choose(&dialog, 103, "Maxicode");
  ASSERT_NE(dialog.MaxicodeDialog(), nullptr);
  CNamedCodeTreeElement* maxi = model.Make<CNamedCodeTreeElement>("MAXI");
  maxi->SetCode("C=MC,MCPC=99999,MCCC=276,MCCS=001");
  config->AddChild(maxi);
  dialog.ShowNamedCode(maxi, "MAXI", "ZDEVICE");
  EXPECT_EQ(dialog.MaxicodeDialog()->Field(147)->text(), "99999");
  EXPECT_FALSE(maxi->IsModified());
  QLineEdit* city = dialog.MaxicodeDialog()->Field(164);
  city->setText("Berlin");
  emit city->textEdited(city->text());
  EXPECT_NE(maxi->GetEditedCode().find("MCPC=99999,MCCC=276,"), std::string::npos) << maxi->GetEditedCode();
  EXPECT_NE(maxi->GetEditedCode().find("MCCI=Berlin,"), std::string::npos);
}

// A code imported with a parameter the dialog does not know keeps it, byte for byte and in its
// place, when the user changes one field of the code.
TEST_F(VondelWidgets, EditingANamedCodeKeepsWhatTheDialogDoesNotShow) {
  BindTheLibrary();
  const std::string stored = "C=128,B=0,H=20,T=X\xC9X";
  CTestData dialog;
  ScriptedBoxes boxes;
  std::string edited, parameterView;
  ModalScript script({[&](QWidget* main) {
    auto* tree = Find<CBarcodeTreeCtrl>(main, 169);
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(0);
    auto* code = dynamic_cast<CNamedCodeTreeElement*>(CBarcodeTreeCtrl::GetElement(item));
    ASSERT_NE(code, nullptr);
    code->SetCode(stored);
    item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(tree->currentItem(), item);
    EXPECT_EQ(TextOf(main, 106), "20");
    QLineEdit* height = Find<QLineEdit>(main, 106);
    QTest::mouseClick(height, Qt::LeftButton);
    QTest::keyClick(height, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(height, "30");
    edited = code->GetEffectiveCode();
    parameterView = TextOf(main, 132);
    boxes.Expect(TheTranslator().GetText(210, 60), IDYES);
    Click(main, 2);
  }});
  dialog.exec();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(parameterView.rfind("b%C=128,B=0,H=30,", 0), 0u) << parameterView;
  EXPECT_EQ(edited, "C=128,B=0,H=30,T=X\xC9X");
}

TEST_F(VondelWidgets, MaxicodeSideDialogAndAboutBox) {
  BindTheLibrary();
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  Choose(&dialog, 103, "Maxicode");
  CMaxicodeDlg* maxi = dialog.MaxicodeDialog();
  ASSERT_NE(maxi, nullptr);
  EXPECT_TRUE(maxi->isVisible());
  EXPECT_NE(TextOf(&dialog, 132).find("MCPC=12345,"), std::string::npos);
  QLineEdit* postal = maxi->Field(147);
  EXPECT_EQ(postal->maxLength(), 9);
  postal->setText("1234567890");
  EXPECT_EQ(postal->text(), "123456789") << "a tenth character is refused";
  emit postal->textEdited(postal->text());
  Click(maxi, 166);
  EXPECT_NE(TextOf(&dialog, 132).find("MCPC=123456789,MCCC=840,MCAD=123 Barcode Street,MCCI=MaxiCity,MCST=NM,MCAV=N,"),
            std::string::npos)
      << TextOf(&dialog, 132);
  Choose(&dialog, 103, "Code 39");
  EXPECT_FALSE(maxi->isVisible());
  Choose(&dialog, 103, "Maxicode");
  EXPECT_TRUE(maxi->isVisible());
  EXPECT_EQ(maxi->Field(147)->text(), "123456789") << "the fields keep their values";

  CAboutDlg about;
  about.show();
  EXPECT_EQ(Find<QLabel>(&about, 210)->text(), "Copyright (C) Ostrel. All rights reserved.");
  EXPECT_EQ(Find<QLabel>(&about, 211)->text(), "https://www.ostrel.example");
}

// The About box of the help menu is owned by the main dialog that opened it.
TEST_F(VondelWidgets, AboutBoxIsOwnedByTheMainDialog) {
  BindTheLibrary();
  StartMode = 1;  // the compatibility mode has no menu
  CVondelApp app;
  CTestData dialog;
  ScriptedBoxes boxes;
  QWidget* owner = nullptr;
  ModalScript script({[&](QWidget* main) {
                        QAction* about = main->findChild<QAction*>("57664");
                        ASSERT_NE(about, nullptr);
                        QTimer::singleShot(0, about, &QAction::trigger);
                      },
                      [&](QWidget* box) {
                        ASSERT_NE(qobject_cast<CAboutDlg*>(box), nullptr);
                        owner = box->parentWidget();
                        Click(box, 1);
                        QTimer::singleShot(0, &dialog, [&] { Click(&dialog, 2); });
                      }});
  dialog.exec();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(owner, &dialog);
}

// Which windows the running modal dialog blocks, as Qt tells them.
class BlockedWindows : public QObject {
 public:
  BlockedWindows() { qApp->installEventFilter(this); }
  ~BlockedWindows() override { qApp->removeEventFilter(this); }
  bool IsBlocked(QObject* window) const { return m_blocked.count(window) != 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) m_blocked.insert(watched);
    if (event->type() == QEvent::WindowUnblocked) m_blocked.erase(watched);
    return false;
  }

 private:
  std::set<QObject*> m_blocked;
};

// The user works the MaxiCode dialog with mouse and keys while the main dialog runs modally.
TEST_F(VondelWidgets, MaxicodeDialogTakesInputWhileTheMainDialogRunsModally) {
  BindTheLibrary();
  StartMode = 2;
  CTestData dialog;
  ScriptedBoxes boxes;
  BlockedWindows blocked;
  std::string request;
  bool hiddenByOk = false;
  QRect mainFrame, maxiFrame;
  ModalScript script({[&](QWidget* main) {
    ASSERT_EQ(main, &dialog);
    QComboBox* symbology = Find<QComboBox>(main, 103);
    symbology->setFocus();
    QTest::keyClick(symbology, Qt::Key_M);  // the first name with M
    ASSERT_EQ(symbology->currentText(), "Maxicode");
    CMaxicodeDlg* maxi = dialog.MaxicodeDialog();
    ASSERT_NE(maxi, nullptr);
    ASSERT_TRUE(testsupport::WaitForActive(maxi)) << "the side dialog takes the keys as it opens";
    EXPECT_EQ(maxi->parentWidget(), main);
    EXPECT_FALSE(blocked.IsBlocked(maxi)) << "the modal main dialog leaves its own side dialog open to input";
    mainFrame = main->frameGeometry();
    maxiFrame = maxi->frameGeometry();

    QLineEdit* postal = maxi->Field(147);
    QTest::mouseClick(postal, Qt::LeftButton);
    EXPECT_TRUE(postal->hasFocus()) << "the click reached the field";
    QTest::keyClick(postal, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(postal, "9876543210");
    EXPECT_EQ(postal->text(), "987654321");
    QCheckBox* validation = Find<QCheckBox>(maxi, 166);
    QTest::mouseClick(validation, Qt::LeftButton, {}, QPoint(6, validation->height() / 2));
    request = TextOf(main, 132);
    QTest::mouseClick(Find<QPushButton>(maxi, 1), Qt::LeftButton);
    hiddenByOk = !maxi->isVisible();
    QTest::mouseClick(Find<QPushButton>(main, 2), Qt::LeftButton);
  }});
  dialog.exec();
  EXPECT_TRUE(script.Done());
  EXPECT_NE(request.find("MCPC=987654321,"), std::string::npos) << request;
  EXPECT_NE(request.find(",MCAV=N,"), std::string::npos) << request;
  EXPECT_TRUE(hiddenByOk);
  EXPECT_EQ(maxiFrame.top(), mainFrame.top());
  EXPECT_TRUE(maxiFrame.left() > mainFrame.left() && maxiFrame.right() <= mainFrame.right() + maxiFrame.width() + 1)
      << "beside the main window or over its right part";
  EXPECT_EQ(dialog.Settings().maxicode.postalCode, "987654321") << "the values stay after OK";
}

// Every symbology the library prints, chosen in the main dialog: the request carries that
// symbology's keys and the preview reads back. The reader takes MaxiCode only from the symbol
// alone, so its preview is cut to the symbol first; it does not read MicroPDF417, where the
// library's success is what is checked.
TEST_F(VondelWidgets, EverySymbologyIsRequestedAndPreviewed) {
  BindTheLibrary();
  CTestData dialog;
  dialog.OnInitDialog();
  dialog.show();
  ScriptedBoxes boxes;
  // Opened, the dialog already previews the symbol of its settings.
  EXPECT_EQ(TextOf(&dialog, 132), "b%C=25I,B=0,H=20,S1=6,Z=0010000,d=");
  const QImage opened = dialog.PreviewImage();
  int dark = 0;
  for (int y = 0; y < opened.height(); ++y) {
    for (int x = 0; x < opened.width(); ++x) dark += qGray(opened.pixel(x, y)) < 64 ? 1 : 0;
  }
  EXPECT_GT(dark, 500) << "bars in the preview";
  const std::string GS = "\x1d", RS = "\x1e", EOT = "\x04";
  const struct {
    const char* name;
    const char* data;
    const char* format;  // for the reader; null: not read
    std::string parameters;
    std::string read;
  } cases[] = {
      {"Code 39", "V-39", "Code39", "b%C=39,B=0,H=20,KB=3,S1=25,Z=0010000,d=", "V-39-"},
      {"EAN13", "400638133393", "EAN-13", "b%C=E13,B=0,H=20,KB=3,S1=25,Z=0010000,d=", "4006381333931"},
      {"Data Matrix", "Vondel DM 123", "DataMatrix", "b%C=DM,B=0,H=20,KB=3,S1=25,R=0,DME=AUTO,DMF=AUTO,DMC=0,DMM=,d=",
       "Vondel DM 123"},
      {"QRCode", "Vondel QR 123", "QRCode", "b%C=QR,B=0,H=20,KB=3,S1=25,R=0,d=", "Vondel QR 123"},
      {"PDF 417", "Vondel PDF417", "PDF417", "b%C=PDF417,B=0,H=20,KB=3,S1=25,R=0,SEC=2,FR=0,FC=0,d=", "Vondel PDF417"},
      {"PDF 417 Truncated", "Vondel truncated", "PDF417",
       "b%C=PDF417T,B=0,H=20,KB=3,S1=25,R=0,SEC=2,FR=0,FC=0,d=", "Vondel truncated"},
      {"PDF 417 Micro", "Vondel micro", nullptr, "b%C=PDF417M,B=0,H=20,KB=3,S1=25,R=0,SEC=2,FR=0,FC=0,d=", ""},
      {"Maxicode", "ship to vondel", "MaxiCode",
       "b%C=MC,B=0,H=20,KB=3,S1=25,R=0,MCPC=12345,MCCC=840,MCAD=123 Barcode Street,MCCI=MaxiCity,MCST=NM,MCAV=Y,"
       "MCSI=,MCSN=4711,MCTR=123ABC67890,MCCS=002,MCJD=123,MCPN=1,MCPT=3,MCPW=1,d=",
       "[)>" + RS + "01" + GS + "96" + "123450000" + GS + "840" + GS + "002" + GS + "123ABC67890" + GS + "UPSN" + GS +
           "4711" + GS + "123" + GS + GS + "1/3" + GS + "1" + GS + "Y" + GS + "123 BARCODE STREET" + GS +
           "MAXICITY" + GS + "NM" + RS + EOT},
  };
  Click(&dialog, 137);
  Type(&dialog, 150, "25");  // 4-pixel modules on the 96-dpi screen
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Type(&dialog, 102, "");
    Choose(&dialog, 103, c.name);
    Type(&dialog, 102, c.data);
    EXPECT_EQ(TextOf(&dialog, 132), c.parameters);
    EXPECT_EQ(TextOf(&dialog, 147), "") << "the library printed it";
    if (!c.format) continue;
    EXPECT_EQ(ReadBytes(Find<QWidget>(&dialog, 135), c.name, c.format), c.read);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
