// The two list files that remember an installation, in the repair folder of the program folder:
// "uninstall.lst" (what a removal deletes) and "repair.lst" (what a repair restores).
#pragma once

#include <string>
#include <vector>

namespace setup {

// The longest line the lists hold; a longer one is refused when read, never split.
inline constexpr size_t kMaxListLine = 297;

struct InstallLists {
  std::vector<std::string> removal;  // full paths, and "-c " lines
  std::vector<std::string> repair;   // "U name" and "D name"
};

// Creates the repair folder and writes the lists that hold lines: repair.lst with "D=" and the
// system-files folder, "U=" and the program folder, then its lines; uninstall.lst with its
// lines, both list paths and "-r " with the program folder. A failed write is silent.
void WriteInstallLists(const InstallLists& lists, const std::string& programDir, const std::string& systemDir);

// The lines of a list without their line ends (a carriage return before the line feed goes
// too); lines longer than kMaxListLine are left out. False when the file cannot be opened.
bool ReadListFile(const std::string& path, std::vector<std::string>* lines);

}  // namespace setup
