// Feeds arbitrary bytes and lengths to the print entries: whole commands, commands in pieces,
// both map modes, the clipboard entry, and records with a null text or a negative length.
//
// Input: one flag byte, then the request texts separated by zero bytes; each text is handed over
// in a block of exactly its length, so that a read past it is caught by the sanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "barcode/frontend/barcode.h"
#include "barcode/frontend/print_path.h"
#include "platform/win32.h"

namespace {

enum : uint8_t {
  kReset = 1,       // back to a fresh library first (piece mode off)
  kClipboard = 2,   // through the entry that takes the clipboard flag
  kTwips = 4,       // page in MM_TWIPS
  kBadRecord = 8,   // the last text goes with a negative length, or none with null
};

int AnswerBoxes(HWND, const char*, const char*, UINT type) { return (type & 1) ? IDCANCEL : IDOK; }

struct Setup {
  HDC page = nullptr;
  Setup() {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / ("quellor-fuzz-" + std::to_string(GetCurrentProcessId()))).string();
    fs::create_directories(dir);
    setenv("QUELLOR_WINDIR", dir.c_str(), 1);
    setenv("QUELLOR_CLIPBOARD", (dir + "/clipboard.bmp").c_str(), 1);
#ifdef QUELLOR_BINARY_DIR
    if (getenv("QUELLOR_SYSDIR") == nullptr) setenv("QUELLOR_SYSDIR", QUELLOR_BINARY_DIR "/share/quellor", 1);
#endif
    SetMessageBoxHandler(&AnswerBoxes);
    page = QuellorCreateImageDC(600, 600, 300, 300);
  }
};

}  // namespace

// fontconfig keeps part of its parsed configuration for the life of the process; LeakSanitizer
// would report it at exit. It is not ours.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  if (flags & kReset) ResetPrintPathForTesting();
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
    item.x = 50;
    item.y = 300;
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
