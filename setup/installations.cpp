/*
 * Keeps a registry key with one value per program folder and finds out which of those
 * installations still stand. The registry and the uninstall entry only propose folders;
 * OtherInstallations accepts one when ReadInstallation can read both its lists and the repair list
 * names that same folder. InstallationListing searches that result for the owner of a file. The
 * two hand-over functions then edit the repair list of an installation that stays, so that its own
 * removal later covers what it took over.
 */
#include "setup/installations.h"

#include <algorithm>

#include "platform/win32.h"
#include "setup/install_files.h"
#include "setup/install_lists.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"

namespace setup {

namespace {

std::string RemovalListOf(const std::string& programDir) {
  return JoinPath(JoinPath(programDir, kRepairFolder), kRemovalList);
}

// Read from its own lists; false when they are gone or record another program folder.
bool ReadInstallation(const std::string& programDir, KnownInstallation* found) {
  // May leave found partly filled when it returns false, so the caller must drop it then.
  std::vector<std::string> repair, removal;
  const std::string repairDir = JoinPath(programDir, kRepairFolder);
  if (!ReadListFile(JoinPath(repairDir, kRepairList), &repair) || !ReadListFile(RemovalListOf(programDir), &removal)) {
    return false;
  }
  found->program = programDir;
  bool own = false;
  for (const std::string& line : repair) {
    // Compared as text, so programDir must be absolute and without a trailing separator, as
    // NativeInstallPath returns it. If there are several "U=" lines, the last one decides.
    if (line.rfind("U=", 0) == 0) own = NativeInstallPath(line.substr(2)) == programDir;
    if (line.rfind("D=", 0) == 0) found->system = NativeInstallPath(line.substr(2));
  }
  found->contents = RecordedContents(repair);
  for (const std::string& line : removal) {
    // Only lines starting with "/" are files; the "-c " and "-r " lines fall out here. The paths
    // are normalized because InstallationListing looks them up by exact text.
    if (!line.empty() && line[0] == '/') found->files.insert(NativeInstallPath(line));
  }
  return own;
}

// Replaces the list through its real folder with a new file that follows no link.
bool RewriteList(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  // ReadListFile strips the line ends, so each line gets its line feed back here.
  for (const std::string& line : lines) text += line + "\n";
  return WriteReplacing(ParentFolder(path), FileNameOf(path), text, 0644);
}

}  // namespace

void HandOverContent(const KnownInstallation& installation, const std::string& path, const std::string& content) {
  const std::string repairList = JoinPath(JoinPath(installation.program, kRepairFolder), kRepairList);
  std::vector<std::string> lines;
  if (!ReadListFile(repairList, &lines)) return;
  bool found = false;
  for (std::string& line : lines) {
    if (line.rfind("C ", 0) != 0) continue;
    // Parsing one line at a time ties a record to its line, and the path is split off by the same
    // rules as in ReadInstallation. A line that yields no record stays as it was.
    const auto records = RecordedContents({line});
    if (records.size() == 1 && records.begin()->first == path) {
      line = "C " + content + " " + path;
      found = true;
    }
  }
  // A file without a "C" line gets none added, and the list is then not written at all.
  if (found) RewriteList(repairList, lines);
}

void HandOverMadeFolders(const KnownInstallation& installation, const std::vector<std::string>& folders) {
  const std::string repairList = JoinPath(JoinPath(installation.program, kRepairFolder), kRepairList);
  std::vector<std::string> lines;
  if (!ReadListFile(repairList, &lines)) return;
  for (const std::string& folder : folders) {
    // Whole lines are compared, and the search includes those added in this loop, so a folder
    // given twice is recorded once.
    if (std::find(lines.begin(), lines.end(), "F " + folder) == lines.end()) lines.push_back("F " + folder);
  }
  RewriteList(repairList, lines);
}

void RegisterInstallation(const std::string& programDir) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallationsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The program folder is the value's name, so registering the same folder again replaces its
  // value and adds no second one.
  WriteRegString(key, programDir.c_str(), RemovalListOf(programDir).c_str());
  RegCloseKey(key);
}

void UnregisterInstallation(const std::string& programDir) {
  HKEY key = nullptr;
  // Opened and not created, so that unregistering leaves no new key behind. KEY_READ is needed
  // besides KEY_WRITE because the values are enumerated after the deletion.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallationsKey, 0, KEY_WRITE | KEY_READ, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, programDir.c_str());
  char name[1024];
  DWORD nameSize = sizeof name;
  const bool empty = RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS;
  RegCloseKey(key);
  // The key goes with the last installation: nothing of the product's stays that it made.
  if (empty) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kInstallationsKey);
}

std::vector<KnownInstallation> OtherInstallations(const std::string& ownProgram) {
  std::vector<std::string> programs;
  // The entry's first: when it names an installation that remains, that one takes over.
  const std::string entryList = UninstallEntryListPath();
  // Two steps up lead from the list to its program folder: "/opt/q/repair/uninstall.lst",
  // "/opt/q/repair", "/opt/q".
  if (!entryList.empty()) programs.push_back(ParentFolder(ParentFolder(NativeInstallPath(entryList))));
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallationsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char name[1024];
      // Set anew in every round, because the call replaces it with the length of the name it
      // found; a short name would otherwise shrink the room for the next.
      DWORD nameSize = sizeof name;
      if (RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      programs.push_back(name);
    }
    RegCloseKey(key);
  }
  std::vector<KnownInstallation> others;
  for (const std::string& program : programs) {
    // Links are resolved for this comparison, so the own installation is left out even when it is
    // registered under another spelling of its folder.
    if (program.empty() || program[0] != '/' || SamePath(program, ownProgram)) continue;
    bool seen = false;
    // The entry's installation is normally registered too and so turns up twice; the first one
    // stays, which keeps it at the front.
    for (const KnownInstallation& other : others) seen = seen || other.program == program;
    KnownInstallation found;
    if (!seen && ReadInstallation(program, &found)) others.push_back(found);
  }
  return others;
}

const KnownInstallation* InstallationListing(const std::vector<KnownInstallation>& installations,
                                             const std::string& path) {
  for (const KnownInstallation& installation : installations) {
    // The result points into the caller's vector and holds only while that is unchanged. When
    // several installations list the file, the earliest wins, so the order OtherInstallations
    // gives decides who takes it over.
    if (installation.files.count(path)) return &installation;
  }
  return nullptr;
}

}  // namespace setup
