// The Windows, System, current and temporary folders, and path helpers of the platform layer.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys_internal.h"
#include "platform/win32/kernel.h"

#ifndef QUELLOR_DATADIR
#define QUELLOR_DATADIR "/usr/local/share/quellor"
#endif
#ifndef QUELLOR_DATADIR_FROM_LIBDIR
#define QUELLOR_DATADIR_FROM_LIBDIR "../share/quellor"
#endif

namespace quellor::sys {
namespace {

// A variable that is set but empty counts as unset, so both cases give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

// The root keeps its one slash: "/a//" becomes "/a", "/" stays "/", and an empty string stays
// empty.
std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// mkdir -p; errors are left for the caller's own file operation to report.
void MakeDirectories(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    // The slash at index 0 is skipped, since the root needs no making, and the step at path.size()
    // takes the last name, which no slash ends. "/a/b" makes "/a" and then "/a/b".
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      partial = path.substr(0, i);
      if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return;
    }
  }
}

// Returns the length without the terminator when the text fits, else the size needed with it,
// leaving the buffer untouched. "abc" gives 3 for a buffer of 4 and 4 for a buffer of 3, so a
// caller knows it fitted when the result is less than the size passed.
UINT CopyOut(const std::string& s, LPSTR buffer, UINT size) {
  if (!buffer || s.size() + 1 > size) return static_cast<UINT>(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<UINT>(s.size());
}

}  // namespace

std::string WindowsDirectory(bool create) {
  std::string dir;
  const char* v = std::getenv("QUELLOR_WINDIR");
  if (v && *v) {
    dir = StripTrailingSlashes(v);
  } else {
    std::string home = StripTrailingSlashes(EnvOr("HOME", "/tmp"));
    // A home of "/" is dropped here so that the result is "/.config/quellor" and not one with two
    // leading slashes.
    dir = (home == "/" ? "" : home) + "/.config/quellor";
  }
  // DriveRoot passes false because it wants the place alone and must not leave a folder behind.
  if (create && !IsDirectory(dir)) MakeDirectories(dir);
  return dir;
}

// The data folder as it lies beside this library: its own folder when it holds the data file
// (an installation made by setup, where the programs and this library share one folder),
// else the data folder of an installed tree or a build tree, whatever the prefix; the
// configured folder when none is there. Found so, the programs run from any folder.
std::string DefaultSystemDirectory() {
  // Worked out at the first call and kept for the life of the process; the language lets one
  // thread do it while others wait.
  static const std::string dir = [] {
    Dl_info info{};
    // The address of this function tells dladdr which loaded file holds it, and so where the
    // library lies.
    if (dladdr(reinterpret_cast<void*>(&DefaultSystemDirectory), &info) && info.dli_fname) {
      // Links are resolved first, so the search starts at the library's real folder and not at
      // that of a link to it. The result is allocated by realpath and must be freed.
      char* resolved = ::realpath(info.dli_fname, nullptr);
      if (resolved) {
        const std::string libDir = DirName(resolved);
        std::free(resolved);
        struct stat st;
        if (::stat((libDir + "/Barcode.dat").c_str(), &st) == 0 && S_ISREG(st.st_mode)) return libDir;
        // The build tree keeps its data in ../share/quellor whatever the install layout.
        for (const char* relative : {QUELLOR_DATADIR_FROM_LIBDIR, "../share/quellor"}) {
          char* data = ::realpath((libDir + "/" + relative).c_str(), nullptr);
          if (!data) continue;
          std::string found = data;
          std::free(data);
          if (IsDirectory(found)) return found;
        }
      }
    }
    return std::string(QUELLOR_DATADIR);
  }();
  return dir;
}

// The environment goes before the folder found beside the library.
std::string SystemDirectory() { return StripTrailingSlashes(EnvOr("QUELLOR_SYSDIR", DefaultSystemDirectory())); }

// The letter 0 stands for network paths and selects the name "UNC". For 'c' the variable is
// QUELLOR_DRIVE_C; without it the root is a sibling of the Windows folder, so
// "/home/u/.config/quellor" gives "/home/u/.config/C".
std::string DriveRoot(char letter) {
  std::string name = letter ? std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) : "UNC";
  std::string env = "QUELLOR_DRIVE_" + name;
  const char* v = std::getenv(env.c_str());
  if (v && *v) return StripTrailingSlashes(v);
  std::string parent = DirName(WindowsDirectory(false));
  return (parent == "/" ? "" : parent) + "/" + name;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char, which bytes above 127 may be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b". Whether the path was absolute or ended
// in a slash is lost, and ResolveCase notes both beforehand.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow a link, so one that points nowhere still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare name gives ".".
std::string DirName(const std::string& path) {
  std::string p = StripTrailingSlashes(path);
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::string p = StripTrailingSlashes(path);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Walks the path part by part and, where a part is missing as written, looks in the folder reached
// so far for a name that differs in case only. Once a part has no match, the rest is appended as
// given, so a new file still gets the right existing folders.
std::string ResolveCase(const std::string& path) {
  if (path.empty() || PathExists(path)) return path;
  const bool absolute = path[0] == '/';
  const bool trailing = path.size() > 1 && path.back() == '/';
  // A relative path is walked from "."; the "./" this puts in front is cut off again at the end.
  std::string out = absolute ? "" : ".";
  std::string result;
  std::vector<std::string> parts = SplitPath(path);
  bool searching = true;
  for (const std::string& part : parts) {
    std::string candidate = (out.empty() ? "" : out) + "/" + part;
    if (searching && part != "." && part != ".." && !PathExists(candidate)) {
      std::string dir = out.empty() ? "/" : out;
      std::string best;
      if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
          // Several names may differ in case only. The smallest in byte order wins, so that the
          // choice does not hang on the order readdir gives.
          if (EqualNoCase(e->d_name, part) && (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0)) best = e->d_name;
        }
        ::closedir(d);
      }
      if (!best.empty()) candidate = (out.empty() ? "" : out) + "/" + best;
      else searching = false;  // nothing below a missing folder exists either
    }
    out = candidate;
  }
  if (!absolute) out = out.size() > 2 ? out.substr(2) : std::string();
  if (out.empty()) return path;
  if (trailing) out.push_back('/');
  return out;
}

}  // namespace quellor::sys

using namespace quellor::sys;

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyOut(WindowsDirectory(true), lpBuffer, uSize); }

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyOut(SystemDirectory(), lpBuffer, uSize); }

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  // With a null buffer and size 0 the C library allocates as much as the path needs.
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) {
    SetLastErrorFromErrno();
    return 0;
  }
  std::string s = cwd;
  std::free(cwd);
  return CopyOut(s, lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName || !*lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::chdir(ToNativePath(lpPathName).c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string dir = StripTrailingSlashes(EnvOr("TMPDIR", "/tmp"));
  // The result ends in a slash, as callers of the Windows function append a file name directly.
  if (dir != "/") dir.push_back('/');
  return CopyOut(dir, lpBuffer, nBufferLength);
}
