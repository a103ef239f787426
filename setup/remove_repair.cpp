#include "setup/remove_repair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/win32.h"
#include "setup/install_files.h"
#include "setup/install_lists.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"
#include "setup/process_start.h"
#include "setup/setup_mode.h"
#include "setup/shell_link.h"
#include "setup/startup_decision.h"

namespace setup {

namespace {

// The folders an installation recorded, as far as they can be trusted.
struct RecordedFolders {
  std::string program;  // the folder whose repair folder holds the list; empty when it is none
  std::string system;   // "DLL-location" of "Barcode.ini"

  explicit RecordedFolders(const std::string& listPath) {
    const std::string listFolder = ParentFolder(listPath);
    if (EqualIgnoringCase(FileNameOf(listFolder), kRepairFolder)) program = ParentFolder(listFolder);
    // The root, also when reached through a link, is never a recorded folder.
    if (!program.empty() && ResolvedPath(program) == "/") program.clear();
    char location[1001] = {};
    GetPrivateProfileStringA("Barcode", "DLL-location", "", location, sizeof location, kIniFile);
    system = location[0] ? NativeInstallPath(location) : std::string();
    if (!system.empty() && ResolvedPath(system) == "/") system.clear();
  }

  bool Allows(const std::string& path) const {
    if (!program.empty() && IsInsideFolder(path, program)) return true;
    if (!system.empty() && IsInsideFolder(path, system)) return true;
    if (program.empty()) return false;
    const std::string testProgram = JoinPath(program, kTestProgram);
    for (bool allUsers : {true, false}) {
      const std::string shortcut = ProgramShortcutPath(testProgram, allUsers);
      if (!shortcut.empty() && SamePath(ParentFolder(path), ParentFolder(shortcut)) &&
          FileNameOf(path) == FileNameOf(shortcut)) {
        return true;
      }
    }
    return false;
  }
};

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs the recorded print server's own removal and waits for it.
void RunServerRemoval(const std::string& program, const RecordedFolders& folders) {
  if (folders.program.empty() || !SamePath(program, JoinPath(folders.program, kPrintServer)) || !IsRegularFile(program)) {
    return;
  }
  WaitForProgram(StartProgram(program, {"-u"}));
}

// Our files in the folder, then the folder itself when that left it empty; a folder that
// leads out of the program folder (a symbolic link) is left alone.
void RemoveOwnFolder(const std::string& folder, const std::string& programDir) {
  for (const char* name : kInstalledNames) {
    const std::string path = JoinPath(folder, name);
    struct stat st;
    if (IsInsideFolder(path, programDir) && ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      ::unlink(path.c_str());
    }
  }
  ::rmdir(folder.c_str());
}

std::string ListPath(const std::string& commandLine, const char* fallback) {
  const std::string path = ListPathFromCommandLine(commandLine);
  return NativeInstallPath(path.empty() ? fallback : path);
}

}  // namespace

void UninstallFromList(const std::string& commandLine) {
  SetupMode = kSetupModeRemoveOrRepair;
  const std::string listPath = ListPath(commandLine, "repair/uninstall.lst");
  if (!UninstallEntryExists()) return;
  // The entry goes with the installation it names, not with a second edition's removal.
  const bool ownEntry = SamePath(UninstallEntryListPath(), listPath);
  std::vector<std::string> lines;
  if (!ReadListFile(listPath, &lines)) {
    if (ownEntry) DeleteUninstallEntry();
    return;
  }
  const RecordedFolders folders(listPath);
  for (const std::string& line : lines) {
    const std::string rest = line.size() > 3 ? line.substr(3) : std::string();
    if (line.rfind("-c ", 0) == 0) {
      RunServerRemoval(NativeInstallPath(rest), folders);
    } else if (line.rfind("-d ", 0) == 0) {
      if (folders.Allows(NativeInstallPath(rest))) DeleteExistingFile(NativeInstallPath(rest));
      break;
    } else if (line.rfind("-r ", 0) == 0 && line.size() > 8) {
      const std::string folder = NativeInstallPath(rest);
      if (!folders.program.empty() && SamePath(folder, folders.program)) {
        RemoveOwnFolder(JoinPath(folder, kRepairFolder), folders.program);
        RemoveOwnFolder(JoinPath(folder, "DLL"), folders.program);
        RemoveOwnFolder(folder, folders.program);
      }
      break;
    } else if (!line.empty()) {
      const std::string path = NativeInstallPath(line);
      if (folders.Allows(path)) DeleteExistingFile(path);
    }
  }
  if (ownEntry) DeleteUninstallEntry();
}

void RepairFromList(const std::string& commandLine) {
  SetupMode = kSetupModeRemoveOrRepair;
  std::string listPath = ListPath(commandLine, "repair/repair.lst");
  const std::string removalTail = std::string("/") + kRepairFolder + "/" + kRemovalList;
  const size_t at = listPath.find(removalTail);
  if (at != std::string::npos) listPath.replace(at, removalTail.size(), std::string("/") + kRepairFolder + "/" + kRepairList);
  std::vector<std::string> lines;
  if (!ReadListFile(listPath, &lines)) return;
  const std::string repairDir = ParentFolder(listPath);
  const RecordedFolders folders(listPath);
  std::string systemDir, programDir;
  for (const std::string& line : lines) {
    const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
    if (line.rfind("D=", 0) == 0) {
      systemDir = NativeInstallPath(rest);
    } else if (line.rfind("U=", 0) == 0) {
      programDir = NativeInstallPath(rest);
    } else if (line.rfind("D ", 0) == 0 || line.rfind("U ", 0) == 0) {
      const std::string& folder = line[0] == 'D' ? systemDir : programDir;
      if (folder.empty() || !IsPlainFileName(rest) || !folders.Allows(JoinPath(folder, rest))) continue;
      CopyInstallFile(repairDir, folder, rest.c_str(), true);
    }
  }
}

}  // namespace setup
