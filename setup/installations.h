// The library-edition installations on this computer, each known by its program folder, so
// that installations side by side leave each other working: a removal keeps what another one
// still uses, and points the uninstall entry and "DLL-location" at one that remains.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace setup {

inline constexpr const char* kInstallationsKey = "Software\\Ostrel\\Quellor\\Installations";

struct KnownInstallation {
  std::string program;          // its program folder
  std::string system;           // its system-files folder ("D=" of its repair list)
  std::set<std::string> files;  // what its removal list names
  std::map<std::string, std::string> contents;  // what they held when put in place ("C" lines)
};

// One value per installation in the registry store: the program folder and its removal list.
void RegisterInstallation(const std::string& programDir);
void UnregisterInstallation(const std::string& programDir);

// The registered installations, and the one the uninstall entry names, except the one in
// ownProgram; each only while its lists can be read and record it in its own folder.
std::vector<KnownInstallation> OtherInstallations(const std::string& ownProgram);

// A file that installation keeps after another one that wrote over it (with the user's consent)
// is removed: its record in installation's repair list becomes what the file holds now, so that
// its own removal takes the file as its own.
void HandOverContent(const KnownInstallation& installation, const std::string& path, const std::string& content);

// Folders setup made for another installation that this one still uses: recorded as made for
// it ("F" lines of its repair list), so that its removal takes them away when they are empty.
void HandOverMadeFolders(const KnownInstallation& installation, const std::vector<std::string>& folders);

// The first of them whose removal list names path; null when none does.
const KnownInstallation* InstallationListing(const std::vector<KnownInstallation>& installations,
                                             const std::string& path);

}  // namespace setup
