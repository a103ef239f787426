// The installation steps of the two editions: which file goes where, what the lists remember.
#pragma once

#include <cstddef>
#include <string>

#include "setup/install_lists.h"

namespace setup {

inline constexpr int kLibraryEdition = 1;
inline constexpr int kServerEdition = 2;

// The longest destination folder, in characters.
inline constexpr size_t kMaxDestinationLength = 200;

// Held by the destination dialog for the whole run: where setup was started, where the
// programs go, where the library and its data file go (all native folders).
struct InstallDirectories {
  std::string source;
  std::string program;
  std::string system;
  // The folder of the drive the offered folders lie on, when setup offered one: on Windows a
  // drive always exists; here its folder is made once something is installed below it.
  std::string drive;
};

// Where the library and its data file go unless the user says otherwise: the folder "DLL" of
// the program folder.
std::string DefaultSystemFilesFolder(const std::string& programDir);

// The edition's product text, as the wizard shows it.
const char* ProductText(int edition);

// One pass of the edition's file steps (plus, for edition 1, the INI keys, the language
// mapping and the shortcut). lists is started afresh; the destinations become their real paths,
// which the lists record. False when a destination is empty, relative, too long, holds a control
// character or is the root or the home folder itself, or holds the other edition's installation,
// or when a required step failed: what the pass created is removed again, what it wrote over is
// put back, and the user goes back to the destination dialog. A file that lies in the way is
// written over only when the user agrees, unless the earlier installation in the program folder
// put it there and it still holds what was installed; lists there count as that installation's
// only when they record this folder (others are asked about like any file in the way). A file
// that another installation's list names is shared or written over only after a question naming
// it. What the pass wrote over waits aside until FinishInstallation is done.
bool RunEditionSteps(int edition, InstallDirectories& dirs, InstallLists* lists);

// Before the pass is called complete: the service line at the head of the removal list (when
// serviceInstalled), the list files, and for edition 1 "DLL-location", the uninstall entry
// (written only once the removal list it names is in place) and the installation's record among
// the installations. When a list cannot be written, the pass is taken back (with a message) and
// the result is false. lists gains what was written (the folders setup made), so that a later
// RecordServiceRemoval keeps it.
bool FinishInstallation(int edition, const InstallDirectories& dirs, InstallLists& lists, bool serviceInstalled);

// After the service was installed at the end of a finished pass: its removal at the head of the
// removal list. False, with a message that says how to remove the service, when the list cannot
// be written.
bool RecordServiceRemoval(const InstallDirectories& dirs, InstallLists lists);

// The product version of what was installed (the library for edition 1, the print server for
// edition 2), or "unknown".
std::string InstalledVersionText(int edition, const InstallDirectories& dirs);

}  // namespace setup
