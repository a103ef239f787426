#include "vondel/library_binding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/translate.h"

int StartMode = 0;

#ifndef VONDEL_LIBDIR_FROM_BINDIR
#define VONDEL_LIBDIR_FROM_BINDIR "../lib"
#endif

namespace {

constexpr int kTextModule = 203;
constexpr int kCandidateSize = 1000;

LibraryBinding g_binding;

const char* Neutral(int id) { return TheTranslator().GetText(kTextModule, id, true); }
const char* Text(int id) { return TheTranslator().GetText(kTextModule, id, false); }

template <typename Proc>
Proc Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The loader's text for the last failed load, without the line end Windows puts after it.
std::string LoaderReason() {
  char text[1500] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                 sizeof text, nullptr);
  std::string reason = text;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason;
}

void BindingBox(const char* text) {
  MessageBoxA(nullptr, text, Text(19), MB_OK | MB_APPLMODAL);
}

std::string ReadFolder(const char* key, const char* file) {
  char folder[kCandidateSize] = {};
  if (file) GetPrivateProfileStringA("Barcode", key, "", folder, sizeof folder, file);
  else GetProfileStringA("Barcode", key, "", folder, sizeof folder);
  return folder;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The places a library may come from. The current directory and folders of a developer's
// machine are not among them: a library planted there would run inside the program and be
// handed the SAP password.
std::vector<std::string> CandidatePaths(const char* fileName, const char* iniKey) {
  std::vector<std::string> candidates;
  const std::string name = fileName;
  const std::string configured = ReadFolder(iniKey, Neutral(38));
  if (!configured.empty()) candidates.push_back(configured + "/" + name);
  const std::string legacy = ReadFolder(iniKey, nullptr);
  if (!legacy.empty()) candidates.push_back(legacy + "/" + name);
  char folder[kCandidateSize] = {};
  UINT n = GetSystemDirectoryA(folder, sizeof folder);
  if (n > 0 && n < sizeof folder) candidates.push_back(std::string(folder) + "/" + name);
  char program[kCandidateSize] = {};
  DWORD m = GetModuleFileNameA(nullptr, program, sizeof program);
  if (m > 0 && m < sizeof program) {
    const std::string own = FolderOf(program);
    candidates.push_back(own + "/" + name);
    // The installation's library folder beside the program's (the build tree has lib/ there).
    for (const char* relative : {VONDEL_LIBDIR_FROM_BINDIR, "../lib"}) {
      std::string folder = own;
      std::string rest = relative;
      while (rest.rfind("../", 0) == 0 || rest == "..") {
        folder = FolderOf(folder);
        rest = rest.size() > 3 ? rest.substr(3) : std::string();
      }
      const std::string path = folder + (rest.empty() ? "" : "/" + rest) + "/" + name;
      if (std::find(candidates.begin(), candidates.end(), path) == candidates.end()) candidates.push_back(path);
    }
  }
  return candidates;
}

void CopyBounded(char* out, int size, const std::string& text) {
  if (!out || size <= 0) return;
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

void BindRfcLibrary() {
  LibraryBinding& b = g_binding;
  b.rfcLibraryHandle = FindAndLoadLibrary(Neutral(1), Neutral(36), nullptr, 0);
  if (!IsLoadedModule(b.rfcLibraryHandle)) {
    b.rfcLibraryHandle = nullptr;
    LogLine(11, "%s\n", Text(2));
    return;
  }
  bool all = true;
  for (int i = 0; i < kRfcEntryCount; ++i) {
    b.rfcEntries[i] = GetProcAddress(b.rfcLibraryHandle, Neutral(3 + i));
    all = all && b.rfcEntries[i] != nullptr;
  }
  b.rfcAvailable = all;
  if (!all) LogLine(1, "%s\n", Text(37));
}

namespace {

// Binds the entries of the loaded barcode library; false when printing had to be switched off
// at the version check.
void BindPrintEntries(HMODULE lib) {
  LibraryBinding& b = g_binding;
  b.printEntry = Bind<BarcodePrintProc>(lib, Neutral(20));
  if (!b.printEntry) {
    BindingBox(GetProcAddress(lib, Neutral(21)) ? Text(22) : Text(23));
  } else if (auto init = Bind<BarcodeInitProc>(lib, Neutral(24))) {
    std::snprintf(b.initTextBuffer, sizeof b.initTextBuffer, "%s", "NoTime");
    const int result = init(b.initTextBuffer, kInitTextSize);
    b.initTextBuffer[kInitTextSize - 1] = '\0';  // whatever the library left there
    if (result == 0) {
      BindingBox(Text(26));
      b.printEntry = nullptr;
    }
    MessageBoxA(nullptr, b.initTextBuffer, Text(27), MB_OK | MB_APPLMODAL);
  } else {
    BindingBox(Text(25));
    b.printEntry = nullptr;
  }

  b.reloadDefaultsEntry = Bind<BarcodeReadDefaultsProc>(lib, Neutral(28));

  auto vinfo = Bind<BarcodeVInfoProc>(lib, Neutral(31));
  if (!vinfo) {
    BindingBox(Text(32));
    b.printEntry = nullptr;
    return;
  }
  b.versionRecord = nullptr;
  if (vinfo(&b.versionRecord) == 0 || !b.versionRecord) {
    BindingBox(Text(33));
    b.printEntry = nullptr;
    return;
  }
  if (b.versionRecord->version < 2) {
    BindingBox(Text(34));
    b.printEntry = nullptr;
    return;
  }
  if (b.versionRecord->version > 2) BindingBox(Text(35));
  b.libraryFeatureFlags = b.versionRecord->featureWord;
}

}  // namespace

LibraryBinding& TheBinding() { return g_binding; }

void ResetBinding() {
  FreePrintLibrary();
  if (g_binding.rfcLibraryHandle) FreeLibrary(g_binding.rfcLibraryHandle);
  g_binding = LibraryBinding{};
  StartMode = 0;
}

HMODULE FindAndLoadLibrary(const char* fileName, const char* iniKey, char* path, int size) {
  for (const std::string& candidate : CandidatePaths(fileName, iniKey)) {
    if (candidate.size() >= static_cast<size_t>(kCandidateSize)) continue;  // would not fit
    if (!IsFile(candidate)) continue;
    CopyBounded(path, size, candidate);
    return LoadLibraryA(candidate.c_str());
  }
  return reinterpret_cast<HMODULE>(2);
}

void BindLibraries() {
  LibraryBinding& b = g_binding;
  // A file that was found but did not load is the answer to report, even when the second name
  // is then found nowhere: its path and the loader's reason say what to mend.
  std::string foundPath, reason;
  auto load = [&](const char* fileName) {
    HMODULE h = FindAndLoadLibrary(fileName, Neutral(17), b.printLibraryPath, kLibraryPathSize);
    if (!IsLoadedModule(h) && h != reinterpret_cast<HMODULE>(2) && foundPath.empty()) {
      foundPath = b.printLibraryPath;
      reason = LoaderReason();
    }
    return h;
  };
  HMODULE lib = load(Neutral(15));
  if (!IsLoadedModule(lib)) lib = load(Neutral(16));
  if (!IsLoadedModule(lib)) {
    const DWORD error = GetLastError();
    char text[3000];
    if (!foundPath.empty()) {
      std::snprintf(text, sizeof text, TheTranslator().GetFormat(kTextModule, 39, "ss"), foundPath.c_str(),
                    reason.c_str());
    } else {
      std::snprintf(text, sizeof text, TheTranslator().GetFormat(kTextModule, 18, "dd"),
                    static_cast<int>(reinterpret_cast<uintptr_t>(lib)), static_cast<int>(error));
    }
    BindingBox(text);
    b.printLibraryHandle = nullptr;
    b.printLibraryPath[0] = '\0';
  } else {
    b.printLibraryHandle = lib;
    BindPrintEntries(lib);
  }
  BindRfcLibrary();
}

int CallPrintEntry(HDC dc, PrintRequestItem* item) {
  return g_binding.printEntry ? g_binding.printEntry(dc, item) : 0;
}

int CallReloadDefaultsEntry() {
  return g_binding.reloadDefaultsEntry ? g_binding.reloadDefaultsEntry() : 0;
}

void FreePrintLibrary() {
  LibraryBinding& b = g_binding;
  if (IsLoadedModule(b.printLibraryHandle)) FreeLibrary(b.printLibraryHandle);
  b.printLibraryHandle = nullptr;
  b.printEntry = nullptr;
  b.reloadDefaultsEntry = nullptr;
  b.versionRecord = nullptr;
}
