/*
 * Copies, replaces, keeps aside and restores single files, working mostly through an open folder
 * descriptor so that a path changed meanwhile cannot redirect the write. CopyInstallFile settles
 * the folder and the version question, then reads the source and hands the bytes to a
 * ReplacingFile, whose Commit may keep the old entry under a hidden name before the rename. That
 * kept entry ends through PutBack or LetGo. Hidden names carry the process id and a counter shared
 * by the whole process; RemoveStaleTemporariesIn and RecoverKeptAside read the id back to tell
 * leftovers of a dead process from files still in use.
 */
#include "setup/install_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "sapsim/sha256.h"
#include "setup/file_version.h"
#include "setup/install_paths.h"
#include "setup/message_text.h"

namespace setup {

namespace {

constexpr off_t kSmallestSource = 100;

void Fail(const std::string& text, const char* caption) {
  MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

// Sole owner of one descriptor, with a negative value meaning none. A move leaves -1 behind, so
// the descriptor is closed once.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
    return *this;
  }
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The dot at the end separates the file's name from what HiddenName appends: "a.dll" gives
// ".a.dll.".
std::string TemporaryPrefix(const std::string& fileName) { return "." + fileName + "."; }

// The limit of ten digits keeps the std::stoll in GoneProcess from overflowing.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

// "<pid>.<n>" of a process that is gone; zero otherwise.
pid_t GoneProcess(const std::string& suffix) {
  // For "4711.0" both halves are digits and 4711 is looked up. For "kept.4711.0", which is what
  // remains of a kept entry's name after the plain prefix, the first half is "kept" and the answer
  // is zero, so the stale cleanup passes it by.
  const size_t dot = suffix.find('.');
  if (dot == std::string::npos || !AllDigits(suffix.substr(0, dot)) || !AllDigits(suffix.substr(dot + 1))) return 0;
  const long long pid = std::stoll(suffix.substr(0, dot));
  // This process's own entries are still in use. The upper bound keeps the cast to pid_t from
  // changing the number.
  if (pid <= 0 || pid == ::getpid() || pid > 0x7fffffff) return 0;
  // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH means gone;
  // EPERM means it runs under another user, so its files must stay.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH ? static_cast<pid_t>(pid) : 0;
}

void RemoveStaleTemporariesIn(int folder, const std::string& fileName) {
  // closedir closes the descriptor given to fdopendir, so a duplicate is listed and the caller's
  // folder stays open. The two share one read position: a second listing through the same
  // descriptor would start where this one ended, which is why callers open the folder afresh.
  const int listing = ::dup(folder);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  const std::string prefix = TemporaryPrefix(fileName);
  // Names are collected first and deleted after the listing, so that the folder does not change
  // under readdir.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    if (name.rfind(prefix, 0) == 0 && GoneProcess(name.substr(prefix.size())) &&
        ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      stale.push_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(folder, name.c_str(), 0);
}

// One count for temporaries and kept entries alike, so two hidden names of one process differ even
// for the same file.
unsigned& TemporaryCounter() {
  static unsigned counter = 0;
  return counter;
}

// A hidden name beside name that no other process of setup picks.
// A kept entry ("kept" as its kind) is never taken for a stale temporary: it may be all that is
// left of a file the user had.
std::string HiddenName(const std::string& name, const char* kind = "") {
  // "a.dll" in process 4711 gives ".a.dll.4711.0", and with the kind ".kept" next
  // ".a.dll.kept.4711.1". GoneProcess depends on this "<pid>.<n>" ending.
  return TemporaryPrefix(name + kind) + std::to_string(::getpid()) + "." + std::to_string(TemporaryCounter()++);
}

// Reads exactly size bytes; a short read is a failure.
bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // End of file before size bytes counts as failure, so a file that shrank since its size was
    // taken is not accepted.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. A result
    // of zero is a failure, or the loop could spin forever.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The entry name in the open folder under a new hidden name beside it (see KeepAside).
bool KeepAsideIn(int folder, const std::string& name, std::string* kept) {
  kept->clear();
  struct stat st;
  // Nothing at the name is a success with kept empty; a different error means the entry cannot be
  // judged, so nothing may be written over it.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string hidden = HiddenName(name, ".kept");
    // The second name leaves the first standing, so the target does not vanish before the rename
    // that replaces it. With flags 0 a symbolic link is itself given the second name, not the file
    // it points to.
    if (::linkat(folder, name.c_str(), folder, hidden.c_str(), 0) == 0) {
      *kept = hidden;
      return true;
    }
    if (errno == EEXIST) continue;
    // A file system without second names: a copy of a regular file.
    if (!S_ISREG(st.st_mode)) return false;
    File in(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    if (in.get() < 0 || !ReadAll(in.get(), bytes.data(), bytes.size())) return false;
    ReplacingFile copy(folder, hidden);
    // Commit is called without kept here, so it does not come back into KeepAsideIn. The mask
    // 07777 keeps the set-id and sticky bits too, since this copy may have to become the user's
    // file again.
    if (!copy.IsOpen() || !copy.Write(bytes.data(), bytes.size()) || !copy.Commit(st.st_mode & 07777)) return false;
    *kept = hidden;
    return true;
  }
  return false;
}

// Asks before a newer target is overwritten by an older source; true when the copy may go on.
bool MayOverwrite(const std::string& source, const std::string& target) {
  std::string sourceVersion, targetVersion;
  // Without a readable version on both sides there is nothing to compare, and the copy goes on
  // unasked.
  if (!ReadProductVersion(source, &sourceVersion) || !ReadProductVersion(target, &targetVersion)) return true;
  // Equal versions pass without a question; only a strictly newer target leads to one.
  if (CompareVersions(targetVersion, sourceVersion) <= 0) return true;
  const std::string question =
      FormatText("Overwrite file\n%s, version %s\nwith probably older version %s ?", target, targetVersion, sourceVersion);
  return MessageBoxA(nullptr, question.c_str(), "Are you sure?", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDNO;
}

}  // namespace

// O_EXCL makes the name this object's own, and mode 0600 keeps the unfinished content from other
// users until Commit sets the final permissions.
ReplacingFile::ReplacingFile(int folder, const std::string& name) : folder_(folder), name_(name) {
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    temporary_ = HiddenName(name);
    fd_ = ::openat(folder, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another number; a different error would come back on each
    // attempt.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  // After a failure the last name tried may belong to someone else, so it is forgotten before the
  // destructor could delete it.
  if (fd_ < 0) temporary_.clear();
}

// A temporary_ that is not empty means created and not yet renamed, which also covers a Commit
// that failed after closing the file.
ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
}

bool ReplacingFile::Write(const char* data, size_t size) { return fd_ >= 0 && WriteAll(fd_, data, size); }

// Works once: the descriptor is given up at the start, so a second call returns false.
bool ReplacingFile::Commit(mode_t mode, std::string* kept) {
  if (fd_ < 0) return false;
  const int fd = std::exchange(fd_, -1);
  // The bytes are forced to disk before the rename, so that the target's name does not come to
  // stand for content a crash could still lose.
  const bool written = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) return false;
  // Kept only after the new file is complete, so a failed write leaves no kept entry behind.
  if (kept && !KeepAsideIn(folder_, name_, kept)) return false;
  if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
    // The target was not replaced, so the extra name goes again and the caller sees kept empty,
    // with nothing to put back.
    if (kept && !kept->empty()) ::unlinkat(folder_, kept->c_str(), 0);
    if (kept) kept->clear();
    return false;
  }
  temporary_.clear();
  return true;
}

bool WriteReplacing(const std::string& dir, const std::string& name, const std::string& bytes, mode_t mode) {
  File folder(OpenRealFolder(dir));
  if (folder.get() < 0) return false;
  RemoveStaleTemporariesIn(folder.get(), name);
  ReplacingFile out(folder.get(), name);
  // A temporary that could not be created needs no check of its own, because Write is false
  // without a descriptor, even for empty bytes.
  return out.Write(bytes.data(), bytes.size()) && out.Commit(mode);
}

bool KeepAside(const std::string& path, std::string* kept) {
  kept->clear();
  File folder(OpenRealFolder(ParentFolder(path)));
  if (folder.get() < 0 || !KeepAsideIn(folder.get(), FileNameOf(path), kept)) return false;
  // KeepAsideIn gives a bare name; PutBack and LetGo take a full path.
  if (!kept->empty()) *kept = JoinPath(ParentFolder(path), *kept);
  return true;
}

bool PutBack(const std::string& path, const std::string& kept) {
  // Both names are resolved through the one open folder, so they must share it.
  if (ParentFolder(kept) != ParentFolder(path)) return false;
  File folder(OpenRealFolder(ParentFolder(path)));
  if (folder.get() < 0) return false;
  // Nothing was written over yet: both names are one file, which a rename leaves as it is.
  struct stat keptStat, pathStat;
  if (::fstatat(folder.get(), FileNameOf(kept).c_str(), &keptStat, AT_SYMLINK_NOFOLLOW) == 0 &&
      ::fstatat(folder.get(), FileNameOf(path).c_str(), &pathStat, AT_SYMLINK_NOFOLLOW) == 0 &&
      keptStat.st_dev == pathStat.st_dev && keptStat.st_ino == pathStat.st_ino) {
    return ::unlinkat(folder.get(), FileNameOf(kept).c_str(), 0) == 0;
  }
  return ::renameat(folder.get(), FileNameOf(kept).c_str(), folder.get(), FileNameOf(path).c_str()) == 0;
}

void LetGo(const std::string& kept) { RemoveInRealFolder(kept); }

bool EnsureTargetDirectory(const std::string& dir, std::vector<std::string>* created) {
  if (FolderExists(dir)) return true;
  if (MessageBoxA(nullptr, FormatText("Create directory %s?", dir).c_str(), "Barcode", MB_OKCANCEL | MB_ICONQUESTION) ==
      IDCANCEL) {
    return false;
  }
  // mkdir makes one level only, so a missing parent ends in the message.
  if (HasControlCharacter(dir) || ::mkdir(dir.c_str(), 0755) != 0) {
    Fail(FormatText("Cannot create directory %s !", dir), "Barcode");
    return false;
  }
  // Only a folder made here is recorded; one that already existed returned earlier and does not
  // count as setup's.
  if (created) created->push_back(dir);
  return true;
}

bool DeleteExistingFile(const std::string& path) {
  // Looked at, not opened: opening a named pipe would wait for a writer.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return true;
  // unlink, like lstat above, acts on the entry itself: a symbolic link is removed and its target
  // stays.
  if (::unlink(path.c_str()) != 0) {
    Fail(path, "Cannot delete file. Please make shure to close all applications.");
    return false;
  }
  return true;
}

bool CopyInstallFile(const std::string& sourceDir, const std::string& targetDir, const char* name, bool optional,
                     const char* targetName, std::vector<std::string>* createdFolders, std::string* keptAside) {
  if (!EnsureTargetDirectory(targetDir, createdFolders)) {
    Fail("Installation canceled", "Barcode");
    return false;
  }
  // Opened without waiting: a named pipe is then refused by its size instead of blocking.
  std::string source = JoinPath(sourceDir, name);
  int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // "a.dll" is tried as "a.dl_". The changed name stays in source, so later messages and the
    // version check speak of the file really opened, while the target keeps the plain name.
    source.back() = '_';
    fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  File in(fd);
  if (in.get() < 0) {
    if (!optional) Fail(source, "File not found");
    return false;
  }
  struct stat st;
  if (::fstat(in.get(), &st) != 0) {
    Fail(source, "Cannot get file status ?");
    return false;
  }
  if (st.st_size < kSmallestSource) {
    Fail(source, "Cannot get file size ?");
    return false;
  }
  const std::string target = JoinPath(targetDir, targetName ? targetName : name);
  // Asked before the temporary exists, so a refusal leaves the target folder untouched.
  if (!MayOverwrite(source, target)) return false;

  // Written through the folder as it is now, opened without following links: a link that took
  // the folder's place while a question was open leads nowhere.
  File folder(OpenRealFolder(targetDir));
  if (folder.get() < 0) {
    Fail(FormatText("%s\nis no longer the folder that was chosen: a symbolic link lies on its way. Nothing was written "
                    "there.",
                    targetDir),
         "Cannot create file");
    return false;
  }
  const std::string targetFile = FileNameOf(target);
  RemoveStaleTemporariesIn(folder.get(), targetFile);
  ReplacingFile out(folder.get(), targetFile);
  if (!out.IsOpen()) {
    Fail(target, "Cannot create file");
    return false;
  }
  std::vector<char> buffer;
  try {
    // The size comes from the fstat above: a source that shrinks afterwards fails in ReadAll, and
    // bytes added afterwards are not copied.
    buffer.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    Fail("Internal error", "Buffer allocation failed");
    return false;
  }
  if (!ReadAll(in.get(), buffer.data(), buffer.size())) {
    Fail(target, "Error while reading");
    return false;
  }
  // On failure the destructor of out removes the temporary and the old target stands. The mask
  // 0777 leaves out the source's set-id and sticky bits.
  if (!out.Write(buffer.data(), buffer.size()) || !out.Commit(st.st_mode & 0777, keptAside)) {
    Fail(target, "Error while writing");
    return false;
  }
  // Commit gives the name within the folder; the caller needs the full path to put it back later.
  if (keptAside && !keptAside->empty()) *keptAside = JoinPath(targetDir, *keptAside);
  return true;
}

std::vector<std::string> RecoverKeptAside(const std::string& path,
                                          const std::function<bool(const std::string&)>& setups) {
  std::vector<std::string> stays;
  const std::string dir = ParentFolder(path), name = FileNameOf(path);
  File folder(OpenRealFolder(dir));
  if (folder.get() < 0) return stays;
  const int listing = ::dup(folder.get());
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!entries) {
    if (listing >= 0) ::close(listing);
    return stays;
  }
  // With ".kept" in the prefix, ".a.dll.kept.4711.0" leaves "4711.0", which GoneProcess can read.
  const std::string prefix = TemporaryPrefix(name + ".kept");
  std::vector<std::string> kept;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string found = entry->d_name;
    struct stat st;
    if (found.rfind(prefix, 0) == 0 && GoneProcess(found.substr(prefix.size())) &&
        ::fstatat(folder.get(), found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid()) {
      kept.push_back(found);
    }
  }
  ::closedir(entries);
  for (const std::string& hidden : kept) {
    const std::string keptPath = JoinPath(dir, hidden);
    // Both files are read anew in each round, because an earlier round may have renamed its entry
    // to path. A second kept entry is then judged against the file just put back.
    std::string keptContent, nowContent;
    const bool keptRead = ReadFileContent(keptPath, &keptContent);
    struct stat st;
    const bool standing = ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool nowRead = standing && ReadFileContent(path, &nowContent);
    // Deleting needs a kept file that could be read; an unreadable one is at most moved back, or
    // stays and is reported.
    if (keptRead && (setups(keptPath) || (nowRead && nowContent == keptContent))) {
      ::unlinkat(folder.get(), hidden.c_str(), 0);
    } else if (!standing || (nowRead && setups(path))) {
      // The rename also replaces setup's own file at path. If it fails, the entry is still there
      // under its hidden name and is reported like the others.
      if (::renameat(folder.get(), hidden.c_str(), folder.get(), name.c_str()) != 0) stays.push_back(keptPath);
    } else {
      stays.push_back(keptPath);
    }
  }
  return stays;
}

void RemoveStaleTemporaries(const std::string& path) {
  File folder(OpenRealFolder(ParentFolder(path)));
  if (folder.get() >= 0) RemoveStaleTemporariesIn(folder.get(), FileNameOf(path));
}

// On failure content is left as it was, so callers must look at the result first.
bool ReadFileContent(const std::string& path, std::string* content, int* error) {
  // Looked at first: a named pipe is refused, not waited on, and a link is not followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  File in(fd);
  struct stat st;
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = EINVAL;
    return false;
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  if (!ReadAll(in.get(), bytes.data(), bytes.size())) {
    if (error) *error = errno ? errno : EIO;
    return false;
  }
  *content = ContentRecordOf(bytes);
  return true;
}

// The single space between size and digest is part of the format: RecordedContents in the lists
// finds the path by counting spaces.
std::string ContentRecordOf(const std::string& bytes) {
  return std::to_string(bytes.size()) + " " + sapsim::Sha256Hex(bytes);
}

}  // namespace setup
