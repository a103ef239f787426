// Removal and repair of an installation from its lists.
#pragma once

#include <string>

namespace setup {

// Removes what the removal list names ("-U " and its path, or "repair/uninstall.lst" of the
// current directory). It acts only inside the folders the installation recorded: the program
// folder that holds the list's repair folder, the system-files folder of "DLL-location" in
// "Barcode.ini", and the test program's shortcut. "-c " runs only that program folder's print
// server, with "-u" and no shell, and waits for it. "-r " removes the program folder's own
// files and then the repair and program folders when nothing else is left in them. Nothing is
// removed without an uninstall entry; the entry is deleted last, when it names this list.
void UninstallFromList(const std::string& commandLine);

// Restores the files that the repair list names from the repair folder, inside the same
// recorded folders; files missing from the repair folder are skipped.
void RepairFromList(const std::string& commandLine);

}  // namespace setup
