#include "setup/file_version.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

#include "setup/install_paths.h"

namespace setup {

namespace {

// The four parts of a version text; parsing stops at the first part that is not a number.
void VersionParts(const std::string& text, int64_t parts[4]) {
  constexpr int64_t kCap = std::numeric_limits<int32_t>::max();
  size_t i = 0;
  for (int n = 0; n < 4; ++n) {
    parts[n] = 0;
    if (n > 0) {
      if (i >= text.size() || text[i] != '.') {
        for (int rest = n; rest < 4; ++rest) parts[rest] = 0;
        return;
      }
      ++i;
    }
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      parts[n] = std::min<int64_t>(kCap, parts[n] * 10 + (text[i] - '0'));
      ++i;
      digits = true;
    }
    if (!digits) {
      for (int rest = n + 1; rest < 4; ++rest) parts[rest] = 0;
      return;
    }
  }
}

}  // namespace

bool ReadProductVersion(const std::string& path, std::string* version) {
  if (!FileExists(path)) return false;
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<size_t>(in.gcount()));
  const std::string entry = kProductVersionEntry;
  // The reader's own copy of the entry name is followed by a NUL, a stamp by a digit.
  for (size_t at = bytes.find(entry); at != std::string::npos; at = bytes.find(entry, at + 1)) {
    const size_t start = at + entry.size();
    if (start >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[start]))) continue;
    size_t end = start;
    while (end < bytes.size() && end - start < 64 && bytes[end] != '\0' && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    *version = bytes.substr(start, end - start);
    return true;
  }
  return false;
}

int CompareVersions(const std::string& a, const std::string& b) {
  int64_t pa[4], pb[4];
  VersionParts(a, pa);
  VersionParts(b, pb);
  for (int n = 0; n < 4; ++n) {
    if (pa[n] != pb[n]) return pa[n] < pb[n] ? -1 : 1;
  }
  return 0;
}

}  // namespace setup
