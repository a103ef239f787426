/*
 * Runs one installer session from start to end. InitInstance builds the hidden main window and the
 * destination dialog, then either installs directly or asks for removal, repair or installation.
 * OnInstall calls RunInstallation for each edition whose marker file is found, setting
 * setup::SetupMode first because the background takes its title from there. RunInstallation goes
 * from splash to wizard, folder choice, copying and closing questions; a cancel in the wizard or
 * the folder dialog ends that edition only. The chosen folders live in the directories member of
 * the CInstall dialog, which the later steps use by reference.
 */
#include "setup/setup_app.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "platform/win32.h"
#include "setup/install_files.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"
#include "setup/message_text.h"
#include "setup/process_start.h"
#include "setup/remove_repair.h"
#include "setup/setup_background.h"
#include "setup/setup_dialogs.h"
#include "setup/setup_mode.h"
#include "setup/setup_pictures.h"
#include "setup/setup_splash.h"
#include "setup/setup_wizard.h"
#include "setup/startup_decision.h"

namespace {

// The Win32 call returns the length without the terminator when the path fits, and the size needed
// when it does not. With 201 bytes, a path of up to 200 characters is taken; 0 (failure) or 201
// and more selects the fallback.
std::string Directory(UINT (*get)(LPSTR, UINT), const char* fallback) {
  char dir[201] = {};
  const UINT n = get(dir, sizeof dir);
  return n > 0 && n < sizeof dir ? std::string(dir) : setup::NativeInstallPath(fallback);
}

std::string CurrentDirectory() {
  char dir[2001] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  return n > 0 && n < sizeof dir ? std::string(dir) : setup::NativeInstallPath("A:\\");
}

// Runs a local event loop instead of sleeping, so windows are still painted and events handled
// while the time passes. Zero or less returns at once without handling events.
void Wait(int milliseconds) {
  if (milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Whatever kind of entry it is: one that cannot be deleted keeps the question coming back.
bool Exists(const std::string& path) { return setup::FileExists(path) || setup::FolderExists(path); }

}  // namespace

CVondelApp::CVondelApp(std::string commandLine) : m_commandLine(std::move(commandLine)) {}

CVondelApp::~CVondelApp() = default;

bool CVondelApp::InitInstance() {
  m_frame = std::make_unique<CMainFrame>();
  m_frame->hide();
  // The dialog belongs to this pointer and also has the frame as its Qt parent. Members are
  // destroyed in reverse order of declaration, so the dialog goes first and leaves the frame's
  // child list; with the two members swapped it would be deleted twice.
  m_installDialog = std::make_unique<CInstall>(m_frame.get());
  const setup::StartupChoice start = setup::DecideStartup(setup::GatherStartupFacts(m_commandLine));
  if (start.installDirectly) {
    OnInstall();
    return false;
  }
  CDeleteDialog choice(m_frame.get());
  choice.SetAllowed(start.removeAllowed, start.repairAllowed, start.installAllowed, start.preselected);
  choice.SetNothingToChoose(start.nothingToChoose);
  for (;;) {
    if (choice.exec() != QDialog::Accepted) {
      // Cancelling this question is the one outcome that changes the exit code. A wizard or folder
      // dialog cancelled later leaves it at 0, since OnInstall returns nothing.
      m_exitCode = 1;
      return false;
    }
    switch (choice.Choice()) {
      case setup::kChoiceRemove: setup::UninstallFromList(m_commandLine); return false;
      case setup::kChoiceRepair: setup::RepairFromList(m_commandLine); return false;
      case setup::kChoiceInstall: OnInstall(); return false;
      default: break;  // OK without a choice: ask again
    }
  }
}

void CVondelApp::OnInstall() {
  // Both markers are looked up before the first installation starts, so nothing it does can change
  // whether the second edition is run. With both present the user goes through two complete runs,
  // the library first.
  const bool library = setup::FileExists(setup::kLibraryMarker), server = setup::FileExists(setup::kServerMarker);
  if (library) {
    setup::SetupMode = setup::kSetupModeLibrary;
    m_frame->View()->update();  // the title changes with the edition
    RunInstallation(setup::kLibraryEdition, setup::ProductText(setup::kLibraryEdition));
  }
  if (server) {
    setup::SetupMode = setup::kSetupModeServer;
    m_frame->View()->update();
    RunInstallation(setup::kServerEdition, setup::ProductText(setup::kServerEdition));
  }
  if (!library && !server) {
    MessageBoxA(nullptr, "Setup has not found its data. Please check your files !", "Setup", MB_OK | MB_ICONERROR);
  }
}

void CheckWindowsDirectoryConflicts() {
  const std::string windowsDir = Directory(&GetWindowsDirectoryA, "C:\\WINDOWS");
  // Names compare without case as on Windows.
  const std::string data = ToNativePath(setup::JoinPath(windowsDir, "barcode.dat").c_str());
  const std::string library = ToNativePath(setup::JoinPath(windowsDir, setup::kLibrary).c_str());
  while (Exists(data) || Exists(library)) {
    const std::string question = setup::FormatText(
        "Conflicting versions of barcode.dll and/or barcode.dat found.\nDirectory: \"%s\"\n\nPlease make sure that is "
        "not LIVE software and\nthan press OK to delete these files.",
        windowsDir);
    // Cancel is the default button, so pressing Enter without reading deletes nothing. It leaves
    // the files in place after a warning, and the installation goes on either way because the
    // caller gets no result.
    if (MessageBoxA(nullptr, question.c_str(), "Conflicting Software found...",
                    MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONERROR) == IDCANCEL) {
      const std::string warning = setup::FormatText(
          "The installed version of Barcode Software might not work properly if barcode.dll and/or barcode.dat "
          "exist at\nDirectory: \"%s\"\n",
          windowsDir);
      MessageBoxA(nullptr, warning.c_str(), "Conflicting Software found...", MB_OK | MB_ICONWARNING);
      return;
    }
    setup::DeleteExistingFile(data);
    setup::DeleteExistingFile(library);
  }
}

void CVondelApp::RunInstallation(int edition, const char* productText) {
  {
    // The braces end the splash's life, and with it its window, before the wizard is built.
    SPLASH splash;
    splash.Create(m_frame.get(), setup::SplashPicture(edition));
    splash.Show();
    Wait(splashMilliseconds);
    splash.Hide();
  }
  {
    CSetupWizard wizard(edition, m_frame.get());
    // The main window stays hidden until the user leaves the introduction. From then on it is the
    // background of the later dialogs, including those of a second edition.
    QObject::connect(&wizard, &CSetupWizard::introductionAccepted, m_frame.get(), [this] {
      // The whole screen also where no window manager maximizes.
      m_frame->setGeometry(m_frame->screen()->availableGeometry());
      m_frame->showMaximized();
    });
    if (wizard.exec() != QDialog::Accepted) return;
  }
  setup::InstallDirectories& dirs = m_installDialog->directories;
  dirs.source = CurrentDirectory();
  CheckWindowsDirectoryConflicts();
  const char* programFiles = std::getenv("ProgramFiles");
  const std::string programRoot = programFiles && *programFiles ? std::string(programFiles) + "\\" : "C:\\";
  // With ProgramFiles set to C:\Program Files, the library edition is offered C:\Program
  // Files\Barcode and the server edition C:\Program Files\TrevantServer. This comes before
  // dirs.system, which is derived from it.
  dirs.program = setup::NativeInstallPath(programRoot + (edition == setup::kServerEdition ? "TrevantServer" : "Barcode"));
  // Offered, not made: the drive's folder comes with the first file installed below it.
  dirs.drive = programFiles && *programFiles ? std::string() : setup::NativeInstallPath(programRoot);
  // Not the System directory: here that is the data folder of another installation (or of the
  // build tree), whose files a removal would take away.
  dirs.system = setup::DefaultSystemFilesFolder(dirs.program);
  setup::WriteDefaultSettings();

  // Declared outside the loop because the service question at the end still needs the lists of the
  // pass that succeeded. A failed pass shows the dialog again with the folders last accepted, as
  // the defaults above are set only once per edition.
  setup::InstallLists lists;
  for (;;) {
    if (!m_installDialog->Run()) return;
    // The lists are in place before the pass is called complete: a pass that cannot write them
    // is taken back, and the user chooses again.
    if (setup::RunEditionSteps(edition, dirs, &lists) && setup::FinishInstallation(edition, dirs, lists, false)) break;
  }

  const std::string done = setup::FormatText("%s version %s.\nInstallation complete.\n", productText,
                                  setup::InstalledVersionText(edition, dirs));
  MessageBoxA(nullptr, done.c_str(), productText, MB_OK | MB_ICONINFORMATION);
  if (edition == setup::kLibraryEdition) {
    if (MessageBoxA(nullptr, "Do you want to run the test program?", "Quellor", MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // Started in its folder, where its data file lies.
      const int pid = setup::StartProgram(setup::JoinPath(dirs.program, setup::kTestProgram), {}, dirs.program);
      // An id of 0 or less counts as not started and is left out; the installation stays complete.
      if (pid > 0) startedPrograms.push_back(pid);
    }
  } else {
    const std::string question = setup::FormatText("Do you want to install the %s as service?", productText);
    if (MessageBoxA(nullptr, question.c_str(), productText, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      const int pid = setup::StartProgram(setup::JoinPath(dirs.program, setup::kPrintServer), {"-i"});
      if (pid > 0) startedPrograms.push_back(pid);
      setup::RecordServiceRemoval(dirs, lists);
    }
  }
}
