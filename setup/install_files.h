// Copying, creating and deleting one file or folder, with the installer's checks and messages.
#pragma once

#include <string>
#include <vector>

namespace setup {

// Copies name from sourceDir into targetDir (under targetName when given). The source may lie
// under its name with the last character replaced by "_". A source under 100 bytes is refused,
// and a target whose product version is newer is overwritten only when the user agrees. The
// copy goes to a temporary file beside the target that is renamed over it, so the target is
// either the old file or the whole new one; the source's permissions are kept. Failures show
// their message (a missing optional source is silent) and give false.
// The copy is written through the target folder as OpenRealFolder opens it. Folders it had to
// create are added to createdFolders.
bool CopyInstallFile(const std::string& sourceDir, const std::string& targetDir, const char* name, bool optional,
                     const char* targetName = nullptr, std::vector<std::string>* createdFolders = nullptr);

// True when the folder exists, or was created (one level) after the user agreed; the folder made
// is added to created.
bool EnsureTargetDirectory(const std::string& dir, std::vector<std::string>* created = nullptr);

// True when the file is gone or never was; a file that cannot be deleted shows a message.
bool DeleteExistingFile(const std::string& path);

// Deletes the hidden temporaries (".<name>.<pid>.<n>") that a copy to path killed half-way left
// beside it: only regular files of this user whose process is gone.
void RemoveStaleTemporaries(const std::string& path);

// What a file holds, as the lists record it: its size and its SHA-256 ("160 0a1b..."). False
// (with errno's value in error) when it cannot be read as a regular file; a link is not followed.
bool ReadFileContent(const std::string& path, std::string* content, int* error = nullptr);
std::string ContentRecordOf(const std::string& bytes);

}  // namespace setup
