// Copying, creating and deleting one file or folder, with the installer's checks and messages.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace setup {

// How every file of an installation is written: into a new hidden temporary file beside the
// target, created only where no entry of its name is (a link standing there is never followed),
// then renamed over the target. The target is either what it was or the whole new file, and a
// link at its name is replaced, never written through.
class ReplacingFile {
 public:
  // folder: the target's folder, open (OpenRealFolder); it stays open while this lives.
  ReplacingFile(int folder, const std::string& name);
  ~ReplacingFile();  // an uncommitted temporary goes again
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const char* data, size_t size);
  // The permissions, the bytes on disk, then the rename over the target. When kept is given, an
  // entry that lay at the target's name stays under a new hidden name beside it (KeepAside);
  // nothing there leaves kept empty.
  bool Commit(mode_t mode, std::string* kept = nullptr);

 private:
  int folder_;
  std::string name_, temporary_;
  int fd_ = -1;
};

// Writes bytes as name into dir (opened as OpenRealFolder opens it) through a ReplacingFile.
bool WriteReplacing(const std::string& dir, const std::string& name, const std::string& bytes, mode_t mode);

// Keeps the entry at path (no folder) under a new hidden name beside it, until the pass that
// writes over it is done: a second name of the same file, or a copy where the file system has
// none. kept is empty when nothing lies there. False when it cannot be kept.
bool KeepAside(const std::string& path, std::string* kept);
// The kept entry back at path, taking back what was written there; or let go once the pass is done.
bool PutBack(const std::string& path, const std::string& kept);
void LetGo(const std::string& kept);

// Copies name from sourceDir into targetDir (under targetName when given). The source may lie
// under its name with the last character replaced by "_". A source under 100 bytes is refused,
// and a target whose product version is newer is overwritten only when the user agrees. The
// copy goes to a temporary file beside the target that is renamed over it, so the target is
// either the old file or the whole new one; the source's permissions are kept. Failures show
// their message (a missing optional source is silent) and give false.
// The copy is written through the target folder as OpenRealFolder opens it. Folders it had to
// create are added to createdFolders. With keptAside, the file written over is kept aside
// (KeepAside) and its hidden path given there.
bool CopyInstallFile(const std::string& sourceDir, const std::string& targetDir, const char* name, bool optional,
                     const char* targetName = nullptr, std::vector<std::string>* createdFolders = nullptr,
                     std::string* keptAside = nullptr);

// True when the folder exists, or was created (one level) after the user agreed; the folder made
// is added to created.
bool EnsureTargetDirectory(const std::string& dir, std::vector<std::string>* created = nullptr);

// True when the file is gone or never was; a file that cannot be deleted shows a message.
bool DeleteExistingFile(const std::string& path);

// Deletes the hidden temporaries (".<name>.<pid>.<n>") that a copy to path killed half-way left
// beside it: only regular files of this user whose process is gone.
void RemoveStaleTemporaries(const std::string& path);

// The entries a pass kept aside beside path (KeepAside) and never let go or put back because
// its process ended before the pass was done (".<name>.kept.<pid>.<n>", regular files of this
// user, of a process that is gone). One that holds setup's own file (setups(its path) is true)
// or what stands at path now goes. One that holds the user's earlier file is put back at path
// when nothing stands there or only setup's file does: that pass did not finish, so it wrote over
// nothing. Otherwise it stays where it is; those are returned, to be named.
std::vector<std::string> RecoverKeptAside(const std::string& path,
                                          const std::function<bool(const std::string&)>& setups);

// What a file holds, as the lists record it: its size and its SHA-256 ("160 0a1b..."). False
// (with errno's value in error) when it cannot be read as a regular file; a link is not followed.
bool ReadFileContent(const std::string& path, std::string* content, int* error = nullptr);
std::string ContentRecordOf(const std::string& bytes);

}  // namespace setup
