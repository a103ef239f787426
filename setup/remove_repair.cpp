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
#include "setup/message_text.h"
#include "setup/process_start.h"
#include "setup/setup_mode.h"
#include "setup/shell_link.h"
#include "setup/startup_decision.h"

namespace setup {

namespace {

// The folders an installation recorded in its own repair list, as far as they can be trusted;
// never a setting that later installations or users rewrite.
struct RecordedFolders {
  std::string program;  // the folder whose repair folder holds the list; empty when it is none
  std::string system;   // "D=" of the repair list

  explicit RecordedFolders(const std::string& listPath) {
    const std::string listFolder = ParentFolder(listPath);
    if (!EqualIgnoringCase(FileNameOf(listFolder), kRepairFolder)) return;
    const std::string listProgram = ParentFolder(listFolder);
    std::string recordedProgram;
    std::vector<std::string> lines;
    if (ReadListFile(JoinPath(listFolder, kRepairList), &lines)) {
      for (const std::string& line : lines) {
        if (line.rfind("U=", 0) == 0) recordedProgram = NativeInstallPath(line.substr(2));
        if (line.rfind("D=", 0) == 0) system = NativeInstallPath(line.substr(2));
      }
    }
    // The list's own folder is the program folder only when it is the one recorded.
    if (recordedProgram.empty()) program = ResolvedPath(listProgram);
    else if (SamePath(recordedProgram, listProgram)) program = recordedProgram;
    // The root, also when reached through a link, is never a recorded folder.
    if (!program.empty() && ResolvedPath(program) == "/") program.clear();
    if (program.empty() || (!system.empty() && ResolvedPath(system) == "/")) system.clear();
  }

  bool Allows(const std::string& path) const {
    if (LiesInsideUnlinked(path, program) || LiesInsideUnlinked(path, system)) return true;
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

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

// The paths a list named that lie outside the installation, for one message at the end.
class LeftAlone {
 public:
  void Add(const std::string& path) { m_paths += "\n" + path; }
  void Tell() const {
    if (m_paths.empty()) return;
    const std::string text = FormatText(
        "These files were left alone: they lie outside the folders of this installation, or a folder on their way "
        "is a symbolic link.%s",
        m_paths);
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONWARNING);
  }

 private:
  std::string m_paths;
};

// Runs the recorded print server's own removal and waits for it.
void RunServerRemoval(const std::string& program, const RecordedFolders& folders) {
  if (folders.program.empty() || !SamePath(program, JoinPath(folders.program, kPrintServer)) || !IsRegularFile(program)) {
    return;
  }
  WaitForProgram(StartProgram(program, {"-u"}));
}

// The installation's folders, each only when nothing else is left in it (a link is no folder
// and stays).
void RemoveEmptyFolders(const RecordedFolders& folders) {
  ::rmdir(JoinPath(folders.program, kRepairFolder).c_str());
  if (LiesInsideUnlinked(folders.system, folders.program)) ::rmdir(folders.system.c_str());
  ::rmdir(folders.program.c_str());
}

std::string ListPath(const std::string& commandLine, const char* fallback) {
  const std::string path = ListPathFromCommandLine(commandLine);
  return NativeInstallPath(path.empty() ? fallback : path);
}

void CannotReadList(const std::string& listPath) {
  const std::string text = FormatText("%s\nis missing or is no list of an installation. Nothing was changed.", listPath);
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
}

}  // namespace

void UninstallFromList(const std::string& commandLine) {
  SetupMode = kSetupModeRemoveOrRepair;
  const std::string listPath = ListPath(commandLine, "repair/uninstall.lst");
  if (!UninstallEntryExists()) {
    const std::string text = FormatText(
        "Nothing was removed: the uninstall entry of Quellor is gone. It is taken away when an installation is "
        "removed, also when another installation shares it.\nTo remove the installation of %s, install Quellor "
        "into that folder again with setup from the installation media, then remove it.",
        ParentFolder(ParentFolder(listPath)));
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONWARNING);
    return;
  }
  // The entry goes with the installation it names, not with a second edition's removal.
  const bool ownEntry = SamePath(UninstallEntryListPath(), listPath);
  std::vector<std::string> lines;
  if (!ReadListFile(listPath, &lines)) {
    CannotReadList(listPath);
    if (ownEntry) DeleteUninstallEntry();
    return;
  }
  const RecordedFolders folders(listPath);
  LeftAlone leftAlone;
  const auto remove = [&](const std::string& path) {
    if (folders.Allows(path)) DeleteExistingFile(path);
    else if (Exists(path)) leftAlone.Add(path);
  };
  for (const std::string& line : lines) {
    const std::string rest = line.size() > 3 ? line.substr(3) : std::string();
    if (line.rfind("-c ", 0) == 0) {
      RunServerRemoval(NativeInstallPath(rest), folders);
    } else if (line.rfind("-d ", 0) == 0) {
      remove(NativeInstallPath(rest));
      break;
    } else if (line.rfind("-r ", 0) == 0 && line.size() > 8) {
      if (!folders.program.empty() && SamePath(NativeInstallPath(rest), folders.program)) RemoveEmptyFolders(folders);
      break;
    } else if (!line.empty()) {
      remove(NativeInstallPath(line));
    }
  }
  leftAlone.Tell();
  if (ownEntry) DeleteUninstallEntry();
}

void RepairFromList(const std::string& commandLine) {
  SetupMode = kSetupModeRemoveOrRepair;
  std::string listPath = ListPath(commandLine, "repair/repair.lst");
  const std::string removalTail = std::string("/") + kRepairFolder + "/" + kRemovalList;
  const size_t at = listPath.find(removalTail);
  if (at != std::string::npos) listPath.replace(at, removalTail.size(), std::string("/") + kRepairFolder + "/" + kRepairList);
  std::vector<std::string> lines;
  if (!ReadListFile(listPath, &lines)) {
    CannotReadList(listPath);
    return;
  }
  const std::string repairDir = ParentFolder(listPath);
  const RecordedFolders folders(listPath);
  LeftAlone leftAlone;
  std::string systemDir, programDir;
  for (const std::string& line : lines) {
    const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
    if (line.rfind("D=", 0) == 0) {
      systemDir = NativeInstallPath(rest);
    } else if (line.rfind("U=", 0) == 0) {
      programDir = NativeInstallPath(rest);
    } else if (line.rfind("D ", 0) == 0 || line.rfind("U ", 0) == 0) {
      const std::string& folder = line[0] == 'D' ? systemDir : programDir;
      if (folder.empty() || !IsPlainFileName(rest)) continue;
      if (!folders.Allows(JoinPath(folder, rest))) {
        leftAlone.Add(JoinPath(folder, rest));
        continue;
      }
      CopyInstallFile(repairDir, folder, rest.c_str(), true);
    }
  }
  leftAlone.Tell();
}

}  // namespace setup
