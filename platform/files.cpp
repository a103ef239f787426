// Files and folders under their Windows names, and the whole-file helpers of the platform layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/sys_internal.h"
#include "platform/win32/kernel.h"

namespace quellor::sys {
namespace {

// write may take only part of the data, so it is repeated from where it stopped, also after a
// signal. On failure errno is left for the caller.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// ENOENT for a missing folder on the way is "path not found", as Windows tells them apart.
DWORD MissingError(const std::string& path) {
  return IsDirectory(DirName(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

void SetPathError(const std::string& path) {
  // Saved first, because the folder check in MissingError makes a system call that may change
  // errno.
  int err = errno;
  SetLastError(err == ENOENT ? MissingError(path) : ErrorFromErrno(err));
}

// Writes data to a new temporary file beside `target` and renames it over `target`.
bool ReplaceFile(const std::string& target, const std::string& data, mode_t mode, Durability durability) {
  // In the same folder the temporary file is on the same file system as the target, which rename
  // needs. mkstemp writes the chosen name over the X's.
  std::string tmp = target + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    SetPathError(target);
    return false;
  }
  // mkstemp creates the file for its owner only, so the mode is set here. The data is synced
  // before the rename; otherwise a crash could leave the target's name on a file whose data had
  // not reached the disk.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) &&
            (durability == Durability::Volatile || ::fsync(fd) == 0);
  int err = errno;
  // close can report a write that failed late, so it counts as a failure too, but it does not hide
  // an earlier error.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // The rename swaps the file in one step: a reader opens either the old content or the new, not a
  // half-written file.
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    SetLastError(ErrorFromErrno(err));
  }
  return ok;
}

mode_t DefaultMode() {
  // The mask can only be read by setting it, so the next call puts it back.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // fchmod does not apply the mask by itself, so it is taken off here. A mask of 022 gives 0644.
  return 0666 & ~mask;
}

}  // namespace

// Returns a descriptor that the caller must close, or -1 with the last error set. On success *st
// describes the file opened.
int OpenRegularFile(const std::string& path, struct stat* st) {
  // Looked at before it is opened: opening a device may do something.
  if (::stat(path.c_str(), st) != 0) {
    SetPathError(path);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  // Without waiting, and looked at again: what is opened may not be what was looked at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetPathError(path);
    return -1;
  }
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

bool ReadWholeFile(const std::string& path, std::string* out, size_t maxBytes) {
  out->clear();
  struct stat st;
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) return false;
  // Checked before the buffer is sized, so a file over the limit costs no memory.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  // No further than the size it had when opened: a file that grows meanwhile is not followed.
  const size_t size = static_cast<size_t>(st.st_size);
  out->resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out->data() + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      out->clear();
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
    // The file became shorter since it was opened. What was read counts as the whole content, and
    // the resize below cuts off the unused rest.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out->resize(got);
  ::close(fd);
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& data, bool throughLinks, Durability durability) {
  // Through a symbolic link to the file it names, so that the link stays.
  std::string target = path;
  if (throughLinks) {
    // realpath fails for a file that does not exist yet and for a link that points nowhere. The
    // path is then used as given, and such a link is itself replaced.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  // A file is replaced, and a link that is not followed; a FIFO or a device (which a link
  // followed may name) stays as it is.
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // A replaced file passes its permissions on to the new one; a link's own mode says nothing
  // useful, so the default is used.
  const bool keepMode = exists && S_ISREG(st.st_mode);
  return ReplaceFile(target, data, keepMode ? (st.st_mode & 07777) : DefaultMode(), durability);
}

}  // namespace quellor::sys

using namespace quellor::sys;

namespace {

bool CheckName(LPCSTR name) {
  if (!name || !*name) {
    // Null is a caller's mistake, while an empty name is a path that cannot be found, so they get
    // different codes.
    SetLastError(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (!CheckName(lpFileName)) return INVALID_FILE_ATTRIBUTES;
  std::string path = ToNativePath(lpFileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetPathError(path);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Read-only means that the owner's write bit is missing, whoever is asking. SetFileAttributesA
  // and DeleteFileA go by the same bit.
  if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
  std::string base = BaseName(path);
  // Names with a leading dot are hidden, except "." and "..", which are the folders themselves.
  if (base.size() > 1 && base[0] == '.' && base != "..") attrs |= FILE_ATTRIBUTE_HIDDEN;
  return attrs;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (!CheckName(lpFileName)) return FALSE;
  std::string path = ToNativePath(lpFileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetPathError(path);
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  // Read-only takes the write bit from everyone, but clearing it gives it back to the owner alone:
  // 0664 becomes 0444 and then 0644. Other attributes are accepted and have no effect.
  if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(0222);
  else mode |= S_IWUSR;
  if (::chmod(path.c_str(), mode) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!CheckName(lpPathName)) return FALSE;
  std::string path = ToNativePath(lpPathName);
  if (::mkdir(path.c_str(), 0777) != 0) {
    // mkdir reports ENOENT when a parent folder is missing, so this is a path error and not a
    // missing file.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  if (!CheckName(lpPathName)) return FALSE;
  std::string path = ToNativePath(lpPathName);
  if (::rmdir(path.c_str()) != 0) {
    // ENOTDIR may mean the path itself or a part on the way. If the path exists, it names
    // something other than a folder.
    if (errno == ENOTDIR && PathExists(path)) SetLastError(ERROR_DIRECTORY);
    else SetPathError(path);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (!CheckName(lpFileName)) return FALSE;
  std::string path = ToNativePath(lpFileName);
  struct stat st;
  // lstat looks at a link itself: deleting one removes the link, and the state of the file it
  // names does not matter.
  if (::lstat(path.c_str(), &st) != 0) {
    SetPathError(path);
    return FALSE;
  }
  // Windows refuses folders and read-only files.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) {
    // unlink goes by the permissions of the folder, not of the file, so the refusal has to be made
    // here.
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    SetPathError(path);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (!CheckName(lpExistingFileName) || !CheckName(lpNewFileName)) return FALSE;
  std::string from = ToNativePath(lpExistingFileName);
  std::string to = ToNativePath(lpNewFileName);
  struct stat src, dst;
  if (::stat(from.c_str(), &src) != 0) {
    SetPathError(from);
    return FALSE;
  }
  if (S_ISDIR(src.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::stat(to.c_str(), &dst) == 0) {
    if (bFailIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    // The same device and inode mean one file under two names, through a link or another spelling.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  } else if (!IsDirectory(DirName(to))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string data;
  // The source is read completely before the target is touched, so a read error leaves an existing
  // target as it was.
  if (!ReadWholeFile(from, &data)) return FALSE;
  return WriteFileAtomic(to, data) ? TRUE : FALSE;
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  if (!CheckName(lpExistingFileName) || !CheckName(lpNewFileName)) return FALSE;
  std::string from = ToNativePath(lpExistingFileName);
  std::string to = ToNativePath(lpNewFileName);
  if (!PathExists(from)) {
    SetLastError(MissingError(from));
    return FALSE;
  }
  // rename would silently replace an existing file, so the target is looked for first.
  if (PathExists(to)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
  // EXDEV means the two names lie on different file systems. A file is then copied and deleted
  // instead; a folder is not, and the move fails.
  if (errno != EXDEV || IsDirectory(from)) {
    SetPathError(to);
    return FALSE;
  }
  std::string data;
  if (!ReadWholeFile(from, &data) || !WriteFileAtomic(to, data)) return FALSE;
  // The source goes only after the copy is in place. If it cannot be removed, both files remain
  // and the call reports failure.
  if (::unlink(from.c_str()) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

bool QuellorReadWholeFile(const char* path, std::string* out, size_t maxBytes) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Emptied before the name is checked, so that a bad name too leaves no old content behind.
  out->clear();
  return CheckName(path) && ReadWholeFile(ToNativePath(path), out, maxBytes);
}
