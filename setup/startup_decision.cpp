/*
 * Separates looking from judging: GatherStartupFacts queries the uninstall entry and the current
 * directory, and DecideStartup works on those facts alone, so it can be run with made-up ones.
 */
#include "setup/startup_decision.h"

#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"

namespace setup {

StartupChoice DecideStartup(const StartupFacts& facts) {
  StartupChoice choice;
  // In this case the other fields keep their defaults, so installDirectly has to be looked at
  // before them.
  if (!facts.uninstallEntryExists && facts.commandLine.empty()) {
    choice.installDirectly = true;
    return choice;
  }
  choice.removeAllowed = choice.repairAllowed = !facts.commandLine.empty() || facts.removalListInCurrentDir;
  choice.installAllowed = facts.markerInCurrentDir;
  // When both are possible, installing is preselected rather than removal.
  if (choice.installAllowed) choice.preselected = kChoiceInstall;
  else if (choice.removeAllowed) choice.preselected = kChoiceRemove;
  if (!choice.removeAllowed && !choice.repairAllowed && !choice.installAllowed) {
    const std::string command =
        facts.uninstallCommand.empty() ? "setup -U <program folder>/repair/uninstall.lst" : facts.uninstallCommand;
    choice.nothingToChoose =
        "Nothing can be chosen here: this folder holds neither an installation (repair/uninstall.lst) nor the "
        "installation media.\nTo remove or repair Quellor, run " +
        command + "\nTo install it, start setup in the folder of the installation media.";
  }
  return choice;
}

StartupFacts GatherStartupFacts(const std::string& commandLine) {
  StartupFacts facts;
  facts.uninstallEntryExists = UninstallEntryExists();
  facts.commandLine = commandLine;
  // The path is relative, so the answer changes with the current directory.
  facts.removalListInCurrentDir = FileExists(JoinPath(kRepairFolder, kRemovalList));
  facts.markerInCurrentDir = FileExists(kLibraryMarker) || FileExists(kServerMarker);
  facts.uninstallCommand = UninstallEntryCommand();
  return facts;
}

std::string JoinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::string ListPathFromCommandLine(const std::string& commandLine) {
  // rfind from position 0 matches at the start only: "-U /a b/x.lst" gives "/a b/x.lst", while "-u
  // x" comes back whole.
  return commandLine.rfind("-U ", 0) == 0 ? commandLine.substr(3) : commandLine;
}

}  // namespace setup
