// Folders and paths of the installer on the native file system.
#pragma once

#include <string>

namespace setup {

// The one place where a folder reaches the installer: a Windows-style path ("C:\Barcode") is
// mapped by the platform's drive rules, a folder a user typed is taken as it is ("~" and "~/..."
// standing for the home folder, as in a shell); both become
// absolute (against the current directory, which is never changed) with "." and ".." resolved
// and no trailing separator.
std::string NativeInstallPath(const std::string& path);

// dir + "/" + name ("/" only when dir does not end in one).
std::string JoinPath(const std::string& dir, const std::string& name);
std::string ParentFolder(const std::string& path);
std::string FileNameOf(const std::string& path);

// A destination folder as a user types it: "~" and "~/..." lie in the home folder, a
// Windows-style path follows the drive rules, and a relative one lies below the home folder,
// never below the folder setup was started in (the installation media). Empty when a relative
// folder is typed and there is no home folder.
std::string DestinationFolder(const std::string& typed);
// $HOME with its links resolved; empty when it is not an absolute path.
std::string HomeFolder();

// The path with its symbolic links and ".." resolved as far as it exists.
std::string ResolvedPath(const std::string& path);
// True when the entry path names lies below folder, folder is its own real path (an installation
// records its folders so), and no folder between folder and the entry is a symbolic link. The
// entry itself may be a link: deleting or replacing it never reaches its target.
bool LiesInsideUnlinked(const std::string& path, const std::string& folder);
bool SamePath(const std::string& a, const std::string& b);
// Letters compared without regard to case.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// Tested with stat, so without changing the current directory.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// True for a bare file name: no separator, not "." or "..", no control character.
bool IsPlainFileName(const std::string& name);
// True when the text holds a control character (a line break would add lines to a list).
bool HasControlCharacter(const std::string& text);

// A folder no installation may own: the root, the home folder, a folder directly below the root,
// below /usr, /usr/local, /var, /etc or /home (links resolved).
bool IsSystemFolder(const std::string& path);

// Opens the folder one level at a time without following a symbolic link on the way: what is
// written through the descriptor lands in the real folder that was chosen, even when a link
// takes its place later. -1 (errno set) when the path is not absolute or a link is on it.
int OpenRealFolder(const std::string& dir);
// Deletes the file (or the empty folder) through its real folder as OpenRealFolder opens it;
// false with errno set when that fails.
bool RemoveInRealFolder(const std::string& path, bool folder = false);

}  // namespace setup
