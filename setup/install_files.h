// Copying, creating and deleting one file or folder, with the installer's checks and messages.
#pragma once

#include <string>

namespace setup {

// Copies name from sourceDir into targetDir (under targetName when given). The source may lie
// under its name with the last character replaced by "_". A source under 100 bytes is refused,
// and a target whose product version is newer is overwritten only when the user agrees. The
// copy goes to a temporary file beside the target that is renamed over it, so the target is
// either the old file or the whole new one; the source's permissions are kept. Failures show
// their message (a missing optional source is silent) and give false.
bool CopyInstallFile(const std::string& sourceDir, const std::string& targetDir, const char* name, bool optional,
                     const char* targetName = nullptr);

// True when the folder exists, or was created (one level) after the user agreed.
bool EnsureTargetDirectory(const std::string& dir);

// True when the file is gone or never was; a file that cannot be deleted shows a message.
bool DeleteExistingFile(const std::string& path);

}  // namespace setup
