// The installer's run: the start-up decision, then removal, repair or the installation of each
// edition found beside it, with modal dialogs in front of the blue main window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "setup/install_editions.h"

class CInstall;
class CMainFrame;

class CVondelApp {
 public:
  explicit CVondelApp(std::string commandLine = std::string());
  ~CVondelApp();

  // The whole run; always false (no message loop follows). ExitCode() says how it ended.
  bool InitInstance();
  int ExitCode() const { return m_exitCode; }

  void OnInstall();
  void RunInstallation(int edition, const char* productText);

  CMainFrame* MainWindow() const { return m_frame.get(); }
  // How long the splash stays (4 s for the user; tests shorten it).
  int splashMilliseconds = 4000;
  // The programs started after an installation (not waited for).
  std::vector<int> startedPrograms;

 private:
  std::string m_commandLine;
  int m_exitCode = 0;
  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<CInstall> m_installDialog;
};

// Reads the Windows directory for the conflict check, and deletes or warns as the user decides.
void CheckWindowsDirectoryConflicts();
