// Removal and repair of an installation from its lists.
#pragma once

#include <string>

namespace setup {

// Removes what the removal list names ("-U " and its path, or "repair/uninstall.lst" of the
// current directory). It acts only inside the folders the installation recorded in its
// repair.lst beside the list (the program folder that holds the list's repair folder, and the
// system-files folder), and on the test program's shortcut; a path behind a link out of those
// folders, or outside them, is left alone and named in a message. "-c " runs only that program
// folder's print server, with "-u" and no shell, and waits for it. "-r " removes the repair, the
// system-files (when inside) and the program folders when nothing else is left in them. Nothing
// is removed without an uninstall entry or a readable list, and the user is told why; the entry
// is deleted last, when it names this list.
void UninstallFromList(const std::string& commandLine);

// Restores the files that the repair list names from the repair folder, inside the same
// recorded folders; files missing from the repair folder are skipped.
void RepairFromList(const std::string& commandLine);

}  // namespace setup
