// Helpers shared by the system-service sources of the platform layer (not installed).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/kernel.h"

namespace quellor::sys {

// Folders (read from the environment on every call).
std::string WindowsDirectory(bool create);
std::string SystemDirectory();
std::string DriveRoot(char letter);  // letter 0 = the UNC root

// errno -> ERROR_* code.
DWORD ErrorFromErrno(int err);
// Sets the last error from errno and returns the code.
DWORD SetLastErrorFromErrno();
// Sets the last error with a reason of our own (the loader's, the spooler's), which
// FormatMessageA appends to the text of `code`.
void SetLastErrorWithReason(DWORD code, const std::string& detail);

bool EqualNoCase(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);

// Path helpers over native paths.
std::vector<std::string> SplitPath(const std::string& path);  // non-empty segments
// Each segment that does not exist as spelled but exists in another case takes that spelling.
std::string ResolveCase(const std::string& path);
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

// Whole-file I/O. WriteFileAtomic writes a temporary file beside the target and renames it over
// the target; it keeps the target's permissions and, with throughLinks, writes through a symbolic
// link to the file it names. Without it a link at the path is replaced, never followed: for files
// in shared folders such as /tmp, where another user could plant one. A durable write reaches
// the disk before the rename; without it readers still never see a partial file, but a power
// cut may lose it (enough for a clipboard). It replaces nothing but a file or a link: a FIFO or
// a device stays. ReadWholeFile reads only a regular file, and no further than its size when
// opened: a FIFO or a device at the path (a link to /dev/zero) would make a reader wait, or read,
// without end. OpenRegularFile opens one for reading without waiting (-1 when it cannot); anything
// else at the path fails with ERROR_ACCESS_DENIED, as a folder does. A failing read sets
// ERROR_READ_FAULT. A file larger than maxBytes is not read at all: it fails with
// ERROR_FILE_TOO_LARGE, so that a file that grew by accident (or a sparse one) costs nothing.
// All set the last error on failure.
enum class Durability { Durable, Volatile };
int OpenRegularFile(const std::string& path, struct stat* st);
bool ReadWholeFile(const std::string& path, std::string* out, size_t maxBytes = SIZE_MAX);
bool WriteFileAtomic(const std::string& path, const std::string& data, bool throughLinks = true,
                     Durability durability = Durability::Durable);

}  // namespace quellor::sys
