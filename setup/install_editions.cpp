#include "setup/install_editions.h"

#include <sys/stat.h>

#include "platform/win32.h"
#include "setup/file_version.h"
#include "setup/install_files.h"
#include "setup/install_names.h"
#include "setup/install_paths.h"
#include "setup/install_settings.h"
#include "setup/message_text.h"
#include "setup/shell_link.h"

namespace setup {

namespace {

enum class RepairCopy { kNone, kOptional, kRequired, kRequiredNotStopping };

struct FileStep {
  const char* name;
  char folder;  // 'U' program folder, 'D' system-files folder (as in the repair lines)
  bool required;
  bool listed;  // adds its removal and repair lines
  RepairCopy repairCopy;
  const char* targetName = nullptr;
};

// False only when a required step failed.
bool RunFileStep(const FileStep& step, const InstallDirectories& dirs, InstallLists* lists) {
  const std::string& to = step.folder == 'U' ? dirs.program : dirs.system;
  if (!CopyInstallFile(dirs.source, to, step.name, !step.required, step.targetName)) return !step.required;
  if (step.listed) {
    lists->removal.push_back(JoinPath(to, step.name));
    lists->repair.push_back(std::string(1, step.folder) + " " + step.name);
  }
  if (step.repairCopy == RepairCopy::kNone) return true;
  const std::string repairDir = JoinPath(dirs.program, kRepairFolder);
  ::mkdir(repairDir.c_str(), 0755);
  const bool copied = CopyInstallFile(dirs.source, repairDir, step.name, step.repairCopy == RepairCopy::kOptional);
  return copied || step.repairCopy != RepairCopy::kRequired;
}

bool RunFileSteps(std::initializer_list<FileStep> steps, const InstallDirectories& dirs, InstallLists* lists) {
  for (const FileStep& step : steps) {
    if (!RunFileStep(step, dirs, lists)) return false;
  }
  return true;
}

bool RunLibraryEdition(const InstallDirectories& dirs, InstallLists* lists) {
  using enum RepairCopy;
  if (!RunFileSteps({{kTestProgram, 'U', true, true, kRequiredNotStopping},
                     {kPlatformLibrary, 'U', true, true, kRequiredNotStopping},
                     {kReadMe, 'U', false, true, kOptional},
                     {kManualPdf, 'U', false, true, kOptional},
                     {kManualDoc, 'U', false, true, kOptional},
                     {kInstaller, 'U', false, false, kNone}},
                    dirs, lists)) {
    return false;
  }
  const std::string dllFolder = JoinPath(dirs.program, "DLL");
  if (EqualIgnoringCase(dllFolder, dirs.system)) ::mkdir(dirs.system.c_str(), 0755);
  if (!RunFileSteps({{kLibrary, 'D', true, true, kRequired}}, dirs, lists)) return false;
  WriteLibraryLocation(dirs.system);
  if (!RunFileSteps({{kCompanionLibrary, 'D', false, true, kOptional}}, dirs, lists)) return false;
  if (!UserInterfaceIsGerman()) {
    MapSettingsToDefaultValues("Settings");
    if (!ComputerNameIsServerName()) {
      RunFileSteps({{kLibrary, 'D', false, false, kNone, kLibrarySecondCopy}}, dirs, lists);
    }
  }
  if (!RunFileSteps({{kDataFile, 'D', true, true, kRequired}, {kDataFile, 'U', true, true, kNone}}, dirs, lists)) {
    return false;
  }
  const std::string shortcut = CreateProgramShortcut(JoinPath(dirs.program, kTestProgram), "Barcode Testframe", true);
  if (!shortcut.empty()) lists->removal.push_back(shortcut);
  return true;
}

bool RunServerEdition(const InstallDirectories& dirs, InstallLists* lists) {
  using enum RepairCopy;
  return RunFileSteps({{kPrintServer, 'U', true, false, kNone},
                       {kReadMe, 'U', false, false, kNone},
                       {kServerManualPdf, 'U', false, false, kNone},
                       {kServerManualDoc, 'U', false, false, kNone},
                       {kDataFile, 'D', true, false, kNone}},
                      dirs, lists);
}

// A destination the lists can hold: named, without control characters, and short enough that
// every list line stays within what the lists are read back with.
bool UsableDestination(const std::string& dir) {
  if (!dir.empty() && dir.size() <= kMaxDestinationLength && !HasControlCharacter(dir)) return true;
  const std::string text = FormatText("Cannot create directory %s !", dir);
  MessageBoxA(nullptr, text.c_str(), "Barcode", MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace

std::string DefaultSystemFilesFolder(const std::string& programDir) { return JoinPath(programDir, "DLL"); }

bool RunEditionSteps(int edition, const InstallDirectories& dirs, InstallLists* lists) {
  *lists = InstallLists();
  if (!UsableDestination(dirs.program) || !UsableDestination(dirs.system)) return false;
  return edition == kLibraryEdition ? RunLibraryEdition(dirs, lists) : RunServerEdition(dirs, lists);
}

void FinishInstallation(int edition, const InstallDirectories& dirs, InstallLists lists, bool serviceInstalled) {
  if (serviceInstalled) lists.removal.insert(lists.removal.begin(), "-c " + JoinPath(dirs.program, kPrintServer));
  WriteInstallLists(lists, dirs.program, dirs.system);
  const std::string removalList = JoinPath(JoinPath(dirs.program, kRepairFolder), kRemovalList);
  if (edition == kLibraryEdition && FileExists(removalList)) WriteUninstallEntry(dirs.program);
}

std::string InstalledVersionText(int edition, const InstallDirectories& dirs) {
  const std::string file =
      edition == kLibraryEdition ? JoinPath(dirs.system, kLibrary) : JoinPath(dirs.program, kPrintServer);
  std::string version;
  return ReadProductVersion(file, &version) ? version : std::string("unknown");
}

}  // namespace setup
