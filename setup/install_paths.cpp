/*
 * Turns typed, Windows-style and recorded folder names into absolute native paths, and checks or
 * opens the folders they name. DestinationFolder anchors relative input at HomeFolder and passes
 * it to NativeInstallPath, which normalizes by text alone. ResolvedPath follows links instead and
 * serves the comparisons in SamePath and IsSystemFolder. LiesInsideUnlinked judges a path by name,
 * while OpenRealFolder walks it by descriptor and RemoveInRealFolder deletes through the result.
 */
#include "setup/install_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/win32.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// Stops at one character so that "/" stays the root: "/opt/q//" becomes "/opt/q".
std::string WithoutTrailingSeparator(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string NativeInstallPath(const std::string& path) {
  if (path.empty()) return path;
  const char* home = std::getenv("HOME");
  // The expanded text starts with "/", so the second call cannot come back here; it tidies what
  // $HOME brings: with "/srv/a/", "~/x" becomes "/srv/a//x" and then "/srv/a/x". Without an
  // absolute $HOME, "~" is an ordinary name.
  if (home && *home == '/' && (path == "~" || path.rfind("~/", 0) == 0)) return NativeInstallPath(home + path.substr(1));
  fs::path native = ToNativePathUncreated(path.c_str());
  std::error_code ec;
  if (native.is_relative()) native = fs::absolute(native, ec);
  // Works on text alone: "/a/b/../c" becomes "/a/c" even when b is a link. Normalizing can leave a
  // separator at the end ("/a/b/." gives "/a/b/"), so the cut comes last.
  return WithoutTrailingSeparator(native.lexically_normal().string());
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string ParentFolder(const std::string& path) {
  // The separator goes first, because parent_path of "/a/b/" would be "/a/b" and not "/a". A bare
  // name has an empty parent.
  return fs::path(WithoutTrailingSeparator(path)).parent_path().string();
}

std::string FileNameOf(const std::string& path) { return fs::path(WithoutTrailingSeparator(path)).filename().string(); }

std::string ResolvedPath(const std::string& path) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last levels do not exist yet, so a folder can be
  // compared before it is created.
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return fs::absolute(path).lexically_normal().string();
  return WithoutTrailingSeparator(resolved.string());
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? ResolvedPath(home) : std::string();
}

std::string DestinationFolder(const std::string& typed) {
  if (typed.empty() || typed == "~" || typed.rfind("~/", 0) == 0) return NativeInstallPath(typed);
  fs::path native = ToNativePathUncreated(typed.c_str());
  // Asked only after the drive mapping: "C:\Barcode" has no leading "/" and would pass for a
  // relative name before it.
  if (native.is_relative()) {
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    native = fs::path(home) / native;
  }
  return NativeInstallPath(native.string());
}

bool LiesInsideUnlinked(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty() || folder[0] != '/') return false;
  // The path must already be in normal form, so "/opt/q/../x" is refused. The separator in below
  // keeps "/opt/q2/f" out of "/opt/q", and the size test refuses the folder itself.
  const std::string normal = fs::path(path).lexically_normal().string();
  const std::string below = folder == "/" ? folder : folder + "/";
  if (normal != path || normal.size() <= below.size() || normal.compare(0, below.size(), below) != 0) return false;
  struct stat st;
  // A folder that does not exist skips this test; one that exists must equal its realpath letter
  // for letter, so a link at any level of it is refused.
  if (::lstat(folder.c_str(), &st) == 0) {
    char* real = ::realpath(folder.c_str(), nullptr);
    const bool same = real && folder == real;
    std::free(real);
    if (!same) return false;
  }
  // For folder "/opt/q" and path "/opt/q/a/b/f" this looks at "/opt/q/a" and "/opt/q/a/b", never
  // at f itself. A level that does not exist passes.
  for (size_t at = normal.find('/', below.size()); at != std::string::npos; at = normal.find('/', at + 1)) {
    if (::lstat(normal.substr(0, at).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
  }
  return true;
}

bool SamePath(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && ResolvedPath(a) == ResolvedPath(b);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7f
    // can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && !HasControlCharacter(name);
}

bool IsSystemFolder(const std::string& path) {
  const std::string real = ResolvedPath(path);
  if (real == "/" || real == HomeFolder()) return true;
  const std::string parent = ParentFolder(real);
  // Only the direct parent counts: "/usr/share" is refused, "/usr/share/q" is not.
  for (const char* top : {"/", "/usr", "/usr/local", "/var", "/etc", "/home"}) {
    if (parent == top) return true;
  }
  return false;
}

int OpenRealFolder(const std::string& dir) {
  if (dir.empty() || dir[0] != '/') {
    errno = EINVAL;
    return -1;
  }
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t start = 1; fd >= 0 && start < dir.size();) {
    size_t end = dir.find('/', start);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    // O_NOFOLLOW guards only the last component of a path, which is why each call opens a single
    // one, relative to the level before.
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    ::close(fd);
    // close may change errno, so the reason of a failed openat is put back. A failure leaves fd at
    // -1 and ends the loop; otherwise the caller owns the descriptor.
    errno = saved;
    fd = next;
  }
  return fd;
}

bool RemoveInRealFolder(const std::string& path, bool folder) {
  const int dir = OpenRealFolder(ParentFolder(path));
  if (dir < 0) return false;
  // unlinkat removes a link itself, not its target, and with AT_REMOVEDIR only an empty folder.
  const bool removed = ::unlinkat(dir, FileNameOf(path).c_str(), folder ? AT_REMOVEDIR : 0) == 0;
  const int saved = errno;
  ::close(dir);
  errno = saved;
  return removed;
}

}  // namespace setup
