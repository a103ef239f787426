/*
 * Works out the menu-entry folder from the environment on each call and creates nothing. When the
 * shared folder cannot be written, both ids lead to the same user folder.
 */
#include "setup/special_folders.h"

#include <unistd.h>

#include <cstdlib>

#include "setup/install_paths.h"

namespace setup {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::optional<std::string> UserPrograms() {
  std::string data = Env("XDG_DATA_HOME");
  // A relative value is treated like a missing one, as the XDG rules ask.
  if (data.empty() || data[0] != '/') {
    const std::string home = Env("HOME");
    if (home.empty()) return std::nullopt;
    data = JoinPath(home, ".local/share");
  }
  return JoinPath(data, "applications");
}

// The folder, or the nearest existing folder above it, is writable.
bool MayWriteBelow(std::string folder) {
  while (!folder.empty() && !FolderExists(folder)) folder = ParentFolder(folder);
  return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

std::optional<std::string> CommonPrograms() {
  std::string dirs = Env("XDG_DATA_DIRS");
  // "/a:/b" gives "/a". Without a colon, find returns npos and the whole value is taken; ":/b"
  // gives an empty string and so the default.
  std::string first = dirs.substr(0, dirs.find(':'));
  if (first.empty() || first[0] != '/') first = "/usr/local/share";
  const std::string folder = JoinPath(first, "applications");
  if (MayWriteBelow(folder)) return folder;
  return UserPrograms();
}

}  // namespace

std::optional<std::string> GetSpecialFolderPath(int folderId) {
  if (folderId == CSIDL_PROGRAMS) return UserPrograms();
  if (folderId == CSIDL_COMMON_PROGRAMS) return CommonPrograms();
  return std::nullopt;
}

}  // namespace setup
