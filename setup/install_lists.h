// The two list files that remember an installation, in the repair folder of the program folder:
// "uninstall.lst" (what a removal deletes) and "repair.lst" (the recorded folders and what a
// repair restores).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace setup {

// The longest line the lists hold: a path the file system takes. Every line an installation
// writes is read back whole by its removal; a list with a longer line is not one of ours.
inline constexpr size_t kMaxListLine = 4096;
// The largest list read: a few dozen such lines. A larger file (a damaged or foreign one) is
// refused before it is read, however short its lines.
inline constexpr size_t kMaxListBytes = 1 << 20;

struct InstallLists {
  std::vector<std::string> removal;  // "-c " lines, then the full path of every file the pass put in place
  std::vector<std::string> repair;   // "U name" and "D name"
  // The files this pass created where none was before, and the folders it made: what a failed
  // pass takes away again.
  std::vector<std::string> created;
  std::vector<std::string> createdFolders;
  // Each file this pass wrote over, with the hidden path its earlier entry waits under until the
  // pass is done: a pass taken back puts it back.
  std::vector<std::pair<std::string, std::string>> keptAside;
  // The folders outside the program folder that passes into it made (the drive's folder, a menu
  // folder, a system-files folder elsewhere): the removal takes them away again when empty.
  std::vector<std::string> madeFolders;
  // What each file of the removal list held when it was put in place (ContentRecordOf): a file
  // the user has rewritten since is not the installation's any more.
  std::map<std::string, std::string> contents;
};

// Creates the repair folder and writes repair.lst ("D=" and the system-files folder, "U=" and
// the program folder, then its lines, then one "C <size> <sha-256> <path>" line per recorded
// content and one "F <folder>" line per made folder, which a repair of an earlier setup ignores)
// and, when it holds lines, uninstall.lst (its lines, both list paths and "-r " with the program
// folder). False when a list could not be written whole.
bool WriteInstallLists(const InstallLists& lists, const std::string& programDir, const std::string& systemDir);

// The lines of a list without their line ends (a carriage return before the line feed goes
// too). False when the file cannot be opened, is no regular file (a named pipe would wait for
// a writer), is larger than kMaxListBytes or holds a line longer than kMaxListLine.
bool ReadListFile(const std::string& path, std::vector<std::string>* lines);

// True when the file at path is a list of the installation in programDir: a repair list that
// records it, or a removal list that names its repair list.
bool IsListOf(const std::string& path, const std::string& programDir);

// The "F" lines of a repair list: the folders outside the program folder its passes made.
std::vector<std::string> RecordedMadeFolders(const std::vector<std::string>& repairLines);

// The "C" lines of a repair list: path -> content record. Lists of earlier setups have none.
std::map<std::string, std::string> RecordedContents(const std::vector<std::string>& repairLines);

}  // namespace setup
