// Version information of our own files. On Windows it is a resource of the file; ours carry it
// as one text anywhere in the file, made by file_version_stamp.cpp for the programs and the
// library (a data file may carry the same line):
//   \StringFileInfo\040904E4\ProductVersion=4.1.3.0
// ended by a NUL, a line end or the end of the file. A file without that text carries no
// version information, and the installer's version question is then not asked.
#pragma once

#include <string>

namespace setup {

inline constexpr const char* kProductVersionEntry = "\\StringFileInfo\\040904E4\\ProductVersion=";

// The product version text of the file; false when the file cannot be read or carries none.
bool ReadProductVersion(const std::string& path, std::string* version);

// Compares "%d.%d.%d.%d" versions part by part (missing parts are 0, each part saturates
// instead of overflowing): negative, 0 or positive as a is older, equal or newer than b.
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace setup
