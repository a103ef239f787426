#include "setup/remove_repair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/win32.h"
#include "setup/install_files.h"
#include "setup/install_lists.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"
#include "setup/installations.h"
#include "setup/message_text.h"
#include "setup/process_start.h"
#include "setup/setup_mode.h"
#include "setup/shell_link.h"
#include "setup/startup_decision.h"

namespace setup {

namespace {

// The names an installation puts into its system-files folder.
bool IsSystemFileName(const std::string& name) {
  for (const char* ours : {kLibrary, kCompanionLibrary, kLibrarySecondCopy, kDataFile}) {
    if (name == ours) return true;
  }
  return false;
}

// The folders an installation recorded in its own repair list, as far as they can be trusted;
// never a setting that later installations or users rewrite.
struct RecordedFolders {
  std::string program;  // the folder whose repair folder holds the list; empty when it is none
  std::string system;   // "D=" of the repair list
  std::string moved;    // the program folder the lists record when they now lie in another one
  bool recorded = false;  // a repair list beside records the program folder, as every installation's does
  std::vector<std::string> made;  // the folders outside the program folder that setup made for it
  std::map<std::string, std::string> contents;  // what the files held when they were put in place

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
      contents = RecordedContents(lines);
      made = RecordedMadeFolders(lines);
    }
    // The list's own folder is the program folder only when it is the one recorded, and still a
    // folder: a link left at the recorded name leads to where the folder was moved, where
    // nothing is reached through it.
    recorded = !recordedProgram.empty();
    if (recordedProgram.empty()) program = ResolvedPath(listProgram);
    else if (SamePath(recordedProgram, listProgram) && ResolvedPath(recordedProgram) == recordedProgram) {
      program = recordedProgram;
    } else {
      moved = recordedProgram;
    }
    // The root or a folder of the system, also when reached through a link, is never a recorded
    // folder, whatever a list says.
    if (!program.empty() && IsSystemFolder(program)) program.clear();
    if (program.empty() || (!system.empty() && IsSystemFolder(system))) system.clear();
  }

  // Inside the program folder anything it recorded; in the system-files folder, which other
  // programs' files may share, only the names an installation puts there.
  bool Allows(const std::string& path) const {
    if (LiesInsideUnlinked(path, program)) return true;
    if (LiesInsideUnlinked(path, system) && ParentFolder(path) == system && IsSystemFileName(FileNameOf(path))) {
      return true;
    }
    return IsEarlierSystemFile(path) || IsShortcut(path);
  }

  // A system file an earlier pass into this program folder put into the system-files folder it
  // used then: only by our names, and only as recorded (the removal takes it only while it holds
  // what was installed).
  bool IsEarlierSystemFile(const std::string& path) const {
    const std::string folder = ParentFolder(path);
    return !program.empty() && contents.count(path) && IsSystemFileName(FileNameOf(path)) && !IsSystemFolder(folder) &&
           LiesInsideUnlinked(path, folder);
  }

  // The folders the installation's files and menu entry lie in: a folder setup made for it
  // elsewhere goes only when it lies on the way to one of them.
  std::vector<std::string> Ways() const {
    std::vector<std::string> ways = {program, system};
    for (bool allUsers : {true, false}) {
      ways.push_back(ParentFolder(ProgramShortcutPath(JoinPath(program, kTestProgram), allUsers)));
    }
    for (const auto& [path, content] : contents) {
      if (IsEarlierSystemFile(path)) ways.push_back(ParentFolder(path));
    }
    return ways;
  }

  // The list a removal of this installation runs: the one in its own repair folder.
  bool IsOwnRemovalList(const std::string& listPath) const {
    return !program.empty() && SamePath(listPath, JoinPath(JoinPath(program, kRepairFolder), kRemovalList));
  }

  bool IsShortcut(const std::string& path) const {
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

// The paths a list named that lie outside the installation, in one message at the end.
void TellLeftAlone(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const std::string text = FormatText(
      "These files were left alone: they lie outside the folders of this installation, or a folder on their way "
      "is a symbolic link.%s",
      ShortList(paths));
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONWARNING);
}

// ReadFileContent's error: EINVAL stands for a named pipe, a folder or a device.
std::string Reason(int error) { return error == EINVAL ? "it is no regular file" : std::strerror(error); }

// The uninstall entry goes to an installation that remains, else away.
void HandOverUninstallEntry(const std::vector<KnownInstallation>& others) {
  if (others.empty()) DeleteUninstallEntry();
  else WriteUninstallEntry(others.front().program);
}

// Programs find the library through "DLL-location": when it names the folder of the
// installation just removed (or the folder whose library is gone), it names the system-files
// folder of an installation that remains instead, one that holds its library if any does.
void HandOverLibraryLocation(const RecordedFolders& folders, const std::vector<KnownInstallation>& others,
                             bool removed) {
  char location[1001] = {};
  GetPrivateProfileStringA("Barcode", "DLL-location", "", location, sizeof location, kIniFile);
  if (!*location || folders.system.empty()) return;
  if (NativeInstallPath(location) != folders.system && !SamePath(location, folders.system)) return;
  const bool library = FileExists(JoinPath(folders.system, kLibrary));
  if (library && !removed) return;  // the installation stays, with its library
  for (const KnownInstallation& other : others) {
    if (library && SamePath(other.system, folders.system)) return;  // still another one's folder and library
  }
  for (bool withLibrary : {true, false}) {
    for (const KnownInstallation& other : others) {
      if (!other.system.empty() && (!withLibrary || FileExists(JoinPath(other.system, kLibrary)))) {
        WritePrivateProfileStringA("Barcode", "DLL-location", other.system.c_str(), kIniFile);
        return;
      }
    }
  }
}

// A file this installation wrote over while another one listed it stays with that one, which
// now keeps what this one put there.
void HandOverWrittenOver(const std::string& path, const RecordedFolders& folders,
                         const std::vector<KnownInstallation>& others) {
  const auto mine = folders.contents.find(path);
  std::string content;
  if (mine == folders.contents.end() || !ReadFileContent(path, &content) || content != mine->second) return;
  for (const KnownInstallation& other : others) {
    const auto theirs = other.contents.find(path);
    if (other.files.count(path) && theirs != other.contents.end() && theirs->second != content) {
      HandOverContent(other, path, content);
    }
  }
}

// Runs the recorded print server's own removal and waits for it; false when there is none to run.
bool RunServerRemoval(const std::string& program, const RecordedFolders& folders) {
  if (folders.program.empty() || !SamePath(program, JoinPath(folders.program, kPrintServer)) || !IsRegularFile(program)) {
    return false;
  }
  WaitForProgram(StartProgram(program, {"-u"}));
  return true;
}

// The installation's folders, each only when nothing else is left in it (a link is no folder
// and stays).
void RemoveEmptyFolders(const RecordedFolders& folders) {
  // Also the system-files folder an earlier pass used inside the program folder: every folder
  // that held a recorded file, innermost first.
  std::set<std::string> inside = {JoinPath(folders.program, kRepairFolder)};
  if (LiesInsideUnlinked(folders.system, folders.program)) inside.insert(folders.system);
  for (const auto& [path, content] : folders.contents) {
    for (std::string folder = ParentFolder(path); LiesInsideUnlinked(folder, folders.program);
         folder = ParentFolder(folder)) {
      inside.insert(folder);
    }
  }
  std::vector<std::string> innermostFirst(inside.begin(), inside.end());
  std::sort(innermostFirst.begin(), innermostFirst.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : innermostFirst) ::rmdir(folder.c_str());
  ::rmdir(folders.program.c_str());
}

bool OnTheWay(const std::string& folder, const std::vector<std::string>& ways) {
  if (folder.empty() || folder[0] != '/' || IsSystemFolder(folder)) return false;
  for (const std::string& way : ways) {
    if (!way.empty() && (way == folder || way.rfind(folder + "/", 0) == 0)) return true;
  }
  return false;
}

// The folders setup made outside the program folder, innermost first, each when empty; only
// those on the way to the installation's folders or its menu entry, whatever a list says.
void RemoveEmptyMadeFolders(const RecordedFolders& folders) {
  const std::vector<std::string> ways = folders.Ways();
  std::vector<std::string> made = folders.made;
  std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : made) {
    if (OnTheWay(folder, ways)) ::rmdir(folder.c_str());
  }
}

// The folders this removal would have taken away but another installation still uses (its
// program folder lies inside, or its menu entry stays in the menu folder setup made): the
// installation that uses them takes them away once it goes.
void HandOverUsedFolders(const RecordedFolders& folders, bool programFolderToo,
                         const std::vector<KnownInstallation>& others) {
  std::vector<std::string> remaining;
  for (const std::string& folder : folders.made) {
    if (OnTheWay(folder, folders.Ways()) && FolderExists(folder)) remaining.push_back(folder);
  }
  if (programFolderToo && FolderExists(folders.program)) remaining.push_back(folders.program);
  for (const KnownInstallation& other : others) {
    RecordedFolders theirs(JoinPath(JoinPath(other.program, kRepairFolder), kRemovalList));
    if (theirs.program.empty()) continue;
    std::vector<std::string> handed;
    for (const std::string& folder : remaining) {
      if (folder != theirs.program && !LiesInsideUnlinked(folder, theirs.program) && OnTheWay(folder, theirs.Ways()) &&
          std::find(theirs.made.begin(), theirs.made.end(), folder) == theirs.made.end()) {
        handed.push_back(folder);
      }
    }
    if (!handed.empty()) HandOverMadeFolders(other, handed);
  }
}

std::string ListPath(const std::string& commandLine, const char* fallback) {
  const std::string path = ListPathFromCommandLine(commandLine);
  return NativeInstallPath(path.empty() ? fallback : path);
}

void CannotReadList(const std::string& listPath) {
  const std::string text = FormatText("%s\nis missing or is no list of an installation. Nothing was changed.", listPath);
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
}

// Lists moved with their folder name files where the folder was: acting on them would miss
// everything here and might reach what now stands there.
bool TellMoved(const std::string& listPath, const RecordedFolders& folders, const char* removal) {
  if (folders.moved.empty()) return false;
  const std::string here = ResolvedPath(ParentFolder(ParentFolder(listPath)));
  const std::string verb = std::string(removal) == "removal" ? "removed" : "repaired";
  const std::string text =
      FormatText("Nothing was %s.\nThe lists in %s record the installation in another folder: %s\n", verb,
                 JoinPath(here, kRepairFolder), folders.moved) +
      FormatText("The installation folder was moved or copied since it was installed. Move it back there and run the "
                 "%s again, or install Quellor into this folder from the installation media and then run the %s.",
                 removal, removal);
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
  return true;
}

// A list that is not the installation's own removal list, or that named nothing of one.
void TellNothingRemoved(const std::string& listPath, const RecordedFolders& folders) {
  const std::string own = JoinPath(JoinPath(folders.program, kRepairFolder), kRemovalList);
  const std::string text =
      folders.program.empty()
          ? FormatText("Nothing was removed.\n%s\nnames no file of an installation: it is no list in the repair folder "
                       "of one.\nTo remove an installation, run setup -U <program folder>/repair/uninstall.lst",
                       listPath)
          : FormatText("Nothing was removed.\n%s\nis not the removal list of the installation in %s.\nTo remove that "
                       "installation, run setup -U %s",
                       listPath, folders.program, own);
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
}

}  // namespace

void UninstallFromList(const std::string& commandLine) {
  SetupMode = kSetupModeRemoveOrRepair;
  const std::string listPath = ListPath(commandLine, "repair/uninstall.lst");
  // The entry goes with the installation it names, not with a second edition's or installation's
  // removal. Without an entry (an earlier setup let another removal take it) the installation's
  // own lists still remove it.
  const bool ownEntry = UninstallEntryExists() && SamePath(UninstallEntryListPath(), listPath);
  std::vector<std::string> lines;
  if (!ReadListFile(listPath, &lines)) {
    CannotReadList(listPath);
    if (ownEntry) HandOverUninstallEntry(OtherInstallations(ParentFolder(ParentFolder(listPath))));
    return;
  }
  const RecordedFolders folders(listPath);
  if (TellMoved(listPath, folders, "removal")) return;
  const bool ownList = folders.IsOwnRemovalList(listPath);
  // Another list beside the installation's lists (its repair list, a copy the user made) would
  // take its files and lists while leaving it registered with an entry that runs nothing.
  if (!ownList && !folders.program.empty()) {
    TellNothingRemoved(listPath, folders);
    return;
  }
  const std::vector<KnownInstallation> others = OtherInstallations(folders.program);
  const std::string repairList = JoinPath(ParentFolder(listPath), kRepairList);
  // The program the uninstall entry runs: without it the entry cannot run the removal again.
  const std::string installer = folders.program.empty() ? std::string() : JoinPath(folders.program, kInstaller);
  std::vector<std::string> leftAlone, changed, failed, lastly, setAside;
  // What stands at path as installed: the record of this or another installation, or a list or
  // menu entry of setup's.
  const auto installed = [&](const std::string& path, const std::string& at) {
    if (SamePath(path, listPath) || SamePath(path, repairList)) return IsListOf(at, folders.program);
    if (folders.IsShortcut(path)) return IsProgramShortcut(at);
    std::string content;
    if (!ReadFileContent(at, &content)) return false;
    const auto mine = folders.contents.find(path);
    if (mine != folders.contents.end() && mine->second == content) return true;
    return std::any_of(others.begin(), others.end(), [&](const KnownInstallation& other) {
      const auto theirs = other.contents.find(path);
      return theirs != other.contents.end() && theirs->second == content;
    });
  };
  bool namedOurs = false;  // the list named something of the installation that is still there
  const auto remove = [&](const std::string& path) {
    if (!folders.Allows(path)) {
      if (Exists(path)) leftAlone.push_back(path);
      return;
    }
    RemoveStaleTemporaries(path);  // of a copy killed half-way
    // A pass stopped half-way leaves what it wrote over aside: the user's file comes back.
    const std::vector<std::string> stays =
        RecoverKeptAside(path, [&](const std::string& at) { return installed(path, at); });
    setAside.insert(setAside.end(), stays.begin(), stays.end());
    if (InstallationListing(others, path)) {
      HandOverWrittenOver(path, folders, others);
      return;  // still used
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;  // gone
    namedOurs = true;
    const auto recorded = folders.contents.find(path);
    std::string content;
    // What stands there now and is no regular file (a folder the user made under the name) is
    // not the file installed, and neither is a file rewritten since.
    if (!S_ISREG(st.st_mode) ||
        (recorded != folders.contents.end() && (!ReadFileContent(path, &content) || content != recorded->second))) {
      changed.push_back(path);  // the user's now
      return;
    }
    // The shortcut's folder is the desktop's, which may lie behind links; the others are real.
    if (!(folders.IsShortcut(path) ? ::unlink(path.c_str()) == 0 : RemoveInRealFolder(path))) {
      failed.push_back(path + ": " + std::strerror(errno));
    }
  };
  bool removeFolders = false;
  for (const std::string& line : lines) {
    const std::string rest = line.size() > 3 ? line.substr(3) : std::string();
    if (line.rfind("-c ", 0) == 0) {
      namedOurs = RunServerRemoval(NativeInstallPath(rest), folders) || namedOurs;
    } else if (line.rfind("-d ", 0) == 0) {
      remove(NativeInstallPath(rest));
      break;
    } else if (line.rfind("-r ", 0) == 0 && line.size() > 8) {
      removeFolders = !folders.program.empty() && SamePath(NativeInstallPath(rest), folders.program);
      namedOurs = namedOurs || removeFolders;
      break;
    } else if (!line.empty()) {
      const std::string path = NativeInstallPath(line);
      // What lets the removal run again goes last, and only when everything else went.
      if (SamePath(path, listPath) || SamePath(path, repairList) || folders.IsShortcut(path) ||
          (!installer.empty() && SamePath(path, installer))) {
        lastly.push_back(path);
      } else {
        remove(path);
      }
    }
  }
  if (failed.empty()) {
    // The menu entry first: when it cannot go, the program and lists stay for the next run.
    std::stable_partition(lastly.begin(), lastly.end(), [&](const std::string& path) { return folders.IsShortcut(path); });
    for (const std::string& path : lastly) {
      if (!failed.empty()) break;
      const KnownInstallation* other = folders.IsShortcut(path) ? InstallationListing(others, path) : nullptr;
      // The menu entry they share now starts the test program of the one that remains.
      if (other) CreateProgramShortcut(JoinPath(other->program, kTestProgram), "Barcode Testframe", true);
      else remove(path);
    }
  }
  // Only the installation's own removal list removes the installation: another list (its repair
  // list given by mistake) leaves it registered and its entry in place.
  // Lists without a repair list that records their folder, naming nothing that is there, are
  // no installation's (a folder of the user's, or one moved with lists of their own).
  const bool installation = ownList && (folders.recorded || namedOurs);
  if (failed.empty() && installation) {
    if (removeFolders) RemoveEmptyFolders(folders);
    RemoveEmptyMadeFolders(folders);
    HandOverUsedFolders(folders, removeFolders, others);
    UnregisterInstallation(folders.program);
    if (ownEntry) HandOverUninstallEntry(others);
  }
  HandOverLibraryLocation(folders, others, failed.empty() && installation);
  TellLeftAlone(leftAlone);
  if (!setAside.empty()) {
    const std::string text = FormatText(
        "A setup that was stopped before it was done set these earlier files aside. They were kept under these "
        "names:%s",
        ShortList(setAside));
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONWARNING);
  }
  if (!installation && !namedOurs) {
    TellNothingRemoved(listPath, folders);
  } else if (!failed.empty()) {
    const std::string text = FormatText(
        "Removal incomplete. These files could not be deleted:%s\nThe uninstall entry and the menu entry stay, so that "
        "the removal can run again once they can be deleted.",
        ShortList(failed));
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
  } else if (!changed.empty()) {
    const std::string text = FormatText(
        "Removal complete.\nThese files were changed since they were installed and were kept:%s", ShortList(changed));
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONWARNING);
  } else {
    MessageBoxA(nullptr, "Removal complete.", "Barcode", MB_OK | MB_ICONINFORMATION);
  }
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
  if (TellMoved(listPath, folders, "repair")) return;
  // A repair puts back only what the removal takes again, and leaves a file alone that another
  // installation took over with the user's consent and that still holds what it installed.
  std::vector<std::string> removalLines;
  std::set<std::string> removed;
  const bool removalKnown = ReadListFile(JoinPath(repairDir, kRemovalList), &removalLines);
  for (const std::string& line : removalLines) {
    if (!line.empty() && line[0] == '/') removed.insert(NativeInstallPath(line));
  }
  const std::vector<KnownInstallation> others = OtherInstallations(folders.program);
  std::vector<std::string> leftAlone, notRestored;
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
      const std::string target = JoinPath(folder, rest);
      if (!folders.Allows(target)) {
        leftAlone.push_back(target);
        continue;
      }
      // A file that still holds what was installed needs nothing.
      const auto recorded = folders.contents.find(target);
      std::string content, copyContent;
      struct stat st;
      if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A folder, link or pipe the user put under the name is theirs now.
        notRestored.push_back(target + ": something else stands there now and was kept (it is no regular file)");
        continue;
      }
      const bool readable = ReadFileContent(target, &content);
      if (recorded != folders.contents.end() && readable && content == recorded->second) continue;
      if (const KnownInstallation* other = InstallationListing(others, target)) {
        const auto theirs = other->contents.find(target);
        if (readable && theirs != other->contents.end() && content == theirs->second) continue;
      }
      if (removalKnown && !removed.count(target)) {
        if (::lstat(target.c_str(), &st) != 0) {
          notRestored.push_back(target + ": it was left to another installation, and this one's removal would not take "
                                         "it away again");
        }
        continue;
      }
      int error = 0;
      if (!ReadFileContent(JoinPath(repairDir, rest), &copyContent, &error)) {
        notRestored.push_back(target + ": " + (error == ENOENT ? std::string("its copy is missing from the repair folder")
                                                               : "its copy in the repair folder cannot be read: " +
                                                                     Reason(error)));
        continue;
      }
      if (recorded != folders.contents.end() && copyContent != recorded->second) {
        notRestored.push_back(target + ": its copy in the repair folder is no longer the file that was installed");
        continue;
      }
      if (!CopyInstallFile(repairDir, folder, rest.c_str(), true)) notRestored.push_back(target + ": it could not be written");
    }
  }
  TellLeftAlone(leftAlone);
  if (notRestored.empty()) {
    MessageBoxA(nullptr, "Repair complete.", "Barcode", MB_OK | MB_ICONINFORMATION);
  } else {
    const std::string text = FormatText("Repair incomplete. These files could not be restored:%s", ShortList(notRestored));
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
  }
}

}  // namespace setup
