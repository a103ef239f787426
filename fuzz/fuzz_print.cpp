// Feeds arbitrary bytes and lengths to the print entries: whole commands, commands in pieces,
// both map modes, the clipboard entry, and records with a null text or a negative length.
//
// Input: one flag byte, then the request texts separated by zero bytes; each text is handed over
// in a block of exactly its length, so that a read past it is caught by the sanitizer.
//
// Most fuzz inputs fail, and drawing the failure report on the page costs several times the rest
// of a failed print: the report is drawn only when the flag byte asks for it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "barcode/frontend/barcode.h"
#include "barcode/frontend/defaults.h"
#include "barcode/frontend/print_path.h"
#include "platform/win32.h"

namespace {

enum : uint8_t {
  kReset = 1,       // back to a fresh library first (piece mode off)
  kClipboard = 2,   // through the entry that takes the clipboard flag
  kTwips = 4,       // page in MM_TWIPS
  kBadRecord = 8,   // the last text goes with a negative length, or none with null
  kPageReport = 0xF0,  // all four bits: failures are drawn on the page (one input in sixteen)
};

// A small page: the symbols' pixels are not what is fuzzed.
constexpr int kPageSize = 320;

int AnswerBoxes(HWND, const char*, const char*, UINT type) { return (type & 1) ? IDCANCEL : IDOK; }

// The folder of the process's profile files and clipboard bitmap: under the build tree, removed
// at exit (libFuzzer ends a run with exit()); only a crashed run leaves it behind.
std::filesystem::path WorkFolder() {
  namespace fs = std::filesystem;
#ifdef QUELLOR_BINARY_DIR
  const fs::path base = fs::path(QUELLOR_BINARY_DIR) / "fuzz-work";
#else
  const fs::path base = fs::temp_directory_path();
#endif
  return base / ("quellor-fuzz-" + std::to_string(GetCurrentProcessId()));
}

struct Setup {
  std::filesystem::path dir = WorkFolder();
  HDC page = nullptr;
  Setup() {
    std::filesystem::create_directories(dir);
    // The library's own profile, with the on-page report off (an input's flags switch it on). A
    // missing profile would cost a folder scan for every key read after each reset.
    std::ofstream(dir / "barcode.ini") << "[BarCode]\nPRIV=1\nERRTEXT=0\n";
    setenv("QUELLOR_WINDIR", dir.c_str(), 1);
    setenv("QUELLOR_CLIPBOARD", (dir / "clipboard.bmp").c_str(), 1);
#ifdef QUELLOR_BINARY_DIR
    if (getenv("QUELLOR_SYSDIR") == nullptr) setenv("QUELLOR_SYSDIR", QUELLOR_BINARY_DIR "/share/quellor", 1);
#endif
    SetMessageBoxHandler(&AnswerBoxes);
    page = QuellorCreateImageDC(kPageSize, kPageSize, 300, 300);
  }
  ~Setup() {
    DeleteDC(page);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// The defaults are read from the profile by the first print after a reset; the switch is set
// after that read so that it holds for this input.
void SetPageReport(bool on) {
  std::lock_guard<std::recursive_mutex> lock(ThePrintLock());
  InitLibraryOnce(nullptr, 0);
  TheDefaults().errorTextOnPage = on ? 1 : 0;
}

}  // namespace

// fontconfig keeps part of its parsed configuration for the life of the process; LeakSanitizer
// would report it at exit. It is not ours.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  if (flags & kReset) ResetPrintPathForTesting();
  SetPageReport((flags & kPageReport) == kPageReport);
  SetMapMode(setup.page, (flags & kTwips) ? MM_TWIPS : MM_TEXT);

  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  while (p <= end) {
    const uint8_t* stop = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (stop == nullptr) stop = end;
    const size_t length = static_cast<size_t>(stop - p);
    std::unique_ptr<char[]> text(new char[length ? length : 1]);
    std::memcpy(text.get(), p, length);

    PrintRequestItem item{};
    item.structVersion = 3;
    item.x = kPageSize / 10;
    item.y = kPageSize / 2;
    item.text = text.get();
    item.textLength = static_cast<int>(length);
    if ((flags & kBadRecord) && stop == end) {
      if (length % 2) item.text = nullptr;
      else item.textLength = -1 - static_cast<int>(length);
    }
    int result = (flags & kClipboard) ? BarcodePrintCB(setup.page, &item, 1, 100 + flags, 100)
                                      : BarcodePrint(setup.page, &item);
    if (result != 0 && result != 1) std::abort();
    if (result == 0 && (item.errorText == nullptr || item.errorText[0] == '\0')) std::abort();  // failure says why
    if (item.errorText != nullptr) (void)std::strlen(item.errorText);
    p = stop + 1;
  }
  return 0;
}
