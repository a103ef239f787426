// Modules over the dynamic loader. A module handle is the loader's handle of the object.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys_internal.h"
#include "platform/win32/kernel.h"

using namespace quellor::sys;

namespace {

// Reads the link the kernel keeps to the running binary; an empty result means it could not be
// read, and SearchFolders then offers no folders.
std::string ExecutablePath() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return buf;
}

// Decides between a path lookup and a search by name. A drive letter counts even without a
// separator, so "C:barcode.dll" is a path.
bool HasFolder(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
         (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// The size test must come first: the subtraction is unsigned and would wrap for a name shorter
// than the tail.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// File names a bare module name stands for: "barcode" and "barcode.dll" -> "libbarcode.so",
// then the name as given.
std::vector<std::string> FileNames(const std::string& name) {
  std::vector<std::string> names;
  // A versioned name such as "libbar.so.2" also counts as a shared object and is kept as it
  // stands.
  bool sharedObject = EndsWithNoCase(name, ".so") || name.find(".so.") != std::string::npos;
  if (!sharedObject) {
    std::string base = EndsWithNoCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
    // A bare ".dll" leaves nothing to build on, so "lib.so" is not tried.
    if (!base.empty()) names.push_back("lib" + base + ".so");
  }
  names.push_back(name);
  return names;
}

// For /opt/app/bin/tool the folders are /opt/app/bin, then /opt/app/lib.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  std::string exe = ExecutablePath();
  if (!exe.empty()) {
    std::string dir = DirName(exe);
    folders.push_back(dir);
    folders.push_back(DirName(dir) + "/lib");
  }
  return folders;
}

// The loaded objects, by their loader handles (the link map entries in glibc).
bool IsLoadedHandle(void* handle) {
  void* self = ::dlopen(nullptr, RTLD_NOW);
  struct link_map* map = nullptr;
  if (!self || ::dlinfo(self, RTLD_DI_LINKMAP, &map) != 0) return false;
  while (map && map->l_prev) map = map->l_prev;
  // The handle is only compared, not followed, so a stale or made-up value can be tested before
  // dlclose, dlsym or dlinfo gets it.
  for (; map; map = map->l_next) {
    if (map == handle) return true;
  }
  return handle == self;
}

struct LoadedObjects {
  std::vector<std::string> paths;
};

int CollectObject(struct dl_phdr_info* info, size_t, void* data) {
  // glibc reports the main program with an empty name; it is left out here.
  if (info->dlpi_name && *info->dlpi_name) static_cast<LoadedObjects*>(data)->paths.push_back(info->dlpi_name);
  // Any other value would end dl_iterate_phdr's walk early.
  return 0;
}

// Writes the reason only on failure, and only if the caller passed a place for it.
void* TryOpen(const std::string& path, int flags, std::string* why) {
  // The loader opens and reads what it is given: a FIFO would keep it waiting, a device reading.
  struct stat st;
  // A bare name is left to the loader's own search, so there is no file to examine yet. A missing
  // path also passes, and dlopen then supplies the reason.
  if (path.find('/') != std::string::npos && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (why) *why = path + ": not a regular file";
    return nullptr;
  }
  ::dlerror();
  void* h = ::dlopen(path.c_str(), flags);
  if (!h) {
    const char* err = ::dlerror();
    if (why && err) *why = err;
  }
  return h;
}

// Finds the file that a folder-qualified name stands for.
std::string FolderCandidate(const std::string& name) {
  std::string path = ToNativePath(name.c_str());
  if (PathExists(path)) return path;
  std::string base = BaseName(path);
  if (EndsWithNoCase(base, ".dll")) {
    // "plugins/barcode.dll" becomes "plugins/libbarcode.so": the 11 characters of the base name
    // less 4 leave "barcode".
    std::string alt = ResolveCase(DirName(path) + "/lib" + base.substr(0, base.size() - 4) + ".so");
    if (PathExists(alt)) return alt;
  }
  // The path asked for comes back even when nothing exists there, so the caller's error names it.
  return path;
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = lpLibFileName;
  std::string why;
  // RTLD_NOW makes an unresolved symbol fail the load here instead of at a later call.
  const int flags = RTLD_NOW | RTLD_LOCAL;
  if (HasFolder(name)) {
    std::string path = FolderCandidate(name);
    if (!PathExists(path)) {
      SetLastErrorWithReason(ERROR_MOD_NOT_FOUND, path + ": no such file");
      return nullptr;
    }
    if (void* h = TryOpen(path, flags, &why)) return reinterpret_cast<HMODULE>(h);
    SetLastErrorWithReason(ERROR_MOD_NOT_FOUND, why);
    return nullptr;
  }
  std::vector<std::string> names = FileNames(name);
  // The folder outranks the spelling: both names are tried beside the program before its lib
  // folder is looked at.
  for (const std::string& folder : SearchFolders()) {
    for (const std::string& file : names) {
      std::string path = ResolveCase(folder + "/" + file);
      if (!PathExists(path)) continue;
      if (void* h = TryOpen(path, flags, &why)) return reinterpret_cast<HMODULE>(h);
      // A file that is there but does not load is the answer: report its reason.
      SetLastErrorWithReason(ERROR_MOD_NOT_FOUND, why);
      return nullptr;
    }
  }
  std::string firstWhy;
  for (const std::string& file : names) {
    if (void* h = TryOpen(file, flags, &why)) return reinterpret_cast<HMODULE>(h);
    // For "barcode" this keeps the reason given for "libbarcode.so", not the later one for
    // "barcode".
    if (firstWhy.empty()) firstWhy = why;
  }
  SetLastErrorWithReason(ERROR_MOD_NOT_FOUND, firstWhy.empty() ? name + ": not found" : firstWhy);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (!hLibModule || !IsLoadedHandle(hLibModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // This drops one reference; the object stays loaded while others hold it.
  if (::dlclose(hLibModule) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (!hModule || !IsLoadedHandle(hModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Ordinals (values below 64K in place of a name) have no counterpart here.
  if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  ::dlerror();
  void* sym = ::dlsym(hModule, lpProcName);
  if (!sym) {
    const char* err = ::dlerror();
    // A symbol whose value is null leaves no loader message, so its name serves as the reason.
    SetLastErrorWithReason(ERROR_PROC_NOT_FOUND, err ? err : lpProcName);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_NOW));
  std::string name = lpModuleName;
  // RTLD_NOLOAD yields a handle only for an object already in memory, so asking never loads one.
  const int flags = RTLD_NOW | RTLD_NOLOAD;
  std::vector<std::string> paths;
  if (HasFolder(name)) {
    paths.push_back(FolderCandidate(name));
  } else {
    LoadedObjects loaded;
    ::dl_iterate_phdr(&CollectObject, &loaded);
    for (const std::string& file : FileNames(name)) {
      for (const std::string& path : loaded.paths) {
        // Keeps the loader's own spelling of the path, which lets a name in another case still
        // match.
        if (EqualNoCase(BaseName(path), file)) paths.push_back(path);
      }
    }
    // The plain names come last, for objects the loader knows by a soname that differs from their
    // file name.
    for (const std::string& file : FileNames(name)) paths.push_back(file);
  }
  for (const std::string& path : paths) {
    if (void* h = TryOpen(path, flags, nullptr)) {
      ::dlclose(h);  // NOLOAD took a reference; GetModuleHandle adds none
      // The handle outlives the dlclose because the object was loaded before and its earlier
      // reference remains.
      return reinterpret_cast<HMODULE>(h);
    }
  }
  SetLastErrorWithReason(ERROR_MOD_NOT_FOUND, name + ": not loaded");
  return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  // A size of zero must stop here, since nSize - 1 would wrap below.
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path;
  if (hModule) {
    if (!IsLoadedHandle(hModule)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    struct link_map* map = nullptr;
    if (::dlinfo(hModule, RTLD_DI_LINKMAP, &map) != 0 || !map) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = map->l_name ? map->l_name : "";
  }
  // The main program's link map entry has an empty name, so its handle ends up here just as a null
  // module does.
  if (path.empty()) path = ExecutablePath();
  // With a null buffer realpath allocates the result, which must be freed; if it fails, the path
  // found so far is used.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  // The size includes the terminator. A path of 10 characters with nSize 10 is cut to 9 and
  // returns 10; with nSize 11 it fits and also returns 10.
  if (path.size() + 1 > nSize) {
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  // Set explicitly because the return value alone cannot tell a full fit from a cut path.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}
