#include "setup/install_editions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <vector>

#include "platform/win32.h"
#include "setup/file_version.h"
#include "setup/install_files.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"
#include "setup/installations.h"
#include "setup/message_text.h"
#include "setup/shell_link.h"

namespace setup {

namespace {

enum class RepairCopy { kNone, kOptional, kRequired, kRequiredNotStopping };

struct FileStep {
  const char* name;
  char folder;  // 'U' program folder, 'D' system-files folder (as in the repair lines)
  bool required;
  bool listed;  // adds its repair line
  RepairCopy repairCopy;
  const char* targetName = nullptr;
  bool staysOutsideProgramFolder = false;  // a removal leaves it where it lies outside the program folder
};

// The source of name on the media, under its name or its "_" name; empty when neither is there.
std::string SourcePath(const std::string& sourceDir, const char* name) {
  std::string path = JoinPath(sourceDir, name);
  if (FileExists(path)) return path;
  path.back() = '_';
  return FileExists(path) ? path : std::string();
}

// The target counts only as the regular file it is: a link, folder or named pipe under its name
// is never the same file (and a pipe, opened to be read, would wait for a writer).
bool SameBytes(const std::string& source, const std::string& target) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  std::ifstream first(source, std::ios::binary);
  struct stat st;
  bool same = first && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char theirs[65536], ours[sizeof theirs];
  while (same) {
    const ssize_t n = ::read(fd, theirs, sizeof theirs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) same = false;
    if (n <= 0) break;
    same = first.read(ours, n).gcount() == n && std::equal(theirs, theirs + n, ours);
  }
  same = same && first.peek() == std::ifstream::traits_type::eof();
  ::close(fd);
  return same;
}

// Earlier files a stopped pass set aside that could not be put back: they stay, named.
void TellSetAside(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const std::string text = FormatText(
      "A setup that was stopped before it was done set these earlier files aside. They were kept under these names:%s",
      ShortList(paths));
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONWARNING);
}

// One pass of the steps: where they go, and which files in the way are this product's.
struct Pass {
  const InstallDirectories& dirs;
  InstallLists* lists;
  std::vector<std::string> owned;                // what the earlier installation in the program folder recorded
  std::map<std::string, std::string> ownedContents;  // and what those files held then
  std::vector<KnownInstallation> others;         // the other installations beside this one
  std::vector<std::string> notShared;            // files the user left to another installation alone

  bool Owned(const std::string& target) const {
    return std::find(owned.begin(), owned.end(), target) != owned.end() ||
           std::find(lists->removal.begin(), lists->removal.end(), target) != lists->removal.end();
  }

  // Put there by the earlier installation in the program folder or by another one.
  bool OursOrAnothers(const std::string& target) const {
    return Owned(target) || InstallationListing(others, target) != nullptr;
  }

  // An earlier file of ours that still holds what was put there (earlier lists recorded nothing).
  bool Unchanged(const std::string& target) const {
    const auto recorded = ownedContents.find(target);
    if (recorded == ownedContents.end()) return true;
    std::string content;
    return ReadFileContent(target, &content) && content == recorded->second;
  }

  bool Ask(const std::string& question) const {
    return MessageBoxA(nullptr, question.c_str(), "Are you sure?", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
  }

  // A file that holds what setup put at target: the media's, the earlier installation's or
  // another installation's record of it.
  bool HoldsSetups(const std::string& target, const std::string& source, const std::string& path) const {
    std::string content, sourceContent;
    if (!ReadFileContent(path, &content)) return false;
    if (!source.empty() && ReadFileContent(source, &sourceContent) && content == sourceContent) return true;
    const auto earlier = ownedContents.find(target);
    if (earlier != ownedContents.end() && earlier->second == content) return true;
    return std::any_of(others.begin(), others.end(), [&](const KnownInstallation& other) {
      const auto theirs = other.contents.find(target);
      return theirs != other.contents.end() && theirs->second == content;
    });
  }

  // The wizard goes back to the folders: the user must know why.
  void TellKept(const std::string& target) const {
    const std::string text = FormatText(
        "%s\nwas kept, but the installation needs this file. Nothing was installed.\nPlease choose other "
        "folders, or let setup write over it.",
        target);
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONINFORMATION);
  }

  // The lists already in the program folder are an earlier installation's only when its repair
  // list records this very folder: then what they name, as long as it holds what was installed,
  // is written over without a question. Any other lists are the user's files. One folder holds
  // one edition: the lists of two would replace each other's, and one removal could no longer
  // remove both.
  bool TakeEarlierLists(int edition) {
    const std::string repairDir = JoinPath(dirs.program, kRepairFolder);
    const std::string repairList = JoinPath(repairDir, kRepairList), removalList = JoinPath(repairDir, kRemovalList);
    for (const std::string& list : {repairList, removalList}) {
      TellSetAside(RecoverKeptAside(list, [&](const std::string& path) { return IsListOf(path, dirs.program); }));
    }
    std::vector<std::string> repairLines, removalLines;
    const bool ours = ReadListFile(repairList, &repairLines) && RecordsFolder(repairLines, dirs.program);
    const bool removalRead = ours && ReadListFile(removalList, &removalLines);
    if (ours) {
      ownedContents = RecordedContents(repairLines);
      // Made by the earlier pass into this folder: still the installation's to take away.
      lists->madeFolders = RecordedMadeFolders(repairLines);
      for (const std::string& line : removalLines) {
        if (!line.empty() && line[0] == '/') owned.push_back(NativeInstallPath(line));
      }
      const int other = edition == kLibraryEdition ? kServerEdition : kLibraryEdition;
      if (Owned(JoinPath(dirs.program, MainProgram(other)))) {
        const std::string text = FormatText(
            "%s\nholds the installation of the %s. Each edition needs a folder of its own.\nPlease choose another "
            "folder for the %s.",
            dirs.program, ProductText(other), ProductText(edition));
        MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
        return false;
      }
    }
    for (const auto& [list, installations] : {std::pair{repairList, ours}, std::pair{removalList, removalRead}}) {
      struct stat st;
      if (installations || ::lstat(list.c_str(), &st) != 0) continue;
      if (!Ask(FormatText("%s\nwas not put there by this setup. Write over it?", list))) {
        TellKept(list);
        return false;
      }
    }
    return true;
  }

  static bool RecordsFolder(const std::vector<std::string>& repairLines, const std::string& program) {
    std::string recorded;
    for (const std::string& line : repairLines) {
      if (line.rfind("U=", 0) == 0) recorded = NativeInstallPath(line.substr(2));
    }
    return recorded == program;
  }

  static const char* MainProgram(int edition) { return edition == kLibraryEdition ? kTestProgram : kPrintServer; }

  // A file this pass has already put in place: written over again, it has nothing to keep.
  bool WrittenByThisPass(const std::string& target) const {
    return std::find(lists->created.begin(), lists->created.end(), target) != lists->created.end() ||
           std::any_of(lists->keptAside.begin(), lists->keptAside.end(),
                       [&](const auto& kept) { return kept.first == target; });
  }

  // The answer to a file in the way: write over it, keep it (and leave it unrecorded), or keep
  // it and fail. Another installation's file is not taken over without a question naming it.
  enum class InTheWay { kWriteOver, kLeave, kRefuse };
  // refusalStops: keeping the file ends the pass, so the user is told why.
  InTheWay Decide(const std::string& target, const std::string& source, bool refusalStops, bool* recorded) {
    // Ours, as installed (shared too, when an earlier pass was allowed to): no question.
    if (Owned(target) && Unchanged(target)) return InTheWay::kWriteOver;
    const bool same = SameBytes(source, target);
    if (const KnownInstallation* other = InstallationListing(others, target)) {
      if (same) {
        if (!*recorded) return InTheWay::kLeave;
        *recorded = Ask(FormatText(
            "%s\nbelongs to the installation of Quellor in %s too. Share it with that installation?\nA shared file is "
            "removed with the last installation that uses it; No leaves it to that installation alone.",
            target, other->program));
        if (!*recorded) notShared.push_back(target);
        return InTheWay::kLeave;
      }
      if (Ask(FormatText("%s\nbelongs to the installation of Quellor in %s. Write over it?", target, other->program))) {
        return InTheWay::kWriteOver;
      }
    } else if (Owned(target)) {
      if (same || Ask(FormatText("%s\nwas changed since it was installed. Write over it?", target))) {
        return InTheWay::kWriteOver;
      }
    } else if (same || Ask(FormatText("%s\nwas not put there by this setup. Write over it?", target))) {
      return InTheWay::kWriteOver;
    }
    if (refusalStops) TellKept(target);
    return InTheWay::kRefuse;
  }

  // Copies one file and records it with what it holds.
  bool Copy(const std::string& targetDir, const char* name, bool optional, const char* targetName, bool recorded,
            bool refusalStops) {
    const std::string target = JoinPath(targetDir, targetName ? targetName : name);
    const std::string source = SourcePath(dirs.source, name);
    // What a pass stopped half-way wrote over is the user's again before anything is asked.
    TellSetAside(RecoverKeptAside(target, [&](const std::string& path) { return HoldsSetups(target, source, path); }));
    struct stat st;
    const bool existed = ::lstat(target.c_str(), &st) == 0;
    if (existed && !source.empty()) {
      switch (Decide(target, source, refusalStops, &recorded)) {
        case InTheWay::kRefuse: return false;
        case InTheWay::kLeave: return Record(target, recorded);
        case InTheWay::kWriteOver: break;
      }
    }
    // What lay there waits aside until the pass is done.
    std::string kept;
    const bool keep = existed && !WrittenByThisPass(target);
    if (!CopyInstallFile(dirs.source, targetDir, name, optional, targetName, &lists->createdFolders,
                         keep ? &kept : nullptr)) {
      return false;
    }
    if (!existed) lists->created.push_back(target);
    if (!kept.empty()) lists->keptAside.emplace_back(target, kept);
    return Record(target, recorded);
  }

  bool Record(const std::string& target, bool recorded) {
    if (!recorded) return true;
    if (std::find(lists->removal.begin(), lists->removal.end(), target) == lists->removal.end()) {
      lists->removal.push_back(target);
    }
    std::string content;
    if (ReadFileContent(target, &content)) lists->contents[target] = content;
    return true;
  }

  // What an earlier pass put in place and is still as it was stays in the lists while this pass
  // does not replace it.
  void KeepEarlierListing(const std::string& path) {
    struct stat st;
    if (std::find(owned.begin(), owned.end(), path) != owned.end() && ::lstat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && Unchanged(path)) {
      Record(path, true);
    }
  }

  // What the earlier pass into this folder put in place and this pass did not take over (the
  // system files in the folder it used before, a document the media no longer holds) stays
  // listed while it is as installed: else nothing would ever remove it.
  void KeepEarlierListings() {
    const std::string repairDir = JoinPath(dirs.program, kRepairFolder);
    for (const std::string& path : owned) {
      if (path == JoinPath(repairDir, kRepairList) || path == JoinPath(repairDir, kRemovalList) ||
          std::find(notShared.begin(), notShared.end(), path) != notShared.end() ||
          std::find(lists->removal.begin(), lists->removal.end(), path) != lists->removal.end() ||
          !ownedContents.count(path)) {
        continue;
      }
      KeepEarlierListing(path);
    }
  }

  // False only when a required step failed.
  bool Run(const FileStep& step) {
    const std::string& to = step.folder == 'U' ? dirs.program : dirs.system;
    const bool recorded = !step.staysOutsideProgramFolder || LiesInsideUnlinked(JoinPath(to, "x"), dirs.program);
    if (!Copy(to, step.name, !step.required, step.targetName, recorded, step.required)) {
      // The user kept their own file: the earlier pass's copy of it in the repair folder stays
      // listed, so that the removal still takes it.
      if (step.repairCopy != RepairCopy::kNone) {
        KeepEarlierListing(JoinPath(JoinPath(dirs.program, kRepairFolder), step.name));
      }
      return !step.required;
    }
    if (step.listed) lists->repair.push_back(std::string(1, step.folder) + " " + step.name);
    if (step.repairCopy == RepairCopy::kNone) return true;
    const std::string repairDir = JoinPath(dirs.program, kRepairFolder);
    if (!FolderExists(repairDir) && ::mkdir(repairDir.c_str(), 0755) == 0) lists->createdFolders.push_back(repairDir);
    const bool copied = Copy(repairDir, step.name, step.repairCopy == RepairCopy::kOptional, nullptr, true,
                             step.repairCopy == RepairCopy::kRequired);
    return copied || step.repairCopy != RepairCopy::kRequired;
  }

  bool Run(std::initializer_list<FileStep> steps) {
    for (const FileStep& step : steps) {
      if (!Run(step)) return false;
    }
    return true;
  }
};

bool RunLibraryEdition(Pass& pass) {
  using enum RepairCopy;
  const InstallDirectories& dirs = pass.dirs;
  if (!pass.Run({{kTestProgram, 'U', true, true, kRequiredNotStopping},
                 {kPlatformLibrary, 'U', true, true, kRequiredNotStopping},
                 {kReadMe, 'U', false, true, kOptional},
                 {kManualPdf, 'U', false, true, kOptional},
                 {kManualDoc, 'U', false, true, kOptional},
                 {kInstaller, 'U', false, false, kNone}})) {
    return false;
  }
  const std::string dllFolder = JoinPath(dirs.program, "DLL");
  if (EqualIgnoringCase(dllFolder, dirs.system) && !FolderExists(dirs.system) && FolderExists(dirs.program) &&
      ::mkdir(dirs.system.c_str(), 0755) == 0) {
    pass.lists->createdFolders.push_back(dirs.system);
  }
  if (!pass.Run({{kLibrary, 'D', true, true, kRequired}})) return false;
  if (!pass.Run({{kCompanionLibrary, 'D', false, true, kOptional}})) return false;
  if (!UserInterfaceIsGerman()) {
    MapSettingsToDefaultValues("Settings");
    if (!ComputerNameIsServerName()) pass.Run({{kLibrary, 'D', false, false, kNone, kLibrarySecondCopy, true}});
  }
  if (!pass.Run({{kDataFile, 'D', true, true, kRequired}, {kDataFile, 'U', true, true, kNone}})) return false;
  const std::string target = JoinPath(dirs.program, kTestProgram);
  // A shortcut path the lists cannot hold cannot be made either.
  const std::string shortcut = ProgramShortcutPath(target, true);
  if (!shortcut.empty() && shortcut.size() <= kMaxListLine) {
    // The menu folders the entry needs and that are not there yet, outermost first.
    std::vector<std::string> missing;
    for (std::string folder = ParentFolder(shortcut); !folder.empty() && folder != "/" && !FolderExists(folder);
         folder = ParentFolder(folder)) {
      missing.insert(missing.begin(), folder);
    }
    // Through its real folder: the desktop's folder may lie behind links.
    const std::string real = JoinPath(ResolvedPath(ParentFolder(shortcut)), FileNameOf(shortcut));
    TellSetAside(RecoverKeptAside(real, IsProgramShortcut));
    struct stat st;
    std::string kept;
    if (::lstat(real.c_str(), &st) != 0) {
      pass.lists->created.push_back(real);
    } else if (!pass.OursOrAnothers(shortcut) && !pass.OursOrAnothers(real) &&
               !pass.Ask(FormatText("%s\nwas not put there by this setup. Write over it?", real))) {
      return true;  // the user's own entry stays, and the installation has none
    } else if (!KeepAside(real, &kept)) {
      return true;  // an entry that cannot be put back is left as it is
    }
    if (!kept.empty()) pass.lists->keptAside.emplace_back(real, kept);
    pass.lists->createdFolders.insert(pass.lists->createdFolders.end(), missing.begin(), missing.end());
    pass.lists->removal.push_back(CreateProgramShortcut(target, "Barcode Testframe", true));
  }
  return true;
}

bool RunServerEdition(Pass& pass) {
  using enum RepairCopy;
  return pass.Run({{kPrintServer, 'U', true, false, kNone},
                   {kReadMe, 'U', false, false, kNone},
                   {kServerManualPdf, 'U', false, false, kNone},
                   {kServerManualDoc, 'U', false, false, kNone},
                   {kDataFile, 'D', true, false, kNone}});
}

// A destination the lists can hold: named, absolute, without control characters, and short
// enough that every list line stays within what the lists are read back with.
bool UsableDestination(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/' && dir.size() <= kMaxDestinationLength && !HasControlCharacter(dir)) {
    const std::string real = ResolvedPath(dir), home = HomeFolder();
    if (!IsSystemFolder(real)) return true;
    // Removal and repair act on the whole folder: it must be one of the installation's own.
    const std::string text = FormatText(
        "%s cannot hold the installation: it is the root, the home folder or a folder of the system.\nPlease choose a "
        "folder of its own, for example %s.",
        dir, JoinPath(home.empty() ? std::string("/opt") : home, "quellor"));
    MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
    return false;
  }
  const std::string text = FormatText("Cannot create directory %s !", dir);
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
  return false;
}

// Takes away what a failed pass created: its files, then puts back what it wrote over, then its
// folders when they are empty; never through a link that took the place of one of its folders.
void UndoPass(const InstallLists& lists) {
  for (const std::string& file : lists.created) RemoveInRealFolder(file);
  for (auto kept = lists.keptAside.rbegin(); kept != lists.keptAside.rend(); ++kept) PutBack(kept->first, kept->second);
  for (auto folder = lists.createdFolders.rbegin(); folder != lists.createdFolders.rend(); ++folder) {
    RemoveInRealFolder(*folder, true);
  }
}

}  // namespace

std::string DefaultSystemFilesFolder(const std::string& programDir) { return JoinPath(programDir, "DLL"); }

const char* ProductText(int edition) {
  return edition == kLibraryEdition ? "Quellor for SAPLPD and SAPSprint" : "Trevant Server";
}

bool RunEditionSteps(int edition, InstallDirectories& dirs, InstallLists* lists) {
  *lists = InstallLists();
  if (!UsableDestination(dirs.program) || !UsableDestination(dirs.system)) return false;
  dirs.program = ResolvedPath(dirs.program);
  dirs.system = ResolvedPath(dirs.system);
  Pass pass{dirs, lists, {}, {}, OtherInstallations(dirs.program), {}};
  if (!pass.TakeEarlierLists(edition)) return false;
  if (!dirs.drive.empty() && !FolderExists(dirs.drive) &&
      (LiesInsideUnlinked(dirs.program, dirs.drive) || LiesInsideUnlinked(dirs.system, dirs.drive)) &&
      ::mkdir(dirs.drive.c_str(), 0755) == 0) {
    lists->createdFolders.push_back(dirs.drive);
  }
  const bool done = edition == kLibraryEdition ? RunLibraryEdition(pass) : RunServerEdition(pass);
  if (done) pass.KeepEarlierListings();
  else UndoPass(*lists);
  return done;
}

bool FinishInstallation(int edition, const InstallDirectories& dirs, InstallLists& lists, bool serviceInstalled) {
  if (serviceInstalled) lists.removal.insert(lists.removal.begin(), "-c " + JoinPath(dirs.program, kPrintServer));
  const std::string repairDir = JoinPath(dirs.program, kRepairFolder);
  const std::string removalList = JoinPath(repairDir, kRemovalList);
  if (!FolderExists(repairDir)) lists.createdFolders.push_back(repairDir);
  for (const std::string& folder : lists.createdFolders) {
    if (folder != dirs.program && !LiesInsideUnlinked(folder, dirs.program) &&
        std::find(lists.madeFolders.begin(), lists.madeFolders.end(), folder) == lists.madeFolders.end()) {
      lists.madeFolders.push_back(folder);
    }
  }
  // The program folder of another installation that this one lies in: whichever goes last takes
  // it away when it is empty.
  for (std::string folder = ParentFolder(dirs.program); folder.size() > 1; folder = ParentFolder(folder)) {
    if (IsListOf(JoinPath(JoinPath(folder, kRepairFolder), kRepairList), folder) &&
        std::find(lists.madeFolders.begin(), lists.madeFolders.end(), folder) == lists.madeFolders.end()) {
      lists.madeFolders.push_back(folder);
    }
  }
  // The earlier lists wait aside until the new ones are in place.
  bool kept = true;
  for (const std::string& list : {JoinPath(repairDir, kRepairList), removalList}) {
    if (list == removalList && lists.removal.empty()) continue;  // not written
    struct stat st;
    std::string earlier;
    if (::lstat(list.c_str(), &st) != 0) lists.created.push_back(list);
    else if (!KeepAside(list, &earlier)) kept = false;
    if (!earlier.empty()) lists.keptAside.emplace_back(list, earlier);
  }
  if (!kept || !WriteInstallLists(lists, dirs.program, dirs.system)) {
    // Without its lists nothing could ever remove the installation.
    UndoPass(lists);
    const std::string text = FormatText("%s\nThe files of this installation were removed again.", removalList);
    MessageBoxA(nullptr, text.c_str(), "Cannot create file", MB_OK | MB_ICONERROR);
    return false;
  }
  for (const auto& [target, earlier] : lists.keptAside) LetGo(earlier);
  if (edition == kLibraryEdition) {
    // Only now: a pass that was taken back must leave programs pointing at the library they had.
    WriteLibraryLocation(dirs.system);
    WriteUninstallEntry(dirs.program);
    RegisterInstallation(dirs.program);
  }
  return true;
}

bool RecordServiceRemoval(const InstallDirectories& dirs, InstallLists lists) {
  const std::string server = JoinPath(dirs.program, kPrintServer);
  lists.removal.insert(lists.removal.begin(), "-c " + server);
  if (WriteInstallLists(lists, dirs.program, dirs.system)) return true;
  const std::string text = FormatText(
      "%s\nThe service was installed, but this list cannot name its removal. Before removing the installation, run "
      "\"%s\" -u.",
      JoinPath(JoinPath(dirs.program, kRepairFolder), kRemovalList), server);
  MessageBoxA(nullptr, text.c_str(), "Cannot create file", MB_OK | MB_ICONERROR);
  return false;
}

std::string InstalledVersionText(int edition, const InstallDirectories& dirs) {
  const std::string file =
      edition == kLibraryEdition ? JoinPath(dirs.system, kLibrary) : JoinPath(dirs.program, kPrintServer);
  std::string version;
  return ReadProductVersion(file, &version) ? version : std::string("unknown");
}

}  // namespace setup
