// Removal and repair of an installation from its lists.
#pragma once

#include <string>

namespace setup {

// Removes what the removal list names ("-U " and its path, or "repair/uninstall.lst" of the
// current directory). It acts only inside the folders the installation recorded in its
// repair.lst beside the list (the program folder that holds the list's repair folder, and the
// system-files folder, where only the names an installation puts there), and on the test
// program's shortcut; a path behind a link out of those folders, or outside them, is left alone
// and named in a message. A file that no longer holds what was installed is kept, and so is one
// that another installation's list names. "-c " runs only that program folder's print server,
// with "-u" and no shell, and waits for it. "-r " removes the repair, the system-files (when
// inside) and the program folders when nothing else is left in them. The lists, the menu entry
// and the uninstall entry go last, and only when every other file could be deleted, so that a
// removal that failed can run again; one message tells the result. The uninstall entry and
// "DLL-location" are handed to an installation that remains.
void UninstallFromList(const std::string& commandLine);

// Restores the files that the repair list names from the repair folder, inside the same
// recorded folders: those missing or no longer holding what was installed, from a copy that
// still holds it. One message tells the result, with the files not restored and why.
void RepairFromList(const std::string& commandLine);

}  // namespace setup
