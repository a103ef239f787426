// The installer as a user meets it, on Qt's offscreen platform: start-up choice, splash, wizard
// pages, destination dialog, the conflict question and the completion questions. Every dialog
// that opens must be expected by the test's script, and so must every message box.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sstream>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWizard>
#include <functional>
#include <map>
#include <vector>

#include "setup/install_editions.h"
#include "setup/install_settings.h"
#include "setup/installations.h"
#include "setup/process_start.h"
#include "setup/remove_repair.h"
#include "setup/setup_app.h"
#include "setup/setup_background.h"
#include "setup/setup_dialogs.h"
#include "setup/setup_message_box.h"
#include "setup/setup_mode.h"
#include "setup/setup_pictures.h"
#include "setup/setup_splash.h"
#include "setup_test_support.h"
#include "support/run_command.h"
#include "support/widget_waits.h"

namespace {

using namespace setuptest;

// Drives each dialog as it is shown, one step per showing, in order. A dialog beyond the
// script fails the test and is closed.
class DialogScript : public QObject {
 public:
  explicit DialogScript(std::vector<std::function<void(QDialog*)>> steps) : m_steps(std::move(steps)) {
    qApp->installEventFilter(this);
  }
  ~DialogScript() override { qApp->removeEventFilter(this); }
  bool Done() const { return m_next == m_steps.size(); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (event->type() != QEvent::Show || !dialog || !dialog->isWindow()) return false;
    if (m_next >= m_steps.size()) {
      ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString() << " \""
                    << dialog->windowTitle().toStdString() << "\"";
      QTimer::singleShot(0, dialog, &QDialog::reject);
      return false;
    }
    const size_t step = m_next++;
    QPointer<QDialog> shown(dialog);
    QTimer::singleShot(0, this, [this, step, shown] {
      if (shown) m_steps[step](shown);
    });
    return false;
  }

 private:
  std::vector<std::function<void(QDialog*)>> m_steps;
  size_t m_next = 0;
};

template <typename W = QWidget>
W* Child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

void Click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
  // On its indicator: a radio button takes clicks on the indicator and its text only.
  const QPoint at = qobject_cast<QRadioButton*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Replaces the field's text as a user does: select all, type.
void TypeInto(QLineEdit* field, const std::string& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, QString::fromStdString(text));
}

QAbstractButton* ButtonBoxButton(QDialog* dialog, const char* text) {
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
    if (b->text().remove('&') == text) return b;
  }
  ADD_FAILURE() << "no button " << text;
  return nullptr;
}

void Shot(QWidget* widget, const std::string& name) {
  const std::string folder = QUELLOR_BINARY_DIR "/tests/setup-shots";
  fs::create_directories(folder);
  widget->grab().save(QString::fromStdString(folder + "/" + name + ".png"));
}

// Dialogs shown while the background is still hidden stand in the middle of the screen, not in
// a corner where the background's title is painted later.
void ExpectCentredOnScreen(QWidget* dialog) {
  const QPoint offset = dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << dialog->windowTitle().toStdString();
}

// Walks the three pages with the buttons a user sees; `stopAt` aborts or declines on that page.
std::function<void(QDialog*)> WizardStep(const std::string& shotPrefix, int stopAt = -1, bool* frameShown = nullptr,
                                         QWidget* frame = nullptr) {
  return [=](QDialog* dialog) {
    auto* wizard = qobject_cast<QWizard*>(dialog);
    ASSERT_NE(wizard, nullptr);
    ExpectCentredOnScreen(wizard);
    const struct {
      const char* caption;
      QWizard::WizardButton forward;
      const char* forwardText;
      const char* stopText;
    } pages[] = {{"Barcode Solutions for SAP", QWizard::NextButton, "Continue", "Abort"},
                 {"Barcode Solutions for SAP", QWizard::NextButton, "Next >", "Abort"},
                 {"Software License Agreement", QWizard::FinishButton, "Accept", "Decline"}};
    for (int page = 0; page < 3; ++page) {
      SCOPED_TRACE(page);
      EXPECT_EQ(wizard->currentId(), page);
      EXPECT_EQ(wizard->windowTitle().toStdString(), pages[page].caption);
      QAbstractButton* forward = wizard->button(pages[page].forward);
      QAbstractButton* stop = wizard->button(QWizard::CancelButton);
      EXPECT_EQ(forward->text().toStdString(), pages[page].forwardText);
      EXPECT_EQ(stop->text().toStdString(), pages[page].stopText);
      EXPECT_FALSE(wizard->button(QWizard::BackButton)->isVisible());
      if (!shotPrefix.empty()) Shot(wizard, shotPrefix + "-page" + std::to_string(page + 1));
      if (page == 1 && frameShown) *frameShown = frame->isVisible();
      Click(page == stopAt ? stop : forward);
      if (page == stopAt) return;
    }
  };
}

// The destination dialog: check the offered folders, type others, and press Return.
std::function<void(QDialog*)> DestinationStep(const std::string& offeredProgram, const std::string& offeredSystem,
                                              const std::string& program, const std::string& system,
                                              const std::string& shot = "") {
  return [=](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Install Quellor");
    auto* programField = Child<QLineEdit>(dialog, "programDir");
    auto* systemField = Child<QLineEdit>(dialog, "systemDir");
    EXPECT_EQ(programField->text().toStdString(), offeredProgram);
    EXPECT_EQ(systemField->text().toStdString(), offeredSystem);
    if (!shot.empty()) Shot(dialog, shot);
    if (program != offeredProgram) TypeInto(programField, program);
    if (systemField->text().toStdString() != system) TypeInto(systemField, system);
    QTest::keyClick(systemField, Qt::Key_Return);
  };
}

std::function<void(QDialog*)> CancelStep() {
  return [](QDialog* dialog) { Click(ButtonBoxButton(dialog, "Cancel")); };
}

class SetupWidgets : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ASSERT_TRUE(getcwd(m_cwd, sizeof m_cwd));
    fs::create_directories(media);
    fs::create_directories(root + "/sys");
    fs::create_directories(root + "/dest");
    setenv("ProgramFiles", (root + "/dest").c_str(), 1);
    ASSERT_EQ(chdir(media.c_str()), 0);
    setup::SetupMode = 0;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(m_cwd), 0);
    SetupTest::TearDown();
  }

  // Runs setup with the command line as a user starts it; the splash is kept short.
  int RunSetup(const std::string& commandLine = "") {
    CVondelApp app(commandLine);
    app.splashMilliseconds = 10;
    EXPECT_FALSE(app.InitInstance());
    for (int pid : app.startedPrograms) setup::WaitForProgram(pid);
    if (app.MainWindow() && app.MainWindow()->isVisible()) {
      EXPECT_EQ(app.MainWindow()->geometry(), app.MainWindow()->screen()->availableGeometry());
      Shot(app.MainWindow(), "background-" + std::to_string(setup::SetupMode));
    }
    m_mainWindowShown = app.MainWindow() && app.MainWindow()->isVisible();
    return app.ExitCode();
  }

  char m_cwd[4096] = {};
  bool m_mainWindowShown = false;
};

TEST_F(SetupWidgets, FirstRunInstallsBothEditionsOneAfterTheOther) {
  MakeLibraryMedia();
  fs::copy_file(PRINT_SERVER_STAND_IN, media + "/Trevant_SERVE_");
  setenv("TREVANT_CALL_RECORD", (root + "/calls.txt").c_str(), 1);
  const std::string server = root + "/dest/TrevantServer";
  // The user picks another program folder; the system-files folder follows it.
  const std::string offered = program;
  program = root + "/dest/Mine";
  system = program + "/DLL";
  ScriptedBoxes boxes;
  boxes.Expect("Create directory " + program + "?");
  boxes.Expect("Quellor for SAPLPD and SAPSprint version 4.1.3.0.\nInstallation complete.\n");
  boxes.Expect("Do you want to run the test program?", IDNO);
  boxes.Expect("Create directory " + server + "?");
  boxes.Expect("Create directory " + server + "/DLL?");
  boxes.Expect("Trevant Server version unknown.\nInstallation complete.\n");
  boxes.Expect("Do you want to install the Trevant Server as service?", IDYES);
  DialogScript script({WizardStep("library"),
                       DestinationStep(offered, offered + "/DLL", program, system, "destination"),
                       WizardStep("server"), DestinationStep(server, server + "/DLL", server, server + "/DLL")});
  EXPECT_EQ(RunSetup(), 0);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_TRUE(m_mainWindowShown);
  EXPECT_EQ(boxes.Seen().at(1).caption, "Quellor for SAPLPD and SAPSprint");
  EXPECT_EQ(boxes.Seen().at(6).caption, "Trevant Server");
  EXPECT_EQ(Slurp(system + "/libbarcode.so"), Slurp(media + "/libbarcode.s_"));
  EXPECT_TRUE(setup::UninstallEntryExists());
  EXPECT_EQ(Slurp(root + "/calls.txt"), "-i\n");
  EXPECT_EQ(Slurp(server + "/repair/uninstall.lst").rfind("-c " + server + "/Trevant_SERVER\n", 0), 0u);
}

TEST_F(SetupWidgets, LeavingTheWizardEarlyInstallsNothing) {
  MakeLibraryMedia();
  const struct {
    int page;
    bool frameShown;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ScriptedBoxes boxes;
    DialogScript script({WizardStep("", c.page)});
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(m_mainWindowShown, c.frameShown);
    EXPECT_FALSE(fs::exists(program));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, setup::kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS)
        << "the defaults are written only once the wizard is through";
  }
}

TEST_F(SetupWidgets, AFailedRequiredCopyBringsTheDestinationDialogBackWithTheFoldersEntered) {
  MakeLibraryMedia();
  fs::remove(media + "/Barcode.dat");
  ScriptedBoxes boxes;
  boxes.Expect("Create directory " + program + "?");
  boxes.Expect(media + "/Barcode.da_");  // File not found
  DialogScript script({WizardStep(""), DestinationStep(program, system, program, system),
                       [&](QDialog* dialog) {
                         EXPECT_EQ(Child<QLineEdit>(dialog, "programDir")->text().toStdString(), program);
                         EXPECT_EQ(Child<QLineEdit>(dialog, "systemDir")->text().toStdString(), system);
                         Click(ButtonBoxButton(dialog, "Cancel"));
                       }});
  RunSetup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FALSE(setup::UninstallEntryExists());
  EXPECT_FALSE(fs::exists(program + "/repair/uninstall.lst"));
}

// Every entry below folder, hidden ones and links too, relative to it.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) entries.push_back(fs::relative(e.path(), folder).string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Links standing where the lists and the menu entry were once written first lead to files of the
// user's, which stay as they were. The link at the menu entry's name is asked about like any entry
// that no installation of ours wrote; Yes replaces the link, not what it leads to.
TEST_F(SetupWidgets, ListsAndTheMenuEntryAreNeverWrittenThroughALink) {
  MakeLibraryMedia();
  const std::string menu = root + "/common-share/applications";
  const std::vector<std::string> links = {program + "/repair/repair.lst.new", program + "/repair/uninstall.lst.new",
                                          menu + "/vondel.desktop.new", menu + "/vondel.desktop"};
  for (size_t i = 0; i < links.size(); ++i) {
    const std::string mine = root + "/mine/" + std::to_string(i);
    Spit(mine, "the user's own file");
    fs::create_directories(fs::path(links[i]).parent_path());
    fs::create_symlink(mine, links[i]);
  }
  ScriptedBoxes boxes;
  boxes.Expect(menu + "/vondel.desktop\nwas not put there by this setup. Write over it?", IDYES);
  boxes.Expect("Installation complete.");
  boxes.Expect("Do you want to run the test program?", IDNO);
  DialogScript script({WizardStep(""), DestinationStep(program, system, program, system)});
  RunSetup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  for (size_t i = 0; i < links.size(); ++i) EXPECT_EQ(Slurp(root + "/mine/" + std::to_string(i)), "the user's own file") << links[i];
  EXPECT_FALSE(fs::is_symlink(menu + "/vondel.desktop"));
  EXPECT_NE(Slurp(menu + "/vondel.desktop").find("\nExec=\"" + program + "/vondel\"\n"), std::string::npos);
  EXPECT_EQ(Lines(Slurp(program + "/repair/repair.lst")).at(1), "U=" + program);
  EXPECT_EQ(Lines(Slurp(program + "/repair/uninstall.lst")).back(), "-r " + program);
}

// Lists in the chosen folder that record no installation there are the user's files, and so are
// the files they name: setup asks before it writes over either. No to a list installs nothing.
TEST_F(SetupWidgets, ListsThatRecordNoInstallationInTheFolderAreTheUsersFiles) {
  MakeLibraryMedia();
  const std::string readMe = program + "/ReadMe.txt", repairList = program + "/repair/repair.lst",
                    removalList = program + "/repair/uninstall.lst";
  Spit(readMe, "my own notes");
  Spit(repairList, "D=" + root + "/moved/DLL\nU=" + root + "/moved\nU ReadMe.txt\n");
  Spit(removalList, readMe + "\n");
  const std::string notOurs = "\nwas not put there by this setup. Write over it?";
  ScriptedBoxes boxes;
  boxes.Expect(repairList + notOurs, IDNO);
  boxes.Expect(repairList + "\nwas kept, but the installation needs this file. Nothing was installed.");
  boxes.Expect(repairList + notOurs, IDYES);
  boxes.Expect(removalList + notOurs, IDYES);
  boxes.Expect(readMe + notOurs, IDNO);
  boxes.Expect("Installation complete.");
  boxes.Expect("Do you want to run the test program?", IDNO);
  DialogScript script({WizardStep(""), DestinationStep(program, system, program, system),
                       [&](QDialog* dialog) {
                         EXPECT_EQ(Entries(program), (std::vector<std::string>{"ReadMe.txt", "repair", "repair/repair.lst",
                                                                               "repair/uninstall.lst"}))
                             << "nothing was installed";
                         QTest::keyClick(Child<QLineEdit>(dialog, "programDir"), Qt::Key_Return);
                       }});
  RunSetup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(readMe), "my own notes");
  const std::vector<std::string> removal = Lines(Slurp(removalList));
  EXPECT_EQ(std::count(removal.begin(), removal.end(), readMe), 0) << "the removal keeps it";
  EXPECT_EQ(Lines(Slurp(repairList)).at(1), "U=" + program);
}

// Yes to writing over the user's own Vondel, then No to a required file: nothing was installed,
// so the user's Vondel is back, and nothing of the pass stays, hidden or not.
TEST_F(SetupWidgets, APassTakenBackPutsBackWhatItWroteOver) {
  MakeLibraryMedia();
  Spit(program + "/vondel", "my own vondel");
  Spit(system + "/Barcode.dat", "my own texts");
  const std::vector<std::string> before = Entries(root + "/dest");
  ScriptedBoxes boxes;
  boxes.Expect(program + "/vondel\nwas not put there by this setup. Write over it?", IDYES);
  boxes.Expect(system + "/Barcode.dat\nwas not put there by this setup. Write over it?", IDNO);
  boxes.Expect(system + "/Barcode.dat\nwas kept, but the installation needs this file. Nothing was installed.");
  DialogScript script({WizardStep(""), DestinationStep(program, system, program, system), CancelStep()});
  RunSetup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(program + "/vondel"), "my own vondel");
  EXPECT_EQ(Entries(root + "/dest"), before);
  EXPECT_FALSE(fs::exists(root + "/common-share"));
}

// Lists that cannot be written (the disk fills up once the user let setup write over a file)
// take the pass back before anything is called complete, and the user chooses again.
TEST_F(SetupWidgets, APassWhoseListsCannotBeWrittenIsNeverCalledComplete) {
  MakeLibraryMedia();
  Spit(program + "/ReadMe.txt", "my own notes");
  const std::vector<std::string> before = Entries(root + "/dest");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  ScriptedBoxes boxes;
  static MessageBoxHandler scripted = nullptr;
  scripted = SetMessageBoxHandler([](HWND owner, const char* text, const char* caption, UINT type) {
    const int answer = scripted(owner, text, caption, type);
    struct rlimit full;
    getrlimit(RLIMIT_FSIZE, &full);
    full.rlim_cur = 600;  // every copy still fits, the repair list does not
    if (std::string(text).find("ReadMe.txt\nwas not put there") != std::string::npos) setrlimit(RLIMIT_FSIZE, &full);
    return answer;
  });
  boxes.Expect(program + "/ReadMe.txt\nwas not put there by this setup. Write over it?", IDYES);
  boxes.Expect(program + "/repair/uninstall.lst\nThe files of this installation were removed again.");
  DialogScript script({WizardStep(""), DestinationStep(program, system, program, system), CancelStep()});
  RunSetup();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  SetMessageBoxHandler(scripted);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(program + "/ReadMe.txt"), "my own notes");
  EXPECT_EQ(Entries(root + "/dest"), before);
  EXPECT_FALSE(setup::UninstallEntryExists());
}

// The two editions installed into one folder would replace each other's lists, and one removal
// could not remove both: the second edition is sent to a folder of its own.
TEST_F(SetupWidgets, TheSecondEditionIsRefusedTheFolderOfTheFirst) {
  MakeLibraryMedia();
  fs::copy_file(PRINT_SERVER_STAND_IN, media + "/Trevant_SERVE_");
  const std::string server = root + "/dest/TrevantServer";
  ScriptedBoxes boxes;
  boxes.Expect("Create directory " + program + "?");
  boxes.Expect("Installation complete.");
  boxes.Expect("Do you want to run the test program?", IDNO);
  boxes.Expect(program + "\nholds the installation of the Quellor for SAPLPD and SAPSprint. Each edition needs a folder "
               "of its own.\nPlease choose another folder for the Trevant Server.");
  std::string lists;
  DialogScript script({WizardStep(""), DestinationStep(program, system, program, system), WizardStep(""),
                       [&](QDialog* dialog) {
                         lists = Slurp(program + "/repair/repair.lst") + Slurp(program + "/repair/uninstall.lst");
                         DestinationStep(server, server + "/DLL", program, system)(dialog);
                       },
                       CancelStep()});
  RunSetup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(program + "/repair/repair.lst") + Slurp(program + "/repair/uninstall.lst"), lists);
  EXPECT_FALSE(fs::exists(program + "/Trevant_SERVER"));
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + program + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(fs::exists(root + "/common-share/applications/vondel.desktop"));
}

TEST_F(SetupWidgets, ConflictingFilesInTheWindowsDirectoryAreAskedAboutUntilGoneOrAccepted) {
  MakeLibraryMedia();
  Spit(root + "/win/libbarcode.so", "old library");
  fs::create_directories(root + "/win/Barcode.dat/locked");  // cannot be deleted as a file
  const std::string question = "Conflicting versions of barcode.dll and/or barcode.dat found.\nDirectory: \"" + root + "/win\"";
  ScriptedBoxes boxes;
  boxes.Expect(question, IDOK);
  boxes.Expect(root + "/win/Barcode.dat");  // Cannot delete file
  boxes.Expect(question, IDCANCEL);
  boxes.Expect("The installed version of Barcode Software might not work properly");
  DialogScript script({WizardStep(""), CancelStep()});
  RunSetup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(boxes.Seen().at(0).type, UINT(MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONERROR));
  EXPECT_FALSE(fs::exists(root + "/win/libbarcode.so"));
}

TEST_F(SetupWidgets, WithoutMediaOrChoiceSetupSaysSoOrEndsWithExitCodeOne) {
  {
    ScriptedBoxes boxes;
    boxes.Expect("Setup has not found its data. Please check your files !");
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_TRUE(boxes.AllAnswered());
  }
  // Installed, started where nothing is offered: OK without a choice asks again, Cancel ends.
  setup::WriteUninstallEntry(program);
  ScriptedBoxes boxes;
  auto nothingOffered = [this](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Barcode Software");
    for (const char* name : {"choiceRemove", "choiceRepair", "choiceInstall"}) {
      EXPECT_FALSE(Child<QRadioButton>(dialog, name)->isEnabled()) << name;
    }
    // The dialog says why, and what to run instead.
    auto* why = Child<QLabel>(dialog, "nothingToChoose");
    EXPECT_TRUE(why->isVisible());
    EXPECT_NE(why->text().toStdString().find("Nothing can be chosen here"), std::string::npos);
    EXPECT_NE(why->text().toStdString().find("run \"" + program + "/setup\" -U " + program + "/repair/uninstall.lst"),
              std::string::npos)
        << why->text().toStdString();
  };
  DialogScript script({[&](QDialog* dialog) {
                         nothingOffered(dialog);
                         Click(ButtonBoxButton(dialog, "OK"));
                       },
                       [&](QDialog* dialog) {
                         nothingOffered(dialog);
                         Click(ButtonBoxButton(dialog, "Cancel"));
                       }});
  EXPECT_EQ(RunSetup(), 1);
  EXPECT_TRUE(script.Done());
}

// An installation made by the engine, then setup started from the program folder or from its
// uninstall entry.
class InstalledSetupWidgets : public SetupWidgets {
 protected:
  void SetUp() override {
    SetupWidgets::SetUp();
    MakeLibraryMedia();
    ScriptedBoxes boxes;
    boxes.Expect("Create directory");
    setup::InstallDirectories dirs{media, program, system, {}};
    setup::InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
    setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false);
  }
};

TEST_F(InstalledSetupWidgets, StartedInTheProgramFolderItOffersRemovalFirstAndRemoves) {
  ASSERT_EQ(chdir(program.c_str()), 0);
  ScriptedBoxes boxes;
  boxes.Expect("Removal complete.");
  DialogScript script({[&](QDialog* dialog) {
    Shot(dialog, "choice");
    ExpectCentredOnScreen(dialog);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "choiceRemove")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(dialog, "choiceRepair")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "choiceInstall")->isEnabled());
    Click(ButtonBoxButton(dialog, "OK"));
  }});
  EXPECT_EQ(RunSetup(), 0);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(setup::SetupMode, setup::kSetupModeRemoveOrRepair);
  EXPECT_FALSE(fs::exists(program + "/vondel"));
  EXPECT_FALSE(setup::UninstallEntryExists());
}

TEST_F(InstalledSetupWidgets, StartedFromTheUninstallEntryBesideMediaItCanRepair) {
  fs::remove(program + "/vondel");
  ScriptedBoxes boxes;
  boxes.Expect("Repair complete.");
  DialogScript script({[&](QDialog* dialog) {
    EXPECT_TRUE(Child<QRadioButton>(dialog, "choiceInstall")->isChecked()) << "media lie in the current folder";
    Click(Child<QRadioButton>(dialog, "choiceRepair"));
    Click(ButtonBoxButton(dialog, "OK"));
  }});
  EXPECT_EQ(RunSetup("-U " + program + "/repair/uninstall.lst"), 0);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(Slurp(program + "/vondel"), Slurp(media + "/vondel"));
  EXPECT_TRUE(setup::UninstallEntryExists());
}

// Without "ProgramFiles" the offered folder lies on drive C, whose folder is made only when
// something is installed there: cancelling the destination dialog leaves none. Once made, it
TEST_F(SetupWidgets, TheDriveFolderIsMadeOnlyWhenSomethingIsInstalledThere) {
  MakeLibraryMedia();
  unsetenv("ProgramFiles");
  const std::string drive = root + "/C", offered = drive + "/Barcode";
  {
    ScriptedBoxes boxes;
    DialogScript script({WizardStep(""), [&](QDialog* dialog) {
                           EXPECT_EQ(Child<QLineEdit>(dialog, "programDir")->text().toStdString(), offered);
                           Click(ButtonBoxButton(dialog, "Cancel"));
                         }});
    RunSetup();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(fs::exists(drive));
  }
  ScriptedBoxes boxes;
  boxes.Expect("Create directory " + offered + "?");
  boxes.Expect("Installation complete.");
  boxes.Expect("Do you want to run the test program?", IDNO);
  DialogScript script({WizardStep(""), DestinationStep(offered, offered + "/DLL", offered, offered + "/DLL")});
  RunSetup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_EQ(Slurp(offered + "/DLL/libbarcode.so"), Slurp(media + "/libbarcode.s_"));
  // and goes with the removal, as does the menu folder setup made.
  boxes.Expect("Removal complete.");
  setup::UninstallFromList("-U " + offered + "/repair/uninstall.lst");
  EXPECT_TRUE(boxes.AllAnswered());
  EXPECT_FALSE(fs::exists(drive));
  EXPECT_FALSE(fs::exists(root + "/common-share"));
}

TEST_F(SetupWidgets, BrowseButtonsPutTheChosenFolderIntoTheirField) {
  fs::create_directories(root + "/chosen");
  CInstall dialog(nullptr);
  dialog.directories = {media, program, system, {}};
  DialogScript script({[&](QDialog* install) { Click(Child<QAbstractButton>(install, "browseSystemDir")); },
                       [&](QDialog* picker) {
                         EXPECT_EQ(picker->windowTitle().toStdString(), "Select Directory");
                         EXPECT_EQ(Child<QLabel>(picker, "prompt")->text().toStdString(),
                                   "Please select the target directory for the Quellor will be installed");
                         Shot(picker, "select-directory");
                         auto* name = Child<QLineEdit>(picker, "fileNameEdit");
                         name->setText(QString::fromStdString(root + "/chosen"));  // pasted
                         QTest::keyClick(name, Qt::Key_Return);
                         QTimer::singleShot(0, &dialog, [&] {
                           EXPECT_EQ(Child<QLineEdit>(&dialog, "systemDir")->text().toStdString(), root + "/chosen");
                           Click(ButtonBoxButton(&dialog, "OK"));
                         });
                       }});
  ASSERT_TRUE(dialog.Run());
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(dialog.directories.system, root + "/chosen");
  EXPECT_EQ(dialog.directories.program, program);
}

TEST_F(SetupWidgets, SplashAndBackgroundShowTheirPictureAndTitle) {
  CMainFrame frame;
  SPLASH splash;
  splash.Create(&frame, setup::SplashPicture(setup::kLibraryEdition));
  EXPECT_EQ(splash.Window()->size(), QSize(300, 300));
  splash.Show();
  EXPECT_TRUE(splash.Window()->isVisible());
  Shot(splash.Window(), "splash");
  splash.Hide();
  EXPECT_FALSE(splash.Window()->isVisible());

  setup::SetupMode = setup::kSetupModeRemoveOrRepair;
  frame.resize(800, 300);
  const QImage shot = frame.grab().toImage();
  // Blue fill, with white letters of the title below and right of (50, 100).
  EXPECT_EQ(shot.pixelColor(10, 10), QColor(0, 0, 255));
  int white = 0;
  for (int y = 100; y < 170; ++y) {
    for (int x = 50; x < 600; ++x) white += shot.pixelColor(x, y) == QColor(Qt::white);
  }
  EXPECT_GT(white, 500);
  Shot(&frame, "background-uninstall");
}

// The installer's own message box: its type's buttons and answers, and owned by the window in
// front, also between two dialogs when no window is active.
TEST_F(SetupWidgets, MessageBoxesAnswerWithTheirButtonsAndBelongToTheWindowInFront) {
  CMainFrame frame;
  frame.show();
  ASSERT_TRUE(testsupport::WaitForActive(&frame));
  QDialog closed(&frame);
  closed.show();
  ASSERT_TRUE(testsupport::WaitForActive(&closed));
  closed.hide();
  ASSERT_EQ(QApplication::activeWindow(), nullptr) << "the active dialog went, and no window took over";
  const struct {
    UINT type;
    const char* press;
    int answer;
  } cases[] = {{MB_OK | MB_ICONERROR, "OK", IDOK},
               {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONERROR, "Cancel", IDCANCEL},
               {MB_YESNO | MB_ICONQUESTION, "Yes", IDYES},
               {MB_YESNO | MB_ICONQUESTION, "No", IDNO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    QPointer<QWidget> owner;
    QTimer::singleShot(0, &frame, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      owner = box->parentWidget();
      Click(ButtonBoxButton(box, c.press));
    });
    EXPECT_EQ(SetupMessageBoxHandler(nullptr, "Create directory /opt/q?", "Barcode", c.type), c.answer);
    EXPECT_EQ(owner.data(), &frame);
  }
}

#ifdef SETUP_MEDIA_DIR
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The media the build assembles, installed by setup's steps into the test's root.
class SetupMedia : public SetupTest {
 protected:
  // A print host started in another folder prints a symbol that decodes, with the library given
  // and the platform library of the program folder.
  void ExpectPrintsFromAnyFolder(const std::string& library, const std::string& programDir, const std::string& data) {
    const std::string elsewhere = root + "/elsewhere", png = elsewhere + "/page.png";
    fs::create_directories(elsewhere);
    std::string out;
    const int status = testsupport::RunCommand(
        "cd " + Quote(elsewhere) + " && env -u QUELLOR_SYSDIR LD_LIBRARY_PATH=" + Quote(programDir) + " " +
            Quote(QUELLOR_BINARY_DIR "/bin/bcprint") + " --library " + Quote(library) + " --page 100x40 --at 60,400 -o " +
            Quote(png) + " 'C=128,H=10,d=" + data + "'",
        &out);
    ASSERT_EQ(status, 0) << out;
    std::string read;
    testsupport::RunCommand("ZXingReader -noscale " + Quote(png), &read);
    EXPECT_NE(read.find("Text:       \"" + data + "\""), std::string::npos) << read;
    fs::remove_all(elsewhere);
  }

  // Runs the installed setup with the command line as the uninstall entry runs it, choosing
  // `choice`; every message box is answered with its default button. The boxes' texts, one a line.
  std::string RunInstalledSetup(const std::string& programDir, const std::string& commandLine, const char* choice) {
    const std::string elsewhere = root + "/elsewhere", record = root + "/boxes.txt";
    fs::create_directories(elsewhere);
    fs::remove(record);
    std::string out;
    const int status = testsupport::RunCommand(
        "cd " + Quote(elsewhere) + " && QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=" + Quote(SETUP_PLUGIN_DIR) +
            " QT_QPA_GENERIC_PLUGINS=dialogdriver QUELLOR_DRIVE_CHOICE=" + choice + " QUELLOR_DRIVE_RECORD=" +
            Quote(record) + " " + Quote(programDir + "/setup") + " " + commandLine,
        &out);
    EXPECT_EQ(status, 0) << out;
    const std::string boxes = Slurp(record);
    fs::remove(record);
    fs::remove(elsewhere);
    return boxes;
  }

  void InstallFromMedia() {
    setup::InstallDirectories dirs{SETUP_MEDIA_DIR, program, system, {}};
    fs::create_directories(root + "/dest");
    ScriptedBoxes boxes;
    boxes.Expect("Create directory " + program + "?");
    setup::InstallLists lists;
    ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
    ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false));
  }
};

// The installed Vondel and library take the platform library of the program folder, never the
// one of the build tree they were made in; setup needs none at all.
TEST_F(SetupMedia, InstalledProgramsTakeThePlatformLibraryBesideThemAndSetupNeedsNone) {
  InstallFromMedia();
  for (const std::string& file : {program + "/setup", program + "/vondel", system + "/libbarcode.so"}) {
    SCOPED_TRACE(file);
    std::string listing;
    ASSERT_EQ(testsupport::RunCommand("env -u LD_LIBRARY_PATH ldd " + Quote(file), &listing), 0) << listing;
    const std::string arrow = "libplatform.so => ";
    const size_t at = listing.find(arrow);
    if (file == program + "/setup") {
      EXPECT_EQ(at, std::string::npos) << listing;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << listing;
    const std::string found = listing.substr(at + arrow.size(), listing.find(" (", at) - at - arrow.size());
    EXPECT_EQ(fs::weakly_canonical(found).string(), program + "/libplatform.so") << listing;
  }
}

// Installed by setup, the library finds its data file wherever the program that loads it was
// started: here a print host started in another folder, with the installation's platform library.
TEST_F(SetupMedia, AnInstallationPrintsFromAnyFolder) {
  std::string out;
  if (testsupport::RunCommand("command -v ZXingReader", &out) != 0) GTEST_SKIP() << "no ZXingReader";
  InstallFromMedia();
  ExpectPrintsFromAnyFolder(system + "/libbarcode.so", program, "ANYWHERE");
}

// Two installations side by side, the second in a folder of the first with its own system-files
// folder or sharing the first's: the removal of the second leaves the first working (programs
// find a library through "DLL-location" and print from any folder) and removable through the
// uninstall entry; a file the user rewrote in the first stays; and once both are removed every
// file below the root is as it was before, byte for byte, the rewritten file aside.
class TwoInstallations : public SetupMedia {
 protected:
  void InstallTwoAndRemoveThem(bool shareSystemFiles) {
    std::string out;
    const bool decoder = testsupport::RunCommand("command -v ZXingReader", &out) == 0;
    Spit(root + "/dest/notes.txt", FileBytes("the user's notes"));
    Spit(root + "/home-share/applications/mine.desktop", FileBytes("the user's menu entry"));
    const std::map<std::string, std::string> before = Everything();
    InstallFromMedia();
    const std::string second = program + "/sub", secondSystem = shareSystemFiles ? system : second + "/DLL";
    {
      setup::InstallDirectories dirs{SETUP_MEDIA_DIR, second, secondSystem, {}};
      ScriptedBoxes boxes;
      boxes.Expect("Create directory " + second + "?");
      if (shareSystemFiles) {
        // Not taken over silently: the first installation is named.
        for (const char* name : {"/libbarcode.so", "/Barcode.dat"}) {
          boxes.Expect(system + name + "\nbelongs to the installation of Quellor in " + program +
                           " too. Share it with that installation?",
                       IDYES);
        }
      }
      setup::InstallLists lists;
      ASSERT_TRUE(setup::RunEditionSteps(setup::kLibraryEdition, dirs, &lists));
      ASSERT_TRUE(setup::FinishInstallation(setup::kLibraryEdition, dirs, lists, false));
      EXPECT_TRUE(boxes.AllAnswered());
    }
    EXPECT_EQ(LibraryLocation(), secondSystem);
    if (decoder) ExpectPrintsFromAnyFolder(LibraryLocation() + "/libbarcode.so", program, "FIRST");
    Spit(program + "/ReadMe.txt", "my notes\n");

    RemoveThroughTheUninstallEntry(second, "Removal complete.\n");
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(LibraryLocation(), system);
    EXPECT_EQ(setup::UninstallEntryListPath(), program + "/repair/uninstall.lst");
    EXPECT_EQ(Slurp(root + "/common-share/applications/vondel.desktop").find(second), std::string::npos)
        << "the menu entry starts the first installation's Vondel";
    if (decoder) ExpectPrintsFromAnyFolder(LibraryLocation() + "/libbarcode.so", program, "STILL FIRST");

    RemoveThroughTheUninstallEntry(program, "Removal complete.\nThese files were changed since they were installed and "
                                            "were kept:\n" + program + "/ReadMe.txt\n");
    EXPECT_FALSE(setup::UninstallEntryExists());
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, setup::kInstallationsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    std::map<std::string, std::string> expected = before;
    expected["dest/Barcode/ReadMe.txt"] = "my notes\n";
    const std::map<std::string, std::string> after = Everything();
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
    for (const auto& [name, bytes] : after) EXPECT_TRUE(expected.count(name)) << "left behind: " << name;
  }

  // Every regular file below the root but the Windows folder (the settings that stay).
  std::map<std::string, std::string> Everything() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string name = fs::relative(e.path(), root).string();
      if (e.is_regular_file() && !e.is_symlink() && name.rfind("win/", 0) != 0) files[name] = Slurp(e.path());
    }
    return files;
  }

  static std::string LibraryLocation() {
    char location[1000] = {};
    GetPrivateProfileStringA("Barcode", "DLL-location", "", location, sizeof location, setup::kIniFile);
    return location;
  }

  // Runs the uninstall entry's command, which must be the installation's in programDir, as a
  // user does, choosing "Remove"; every message box it shows is answered with OK.
  void RemoveThroughTheUninstallEntry(const std::string& programDir, const std::string& boxes) {
    const std::string command = setup::UninstallEntryCommand();
    ASSERT_EQ(command, "\"" + programDir + "/setup\" -U " + programDir + "/repair/uninstall.lst");
    const std::string elsewhere = root + "/elsewhere", record = root + "/boxes.txt";
    fs::create_directories(elsewhere);
    fs::remove(record);
    std::string out;
    const int status = testsupport::RunCommand(
        "cd " + Quote(elsewhere) + " && QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=" + Quote(SETUP_PLUGIN_DIR) +
            " QT_QPA_GENERIC_PLUGINS=dialogdriver QUELLOR_DRIVE_CHOICE=choiceRemove QUELLOR_DRIVE_RECORD=" +
            Quote(record) + " " + command,
        &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(Slurp(record), boxes);
    fs::remove(record);
    fs::remove(elsewhere);
  }
};

TEST_F(TwoInstallations, WithTheirOwnSystemFilesFoldersLeaveEachOtherWorking) { InstallTwoAndRemoveThem(false); }

TEST_F(TwoInstallations, SharingTheSystemFilesFolderLeaveEachOtherWorking) { InstallTwoAndRemoveThem(true); }

// The entry's program given the repair list instead of the removal list removes nothing, says so
// and leaves the installation registered, so that it is still removed and handed over properly.
TEST_F(SetupMedia, TheRepairListGivenToRemoveRemovesNothingAndSaysWhichListDoes) {
  InstallFromMedia();
  const std::string removalList = program + "/repair/uninstall.lst", repairList = program + "/repair/repair.lst";
  EXPECT_EQ(RunInstalledSetup(program, "-U " + repairList, "choiceRemove"),
            "Nothing was removed.\n" + repairList + "\nis not the removal list of the installation in " + program +
                ".\nTo remove that installation, run setup -U " + removalList + "\n");
  EXPECT_TRUE(fs::exists(program + "/vondel"));
  EXPECT_EQ(setup::UninstallEntryListPath(), removalList);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, setup::kInstallationsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, program.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS) << "still registered";
  RegCloseKey(key);
  EXPECT_EQ(RunInstalledSetup(program, "-U " + removalList, "choiceRemove"), "Removal complete.\n");
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(setup::UninstallEntryExists());
}

// A removal through the uninstall entry that cannot finish leaves the entry's program in place,
// so that the entry's command runs the removal again once the files can be deleted.
TEST_F(SetupMedia, AnIncompleteRemovalCanRunAgainFromTheUninstallEntry) {
  InstallFromMedia();
  const std::string command = setup::UninstallEntryCommand(), list = program + "/repair/uninstall.lst";
  ASSERT_EQ(command, "\"" + program + "/setup\" -U " + list);
  Undeletable undeletable;
  if (!undeletable.Add(system + "/libbarcode.so")) GTEST_SKIP() << "no file can be made undeletable here";
  const std::string boxes = RunInstalledSetup(program, "-U " + list, "choiceRemove");
  EXPECT_EQ(boxes.rfind("Removal incomplete. These files could not be deleted:\n" + system + "/libbarcode.so: ", 0), 0u)
      << boxes;
  undeletable.Release();
  EXPECT_EQ(setup::UninstallEntryCommand(), command);
  EXPECT_EQ(RunInstalledSetup(program, "-U " + list, "choiceRemove"), "Removal complete.\n");
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(setup::UninstallEntryExists());
}

// The uninstall entry's command is how a user repairs: the installed setup starts and repairs
// also when the platform library of the installation is damaged.
TEST_F(SetupMedia, TheUninstallEntryRepairsADamagedPlatformLibrary) {
  InstallFromMedia();
  Spit(program + "/libplatform.so", "damaged");
  const std::string command = setup::UninstallEntryCommand();
  ASSERT_EQ(command, "\"" + program + "/setup\" -U " + program + "/repair/uninstall.lst");
  const std::string elsewhere = root + "/elsewhere", record = root + "/boxes.txt";
  fs::create_directories(elsewhere);
  std::string out;
  const int status = testsupport::RunCommand(
      "cd " + Quote(elsewhere) + " && QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=" + Quote(SETUP_PLUGIN_DIR) +
          " QT_QPA_GENERIC_PLUGINS=dialogdriver QUELLOR_DRIVE_CHOICE=choiceRepair QUELLOR_DRIVE_RECORD=" +
          Quote(record) + " " + command,
      &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Slurp(program + "/libplatform.so") == Slurp(SETUP_MEDIA_DIR "/libplatform.so")) << "restored byte for byte";
  EXPECT_EQ(Slurp(record), "Repair complete.\n") << "one message box";
  EXPECT_TRUE(setup::UninstallEntryExists());
}
#endif

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
