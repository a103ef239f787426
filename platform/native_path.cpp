// Windows-style paths as native paths: drives map onto folders of their own.
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/sys_internal.h"
#include "platform/win32/kernel.h"

using namespace quellor::sys;

namespace {

// Joins the segments below root, resolving "." and ".." without ever leaving root.
std::string Confined(const std::string& root, const std::string& rest) {
  std::vector<std::string> kept;
  for (const std::string& part : SplitPath(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out = root;
  for (const std::string& part : kept) out += "/" + part;
  if (!rest.empty() && rest.back() == '/' && !kept.empty()) out.push_back('/');
  return out;
}

// A drive exists as a folder once a path names it, so that "C:\\bc.log" can be written.
std::string MadeRoot(const std::string& root) {
  for (size_t i = 1; i <= root.size(); ++i) {
    if (i == root.size() || root[i] == '/') ::mkdir(root.substr(0, i).c_str(), 0777);
  }
  return root;
}

std::string CollapseSeparators(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

namespace {

std::string MappedPath(const char* windowsPath, bool makeRoot) {
  if (!windowsPath) return std::string();
  std::string p = windowsPath;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  std::string native;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    const std::string root = DriveRoot(p[0]);
    native = Confined(makeRoot ? MadeRoot(root) : root, p.substr(2));
  } else if (p.size() >= 2 && p[0] == '/' && p[1] == '/' && (p.size() == 2 || p[2] != '/')) {
    const std::string root = DriveRoot(0);
    native = Confined(makeRoot ? MadeRoot(root) : root, p.substr(2));
  } else {
    native = CollapseSeparators(p);
  }
  return ResolveCase(native);
}

}  // namespace

std::string ToNativePath(const char* windowsPath) { return MappedPath(windowsPath, true); }

std::string ToNativePathUncreated(const char* windowsPath) { return MappedPath(windowsPath, false); }
