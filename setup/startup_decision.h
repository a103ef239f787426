// What setup offers when it starts: a direct installation, or the choice between removing,
// repairing and installing.
#pragma once

#include <string>

namespace setup {

inline constexpr int kChoiceNone = -1;
inline constexpr int kChoiceRemove = 0;
inline constexpr int kChoiceRepair = 1;
inline constexpr int kChoiceInstall = 2;

struct StartupFacts {
  bool uninstallEntryExists = false;
  std::string commandLine;
  bool removalListInCurrentDir = false;  // "repair/uninstall.lst"
  bool markerInCurrentDir = false;       // either edition's marker file
  std::string uninstallCommand;          // the entry's command, when it has one
};

struct StartupChoice {
  bool installDirectly = false;
  bool removeAllowed = false;
  bool repairAllowed = false;
  bool installAllowed = false;
  int preselected = kChoiceNone;
  // Why nothing can be chosen, and what to do instead; empty when something can.
  std::string nothingToChoose;
};

StartupChoice DecideStartup(const StartupFacts& facts);

// The facts as they are now: the registry, and files in the current directory.
StartupFacts GatherStartupFacts(const std::string& commandLine);

// The command line's arguments joined by blanks, as one Windows command line.
std::string JoinCommandLine(int argc, char** argv);

// The list path of a "-U" command line: the leading switch "-U " is removed, and only that;
// the rest is the path, blanks included.
std::string ListPathFromCommandLine(const std::string& commandLine);

}  // namespace setup
