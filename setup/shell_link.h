// The program shortcut: a desktop entry (freedesktop.org Desktop Entry file) in a Programs
// folder stands in for the shell's link object.
#pragma once

#include <string>

namespace setup {

inline constexpr long S_OK = 0;
inline constexpr long E_FAIL = 0x80004005L;

// Writes the entry at linkPath: it starts target (working folder: the target's folder) and
// shows description as its comment. "SetPath failed!" or "SetDescription failed!" when the
// target or the description cannot be written into an entry (a control character would add
// lines of its own); E_FAIL also when the file cannot be saved.
long CreateShellLink(const std::string& target, const std::string& linkPath, const std::string& description);

// The entry for target in the Programs folder of all users or of this user, named after the
// target's file name with its extension replaced by ".desktop". Returns the entry's path
// whether or not saving worked; empty when the folder cannot be found.
std::string CreateProgramShortcut(const std::string& target, const std::string& description, bool allUsers);

// True when the file at path is a menu entry CreateProgramShortcut wrote (for any installation).
bool IsProgramShortcut(const std::string& path);

// Where CreateProgramShortcut puts the entry for target (empty when the folder is unknown).
std::string ProgramShortcutPath(const std::string& target, bool allUsers);

}  // namespace setup
