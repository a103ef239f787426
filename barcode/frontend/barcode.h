// Public interface of libbarcode.so for print hosts.
//
// A host loads the library at run time (LoadLibraryA) and binds the entry points below by name
// (GetProcAddress); the typedefs give the pointer type for each. Every print entry runs one
// request through the same print path and answers 1 for success or 0 for failure; on failure
// the record's errorText says why.
//
// Print entries and what they take:
//   BarcodePrint, BarcodePrintExt, BarcodePrintNewStructWithPrinterName, BarcodeTestPrint:
//       (HDC, PrintRequestItem*) -- draw the symbol on the device context.
//   BarcodePrintCB:
//       (HDC, PrintRequestItem*, int clipboard, int xResolution, int yResolution) -- the one
//       entry that takes the clipboard flag: with a flag other than 0 the symbol is rendered into
//       a monochrome bitmap at xResolution x yResolution dots per inch and put on the clipboard
//       instead of being drawn; with 0 it behaves like BarcodePrint.
//
// The errorText of a record belongs to the library and to the calling thread: it stays valid
// until the same thread's next print call, however many threads print. Once that thread has
// ended, its last text stays valid until 64 more threads that failed a print have ended. A call
// that only stores a piece of a command leaves it untouched, so clear it before each call. Calls
// from several threads are serialised inside.
//
// The header compiles on its own after platform/win32.h (for HDC).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/win32/types.h"

#if defined(BARCODE_BUILDING_LIBRARY)
#define BARCODE_API __attribute__((visibility("default")))
#else
#define BARCODE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The host's request record: 22 slots. A slot of 0 or less takes the profile default where noted.
typedef struct PrintRequestItem {
  int32_t structVersion;       // 0: structure version (not read; the test program writes 3)
  int32_t x;                   // 1: x of the symbol, logical units of the device context
  int32_t y;                   // 2: y of the symbol
  int32_t width;               // 3: total width in device pixels; <= 0: default
  int32_t height;              // 4: bar height in device pixels; <= 0: default
  const char* text;            // 5: request text, not necessarily zero-terminated
  int32_t textLength;          // 6: its length in bytes
  int32_t checkDigit;          // 7: check-digit option 1 or 2; else default
  int32_t annotation;          // 8: human-readable text option; <= 0: default
  int32_t reserved9;           // 9
  int32_t reserved10;          // 10
  int32_t symbologyId;         // 11: symbology id; <= 0: default; written back with the id used
  int32_t reserved12;          // 12
  int32_t narrowBarWidth;      // 13: narrow-bar (module) width; <= 0: default
  int32_t reserved14[7];       // 14 to 20
  const char* errorText;       // 21: out: failure text, empty on success
} PrintRequestItem;

// Answered by BarcodeVInfo; valid for the life of the process.
typedef struct VersionInfoRecord {
  int32_t version;             // 2
  const char* versionText;     // "4.1.3"
  int32_t build;               // 6900
  uint32_t featureWord;        // 0xC000
} VersionInfoRecord;

// Record of BarcodeSetDefaults: accepted only when structVersion is 2.
typedef struct SetDefaultsRecord {
  int32_t structVersion;       // 0: must be 2
  int32_t narrowBarWidth;      // 1: S1
  int32_t checkDigit;          // 2: P
  int32_t annotation;          // 3: A
  int32_t widthMm;             // 4: B, millimetres
  int32_t heightMm;            // 5: H, millimetres
  int32_t symbologyId;         // 6
  int32_t unused7[8];          // 7 to 14: not read
  int32_t rotation;            // 15: R
  int32_t pdfSecurity;         // 16: SEC
  int32_t extraDotsPerSpace;   // 17: ADS
  int32_t extraDotsPerBar;     // 18: ADB
  int32_t barRatio;            // 19: RA
} SetDefaultsRecord;

#ifdef __cplusplus
#define BARCODE_STATIC_ASSERT static_assert
#else
#define BARCODE_STATIC_ASSERT _Static_assert
#endif
BARCODE_STATIC_ASSERT(sizeof(PrintRequestItem) == 104, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, x) == 4, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, height) == 16, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, text) == 24, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, textLength) == 32, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, symbologyId) == 52, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, narrowBarWidth) == 60, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, reserved14) == 64, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(offsetof(PrintRequestItem, errorText) == 96, "PrintRequestItem layout");
BARCODE_STATIC_ASSERT(sizeof(VersionInfoRecord) == 24, "VersionInfoRecord layout");
BARCODE_STATIC_ASSERT(offsetof(VersionInfoRecord, versionText) == 8, "VersionInfoRecord layout");
BARCODE_STATIC_ASSERT(offsetof(VersionInfoRecord, build) == 16, "VersionInfoRecord layout");
BARCODE_STATIC_ASSERT(offsetof(VersionInfoRecord, featureWord) == 20, "VersionInfoRecord layout");
BARCODE_STATIC_ASSERT(sizeof(SetDefaultsRecord) == 80, "SetDefaultsRecord layout");
BARCODE_STATIC_ASSERT(offsetof(SetDefaultsRecord, symbologyId) == 24, "SetDefaultsRecord layout");
BARCODE_STATIC_ASSERT(offsetof(SetDefaultsRecord, rotation) == 60, "SetDefaultsRecord layout");
BARCODE_STATIC_ASSERT(offsetof(SetDefaultsRecord, barRatio) == 76, "SetDefaultsRecord layout");
#undef BARCODE_STATIC_ASSERT

BARCODE_API int BarcodePrint(HDC dc, PrintRequestItem* item);
BARCODE_API int BarcodePrintExt(HDC dc, PrintRequestItem* item);
BARCODE_API int BarcodePrintCB(HDC dc, PrintRequestItem* item, int clipboard, int xResolution, int yResolution);
BARCODE_API int BarcodePrintNewStructWithPrinterName(HDC dc, PrintRequestItem* item);
BARCODE_API int BarcodeTestPrint(HDC dc, PrintRequestItem* item);
// Keeps the library loaded and runs its one-time set-up; writes the version banner into text.
BARCODE_API int BarcodeInit(char* text, int size);
BARCODE_API int BarcodeVInfo(VersionInfoRecord** info);
BARCODE_API int BarcodeVersion(char* text, int size);
BARCODE_API int BarcodeReadDefaults(void);
BARCODE_API int BarcodeSetDefaults(SetDefaultsRecord* defaults);

typedef int (*BarcodePrintProc)(HDC, PrintRequestItem*);
typedef int (*BarcodePrintCBProc)(HDC, PrintRequestItem*, int, int, int);
typedef int (*BarcodeInitProc)(char*, int);
typedef int (*BarcodeVInfoProc)(VersionInfoRecord**);
typedef int (*BarcodeVersionProc)(char*, int);
typedef int (*BarcodeReadDefaultsProc)(void);
typedef int (*BarcodeSetDefaultsProc)(SetDefaultsRecord*);

#ifdef __cplusplus
}
#endif
