// Symbol fitting and the switch to the internal engine or the optional older engine library.
#include "barcode/engine/backend.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "barcode/engine/engine.h"
#include "barcode/frontend/CbcHDC.h"
#include "barcode/frontend/barcode.h"
#include "barcode/frontend/print_options.h"
#include "common/log.h"
#include "common/translate.h"

const int32_t EngineTypeTable[54] = {
    0,                    // 0: none
    84, 7, 85, 9,         // 1-4: 2 of 5 Industrial, Interleave, Matrix, Codabar
    5, 6, 12, 13,         // 5-8: Code 39, 39 extended, 93, 93 extended
    8, 19, 20, 21,        // 9-12: Code 128 and its subsets
    3, 3, 3,              // 13-15: EAN13, +2, +5
    4, 4, 4,              // 16-18: EAN8, +2, +5
    80, 81, 82, 83,       // 19-22: EAN 128 and its subsets
    16,                   // 23: PDF 417
    1, 1, 1,              // 24-26: UPCA, +2, +5
    2, 2, 2,              // 27-29: UPCE, +2, +5
    10, 11, 14, 15,       // 30-33: ZIP Postnet, MSI, UCC128, HIBC
    17, 17, 17,           // 34-36: UPCE0, +2, +5
    18, 18, 18,           // 37-39: UPCE1, +2, +5
    22,                   // 40: Code 49
    23, 24, 25, 26,       // 41-44: Code 16K and its subsets
    27, 86, 89, 89,       // 45-48: Maxicode, Data Matrix, German PTT 11 and 13
    87, 88, 28, 90,       // 49-52: PDF 417 Truncated, Micro, QRCode, ITF-14
    0,                    // 53: none
};

const int32_t AddOnDigitsTable[54] = {
    0,
    0, 0, 0, 0,
    0, 0, 0, 0,
    0, 0, 0, 0,
    0, 2, 5,
    0, 2, 5,
    0, 0, 0, 0,
    0,
    0, 2, 5,
    0, 2, 5,
    0, 0, 0, 0,
    0, 2, 5,
    0, 2, 5,
    0,
    0, 0, 0, 0,
    0, 0, 0, 0,
    0, 0, 0, 0,
    0,
};

namespace {

// Binding of the older engine library: 0 not tried, 1 bound, -1 failed; final once set.
struct LegacyBinding {
  int state = 0;
  HMODULE module = nullptr;
  LegacyCreateProc create = nullptr;
  LegacyMeasureProc measure = nullptr;
  LegacyDrawProc draw = nullptr;
  LegacyCopyToClipboardProc copy = nullptr;
  LegacyFreeProc free = nullptr;
};
LegacyBinding g_legacy;

constexpr size_t kPathCapacity = 200;
// Tallest text cell, in device pixels: 21 mm at 300 dpi, 10 mm at 600 dpi, far above what a
// label shows. The text of a larger annotation value cost seconds to draw and, for the
// clipboard, a bitmap of a gigabyte, under the process-wide print lock; held here, a text
// costs a few megabytes and milliseconds (its glyphs also stay in the platform's mask cache).
constexpr int64_t kMaxFontHeightPixels = 256;

const char* Neutral(int module, int id) { return TheTranslator().GetText(module, id, true); }

// Logs a translation text used as a format, once its conversions are checked.
template <typename... Args>
void LogTranslated(int threshold, int module, int id, const char* conversions, Args... args) {
  if (!LogWouldWrite(threshold)) return;
  const char* format = TheTranslator().GetFormat(module, id, conversions);
  LogText(threshold, format, args...);
}

// The face of the symbol text, copied once per thread and revision of the translation:
// looking it up on every print fetches the translation's own lines each time. A missing text
// is asked for (and logged) on each use; its placeholder is copied to `missing`, as the next
// miss overwrites it.
const char* TextFace(char (&missing)[kMaxTranslationText + 1]) {
  struct CachedFace {
    uint64_t revision = 0;
    bool made = false;
    char text[kMaxTranslationText + 1];
  };
  thread_local CachedFace cache;
  CTranslate& tr = TheTranslator();
  tr.EnsureTranslationLoaded();
  if (cache.made && cache.revision == tr.Revision()) return cache.text;
  const char* found = CTranslate::LookupModuleText(tr.ModuleMap(106), 1, 0, true);
  char* to = found ? cache.text : missing;
  const char* text = found ? found : Neutral(106, 1);
  const size_t n = strnlen(text, kMaxTranslationText);
  std::memcpy(to, text, n);
  to[n] = '\0';
  if (found) {
    cache.revision = tr.Revision();
    cache.made = true;
  }
  return to;
}

std::string CutPath(std::string path) {
  if (path.size() > kPathCapacity - 1) path.resize(kPathCapacity - 1);
  return path;
}

// Entry points are looked up untyped; the generic function pointer type bridges the cast.
template <typename Proc>
Proc BindProc(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void ResetLegacyBindingForTest() { g_legacy = LegacyBinding{}; }

HMODULE LoadLegacyEngineLibrary(const char* key, const char* fileName) {
  std::string file = fileName ? fileName : "";
  std::vector<std::string> candidates;
  // Neither the bare name nor the default folder "." is tried: both mean the current
  // directory, and a print daemon's working folder is no place to load code from.
  char folder[kPathCapacity] = {};
  GetProfileStringA("Barcode", key, ".", folder, sizeof(folder));
  if (std::strcmp(folder, ".") != 0 && folder[0] != 0)
    candidates.push_back(CutPath(std::string(folder) + "\\" + file));
  char directory[kPathCapacity] = {};
  UINT n = GetWindowsDirectoryA(directory, sizeof(directory));
  if (n > 0 && n < sizeof(directory)) candidates.push_back(CutPath(std::string(directory) + "\\" + file));
  n = GetSystemDirectoryA(directory, sizeof(directory));
  if (n > 0 && n < sizeof(directory)) candidates.push_back(CutPath(std::string(directory) + "\\" + file));
  char own[1024] = {};
  if (GetModuleFileNameA(GetModuleHandleA("barcode"), own, sizeof(own)) > 0) {
    std::string self = own;
    size_t cut = self.find_last_of("/\\");
    self = cut == std::string::npos ? std::string("\\") : self.substr(0, cut + 1);
    candidates.push_back(CutPath(self + file));
  }
  for (const std::string& path : candidates) {
    if (!FileExists(path)) continue;
    return LoadLibraryA(path.c_str());
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

int BindSymbolBackend(int engineType, int* mode) {
  if (*mode >= kBackendInternal && InternalEngineSupports(engineType)) return 1;
  const std::string key = Neutral(108, 9);
  if (g_legacy.state == 1) {
    *mode = kBackendLegacy;
    return 1;
  }
  if (g_legacy.state == -1) {
    *mode = kBackendNone;
    return 0;
  }
  HMODULE module = LoadLegacyEngineLibrary(key.c_str(), Neutral(108, 2));
  if (!module) module = LoadLegacyEngineLibrary(key.c_str(), Neutral(108, 3));
  if (!module) {
    LogTranslated(1, 108, 4, "du", 0, static_cast<unsigned>(GetLastError()));
  } else {
    g_legacy.module = module;
    g_legacy.create = BindProc<LegacyCreateProc>(module, Neutral(108, 5));
    g_legacy.measure = BindProc<LegacyMeasureProc>(module, Neutral(108, 6));
    g_legacy.draw = BindProc<LegacyDrawProc>(module, Neutral(108, 13));
    g_legacy.copy = BindProc<LegacyCopyToClipboardProc>(module, Neutral(108, 7));
    g_legacy.free = BindProc<LegacyFreeProc>(module, Neutral(108, 8));
    if (g_legacy.create && g_legacy.measure && g_legacy.draw && g_legacy.copy && g_legacy.free) {
      g_legacy.state = 1;
      *mode = kBackendLegacy;
      return 1;
    }
  }
  // The module stays loaded either way; the failure is final for the process.
  g_legacy.state = -1;
  *mode = kBackendNone;
  return 0;
}

SymbolHandle BackendCreateSymbol(int* mode, int type, int rotation, int color, int moduleWidth,
                                 int barHeight, int textPosition, const char* fontFace,
                                 int fontHeight, int textStyle, int supplement, int ratio,
                                 int checkSum, int pdfSecurity, int forcedRow, int forcedCol,
                                 int ads, int adb, int dmm, int dme, int dmf, int dmc, int qrMode,
                                 int qrVersion, int qrErrorLevel, int qrFnc1, int qrKanji) {
  BindSymbolBackend(type, mode);
  if (*mode >= kBackendInternal)
    return InternalEngineCreateFrom(MakeSymbolParams(
        type, rotation, color, moduleWidth, barHeight, textPosition, fontFace, fontHeight,
        textStyle, supplement, ratio, checkSum, pdfSecurity, forcedRow, forcedCol, ads, adb, dmm,
        dme, dmf, dmc, qrMode, qrVersion, qrErrorLevel, qrFnc1, qrKanji));
  if (*mode == kBackendLegacy)
    return g_legacy.create(type, rotation, color, moduleWidth, barHeight, textPosition, fontFace,
                           fontHeight, textStyle, supplement, ratio, checkSum, pdfSecurity,
                           forcedRow, forcedCol, ads, adb);
  LogTranslated(1, 108, 1, "dd", type, *mode);
  return 0;
}

SymbolExtent BackendMeasureSymbol(int* mode, CbcHDC* surface, SymbolHandle handle,
                                  const char* data, const char* text) {
  if (*mode >= kBackendInternal) return InternalEngineMeasureExtent(surface, handle, data, text);
  if (*mode == kBackendLegacy) {
    // The older library packs the size as (height << 16) | width.
    const int32_t packed = g_legacy.measure(surface->GetHDC(), handle, data, text);
    if (packed < 0) return {packed, 0, 0};
    const uint32_t bits = static_cast<uint32_t>(packed);
    return {kEngineOk, static_cast<int32_t>(bits & 0xFFFF), static_cast<int32_t>(bits >> 16)};
  }
  LogTranslated(1, 108, 10, "d", *mode);
  return {};
}

int BackendDrawSymbol(int* mode, CbcHDC* surface, int x, int y, int anchor, SymbolHandle handle,
                      const char* data, const char* text) {
  if (*mode >= kBackendInternal) return InternalEngineDraw(surface, x, y, anchor, handle, data, text);
  if (*mode == kBackendLegacy) return g_legacy.draw(surface->GetHDC(), x, y, anchor, handle, data, text);
  LogTranslated(1, 108, 11, "d", *mode);
  // Nothing was drawn: that is a failure, not a success.
  return kErrBadType;
}

int BackendCopySymbolToClipboard(int* mode, int xResolution, int yResolution, SymbolHandle handle,
                                 const char* data, const char* text) {
  if (*mode >= kBackendInternal)
    return InternalEngineCopyToClipboard(xResolution, yResolution, handle, data, text);
  if (*mode == kBackendLegacy) return g_legacy.copy(xResolution, yResolution, handle, data, text);
  LogTranslated(1, 108, 12, "d", *mode);
  return kErrBadType;
}

int BackendFreeSymbol(int* mode, SymbolHandle handle) {
  if (*mode >= kBackendInternal) return InternalEngineFree(handle);
  if (*mode == kBackendLegacy) {
    g_legacy.free(handle);
    return 1;
  }
  LogTranslated(1, 108, 14, "d", *mode);
  return 0;
}

int BackendSymbolRefusal(int* mode, SymbolHandle handle) {
  return *mode >= kBackendInternal ? InternalEngineRefusal(handle) : kRefusalCharacter;
}

SymbolHandle CreateFittedSymbol(PrintRequestItem* request, PrintOptions* options, CbcHDC* surface,
                                const char* data, const char* text, int* mode) {
  const int id = request->symbologyId;
  if (id < 1 || id > 52) return 0;

  char missingFace[kMaxTranslationText + 1];
  const char* face = TextFace(missingFace);
  const int yResolution = surface->GetDeviceCaps(LOGPIXELSY);
  const int annotation = request->annotation;
  const int textPosition = annotation != 0 ? 2 : 0;
  // The annotation value comes from the request: held to the tallest text (the product is
  // taken in 64 bits, so it cannot overflow on the way).
  const int fontHeight = static_cast<int>(std::min<int64_t>(
      int64_t{annotation > 1 ? annotation : 5} * yResolution * 10 / 254, kMaxFontHeightPixels));
  int check = request->checkDigit;
  if (id == 31 && check >= 1) check -= 1;  // MSI Plessey counts its options from 0
  const int ra = options->barRatio;
  const int ratio = ra < 22 ? 20 : (ra <= 28 ? 25 : 30);
  const int supplement = AddOnDigitsTable[id];
  int type = EngineTypeTable[id];
  if (*mode == kBackendLegacy && type >= kTypeEan128 && type <= kTypeEan128C)
    type = kTypeCode128 + (type == kTypeEan128 ? 0 : type - kTypeEan128 + 10);
  const int rotation = options->rotation;
  const int ads = options->extraDotsPerSpace;
  const int adb = options->extraDotsPerBar;

  auto create = [&](int moduleWidth, int barHeight, int position, int dotsSpace, int dotsBar) {
    return BackendCreateSymbol(mode, type, rotation, 0, moduleWidth, barHeight, position,
                               face, fontHeight, 0, supplement, ratio, check,
                               options->pdfSecurity, options->forcedRows, options->forcedColumns,
                               dotsSpace, dotsBar, options->quietZone, options->dmEncodation,
                               options->dmFormat, options->dmControlChar, options->qrMode,
                               options->qrVersion, options->qrErrorLevel, options->qrFnc1Position,
                               options->qrKanjiPairing);
  };

  int moduleWidth = request->narrowBarWidth;
  const int barHeight = request->height < 0 ? -request->height : request->height;
  const int total = request->width;
  if (total != 0) {
    int w1 = 0;
    bool unmeasured = false;
    if (ads != 0 || adb != 0) {
      SymbolHandle probe = create(1, barHeight, 0, ads, adb);
      if (!probe) return 0;
      const SymbolExtent e = BackendMeasureSymbol(mode, surface, probe, data, text);
      unmeasured = e.error != 0;
      w1 = e.width;
      LogTranslated(5, 106, 33, "dddd", 1, adb, ads, w1);
      if (w1 == 0) w1 = 1;
      BackendFreeSymbol(mode, probe);
    }
    SymbolHandle probe = create(1, barHeight, 0, 0, 0);
    if (!probe) return 0;
    const SymbolExtent e0 = BackendMeasureSymbol(mode, surface, probe, data, text);
    unmeasured = unmeasured || e0.error != 0;
    int w0 = e0.width;
    LogTranslated(5, 106, 2, "dd", 1, w0);
    if (w0 == 0) w0 = 1;
    int available = total;
    if (w1 != 0) {
      int d = w1 - w0;
      if (d > total) d = total;
      available = total - d;
    }
    moduleWidth = available / w0;
    // A symbol that cannot be built is made at module width 1: its draw reports why.
    if (moduleWidth == 0 || unmeasured) moduleWidth = 1;
    BackendFreeSymbol(mode, probe);
    // The estimate takes the extra dots and the wide elements at module width 1, where the
    // element rule may switch the extra dots off or cut a wide element shorter than at the
    // fitted width. The symbol is measured as it will be drawn and narrowed until it fits.
    while (moduleWidth > 1) {
      SymbolHandle fitted = create(moduleWidth, barHeight, 0, ads, adb);
      if (!fitted) return 0;
      const SymbolExtent size = BackendMeasureSymbol(mode, surface, fitted, data, text);
      BackendFreeSymbol(mode, fitted);
      if (size.error != 0 && size.error != kErrTooMuchData) break;  // not built: the draw reports it
      // The older library cannot report a width beyond 16 bits: it counts as the next one up.
      const int64_t width = size.error != 0 ? int64_t{0x10000} : size.width;
      if (width <= total) break;
      const int smaller = static_cast<int>(int64_t{moduleWidth} * total / width);
      moduleWidth = std::max(1, std::min(smaller, moduleWidth - 1));
    }
  }

  if (request->height < 0) {
    SymbolHandle probe = create(moduleWidth, barHeight, 0, ads, adb);
    if (!probe) return 0;
    const int h = BackendMeasureSymbol(mode, surface, probe, data, text).height;
    request->height = barHeight;
    switch (rotation) {
      case 0: request->y += h; break;
      case 1: request->x += h; break;
      case 2: request->y -= h; break;
      case 3: request->x -= h; break;
      default: break;
    }
    LogTranslated(5, 106, 3, "d", request->y);
    BackendFreeSymbol(mode, probe);
  }

  SymbolHandle handle = create(moduleWidth, barHeight, textPosition, ads, adb);
  if (!handle) return 0;
  if (LogWouldWrite(5)) {
    const SymbolExtent size = BackendMeasureSymbol(mode, surface, handle, data, text);
    LogTranslated(5, 106, 4, "ddd", moduleWidth, size.width, total);
    LogTranslated(5, 106, 5, "d", size.height);
  }
  return handle;
}
