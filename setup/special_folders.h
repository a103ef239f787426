// The shell's special folders that the installer needs, on a Linux desktop: the Programs
// folders are the "applications" folders of the XDG base directories, where desktops read
// their menu entries.
#pragma once

#include <optional>
#include <string>

namespace setup {

inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;

// CSIDL_PROGRAMS: $XDG_DATA_HOME/applications (default ~/.local/share/applications).
// CSIDL_COMMON_PROGRAMS: the first folder of $XDG_DATA_DIRS (default /usr/local/share) joined
// with "applications" when this process may write there; otherwise the user's own folder, as an
// installer without administrator rights installs for its user. Nothing for other ids, or when
// neither the variables nor HOME name a folder. The folder need not exist yet.
std::optional<std::string> GetSpecialFolderPath(int folderId);

}  // namespace setup
