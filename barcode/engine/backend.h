// Symbol fitting and the switch between the internal engine and the optional older engine
// library.
#pragma once

#include <cstdint>

#include "barcode/engine/barcode_object.h"
#include "platform/win32.h"

class CbcHDC;
struct PrintRequestItem;
struct PrintOptions;

// Back-end mode: 2 internal engine, 1 older engine library, 0 none.
enum : int { kBackendNone = 0, kBackendLegacy = 1, kBackendInternal = 2 };

// Symbology id (0..53) -> engine type and add-on digits.
extern const int32_t EngineTypeTable[54];
extern const int32_t AddOnDigitsTable[54];

SymbolHandle CreateFittedSymbol(PrintRequestItem* request, PrintOptions* options, CbcHDC* surface,
                                const char* data, const char* text, int* mode);

SymbolHandle BackendCreateSymbol(int* mode, int type, int rotation, int color, int moduleWidth,
                                 int barHeight, int textPosition, const char* fontFace,
                                 int fontHeight, int textStyle, int supplement, int ratio,
                                 int checkSum, int pdfSecurity, int forcedRow, int forcedCol,
                                 int ads, int adb, int dmm, int dme, int dmf, int dmc, int qrMode,
                                 int qrVersion, int qrErrorLevel, int qrFnc1, int qrKanji);
SymbolExtent BackendMeasureSymbol(int* mode, CbcHDC* surface, SymbolHandle handle,
                                  const char* data, const char* text);
int BackendDrawSymbol(int* mode, CbcHDC* surface, int x, int y, int anchor, SymbolHandle handle,
                      const char* data, const char* text);
int BackendCopySymbolToClipboard(int* mode, int xResolution, int yResolution, SymbolHandle handle,
                                 const char* data, const char* text);
int BackendFreeSymbol(int* mode, SymbolHandle handle);
// Why the handle's last draw, rendering or measuring answered kErrEncoding (EngineRefusal);
// the older engine library tells no cause.
int BackendSymbolRefusal(int* mode, SymbolHandle handle);

int BindSymbolBackend(int engineType, int* mode);
// Module handle of the first file found, or a value of 32 or less (2: no file found).
HMODULE LoadLegacyEngineLibrary(const char* key, const char* fileName);

// Entry points of the older engine library, bound by the names of texts 108/5-8 and 108/13.
typedef SymbolHandle(WINAPI* LegacyCreateProc)(int type, int rotation, int color, int moduleWidth,
                                                int barHeight, int textPosition,
                                                const char* fontFace, int fontHeight,
                                                int textStyle, int supplement, int ratio,
                                                int checkSum, int pdfSecurity, int forcedRow,
                                                int forcedCol, int ads, int adb);
typedef int32_t(WINAPI* LegacyMeasureProc)(HDC dc, SymbolHandle handle, const char* data,
                                           const char* text);
typedef int(WINAPI* LegacyDrawProc)(HDC dc, int x, int y, int anchor, SymbolHandle handle,
                                    const char* data, const char* text);
typedef int(WINAPI* LegacyCopyToClipboardProc)(int xResolution, int yResolution,
                                               SymbolHandle handle, const char* data,
                                               const char* text);
typedef int(WINAPI* LegacyFreeProc)(SymbolHandle handle);

// Test hook: forget the binding so that the next request tries the older library afresh.
void ResetLegacyBindingForTest();
