// Font matches kept between processes. Starting fontconfig parses its whole configuration: ten
// milliseconds and more, most of the time of a print job that a host runs as a process of its
// own. Its answers change only when what it reads changes, so a process that finds the answers
// of an earlier one, with every configuration file, configuration folder and font folder as it
// was then and the same environment, takes them without starting it. Anything else (no cache
// folder, a changed stamp, a face file that no longer opens) goes to fontconfig as before.
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/sys_internal.h"

namespace quellor::gdi {
namespace {

constexpr const char* kHeader = "quellor font matches 1";
// A few hundred lines in use: a larger file is no cache of ours, and is not read.
constexpr size_t kMaxCacheBytes = size_t{1} << 20;

struct Store {
  bool loaded = false;
  std::string path;  // empty: no cache folder
  std::string fileStamp;  // the stamp of the file read, when it still holds
  std::string stamp;      // what this process's fontconfig read (built once it runs)
  std::map<std::string, FontFile> matches;
};

Store& TheStore() {
  static Store& store = *new Store();  // kept for the life of the process
  return store;
}

std::string CacheFile() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/quellor/font-matches";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.cache/quellor/font-matches";
  return std::string();
}

bool Storable(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

// The environment that fontconfig reads: its own variables, the folders it derives its user
// files from, and the locale that gives a match's language.
std::string EnvironmentLine() {
  static const char* const kNames[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                                       "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                       "LC_ALL", "LC_CTYPE", "LANG"};
  std::string line = "env " + std::to_string(FcGetVersion());
  for (const char* name : kNames) {
    const char* value = std::getenv(name);
    line += '\t';
    // Appended piece by piece: GCC 12 warns falsely about overlap for "=" + std::string.
    line += value ? '=' : '-';
    if (value) line += value;
  }
  return line;
}

std::string PathLine(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "path - " + path;
  return "path " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "." +
         std::to_string(st.st_size) + " " + path;
}

void AddPaths(FcStrList* list, std::vector<std::string>* paths, bool withFolder) {
  if (!list) return;
  while (FcChar8* p = FcStrListNext(list)) {
    const std::string path = reinterpret_cast<const char*>(p);
    paths->push_back(path);
    if (withFolder) paths->push_back(sys::DirName(path));
  }
  FcStrListDone(list);
}

// What the running fontconfig read: its configuration files with their folders (a file added
// to a folder shows there), the folders it was told to scan and those it scanned, and the user
// configuration files it would read if they existed.
std::string CurrentStamp() {
  std::vector<std::string> paths;
  AddPaths(FcConfigGetConfigFiles(nullptr), &paths, true);
  AddPaths(FcConfigGetConfigDirs(nullptr), &paths, false);
  AddPaths(FcConfigGetFontDirs(nullptr), &paths, false);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string config = xdg && *xdg ? xdg : (home ? std::string(home) + "/.config" : std::string());
  if (!config.empty()) paths.push_back(config + "/fontconfig");
  if (home) {
    paths.push_back(std::string(home) + "/.fonts.conf");
    paths.push_back(std::string(home) + "/.fonts.conf.d");
  }
  std::string stamp = EnvironmentLine() + "\n";
  std::set<std::string> seen;  // a folder holds many of the files
  for (const std::string& path : paths) {
    if (!Storable(path)) return std::string();
    if (seen.insert(path).second) stamp += PathLine(path) + "\n";
  }
  return stamp;
}

// Reads the cache file once; its matches count when its stamp still holds.
void Load(Store& store) {
  store.loaded = true;
  store.path = CacheFile();
  if (store.path.empty()) return;
  const DWORD lastError = GetLastError();
  std::string text;
  const bool read = sys::ReadWholeFile(store.path, &text, kMaxCacheBytes);
  SetLastError(lastError);
  if (!read) return;
  std::istringstream in(std::move(text));
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return;
  if (!std::getline(in, line) || line != EnvironmentLine()) return;
  std::string stamp = line + "\n";
  std::map<std::string, FontFile> matches;
  while (std::getline(in, line)) {
    if (line.rfind("path ", 0) == 0) {
      const size_t space = line.find(' ', 5);
      if (space == std::string::npos || PathLine(line.substr(space + 1)) != line) return;
      stamp += line + "\n";
    } else if (line.rfind("match ", 0) == 0) {
      // match KEY<tab>INDEX<tab>FILE
      const size_t tab1 = line.find('\t', 6), tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
      if (tab2 == std::string::npos) return;
      FontFile file{line.substr(tab2 + 1), std::atoi(line.substr(tab1 + 1, tab2 - tab1 - 1).c_str())};
      matches[line.substr(6, tab1 - 6)] = file;
    } else {
      return;
    }
  }
  store.fileStamp = std::move(stamp);
  store.matches = std::move(matches);
}

void Save(Store& store) {
  if (store.stamp.empty()) return;
  std::string text = std::string(kHeader) + "\n" + store.stamp;
  for (const auto& [key, file] : store.matches)
    text += "match " + key + "\t" + std::to_string(file.index) + "\t" + file.path + "\n";
  const DWORD lastError = GetLastError();
  const std::string folder = sys::DirName(store.path);
  ::mkdir(sys::DirName(folder).c_str(), 0700);  // the user's cache folder itself may be missing
  ::mkdir(folder.c_str(), 0700);
  // A cache: a whole file for the next reader, not one that outlives a power cut.
  sys::WriteFileAtomic(store.path, text, false, sys::Durability::Volatile);
  SetLastError(lastError);
}

}  // namespace

bool RecallFontMatch(const std::string& key, FontFile* out) {
  Store& store = TheStore();
  if (!store.loaded) Load(store);
  auto it = store.matches.find(key);
  if (it == store.matches.end()) return false;
  *out = it->second;
  return true;
}

void ForgetFontMatch(const std::string& key) { TheStore().matches.erase(key); }

void RememberFontMatch(const std::string& key, const FontFile& file) {
  Store& store = TheStore();
  if (!store.loaded) Load(store);
  if (store.path.empty() || !Storable(key) || !Storable(file.path)) return;
  if (store.stamp.empty()) {
    store.stamp = CurrentStamp();
    // Matches made under another configuration go.
    if (store.stamp != store.fileStamp) store.matches.clear();
  }
  auto it = store.matches.find(key);
  if (it != store.matches.end() && it->second.path == file.path && it->second.index == file.index) return;
  store.matches[key] = file;
  Save(store);
}

}  // namespace quellor::gdi
