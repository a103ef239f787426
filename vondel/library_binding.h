// Start-up binding of the test program: the barcode library and the RFC library are loaded at
// run time and their entry points bound by names that are translation texts (module 203).
#pragma once

#include <cstdint>

#include "barcode/frontend/barcode.h"
#include "platform/win32.h"

constexpr int kRfcEntryCount = 12;
constexpr int kInitTextSize = 2000;
constexpr int kLibraryPathSize = 200;

struct LibraryBinding {
  HMODULE printLibraryHandle = nullptr;  // not above 32: not loaded
  char printLibraryPath[kLibraryPathSize] = {};
  BarcodePrintProc printEntry = nullptr;  // empty: printing is off
  BarcodeReadDefaultsProc reloadDefaultsEntry = nullptr;
  char initTextBuffer[kInitTextSize] = {};
  VersionInfoRecord* versionRecord = nullptr;
  uint32_t libraryFeatureFlags = 0;
  HMODULE rfcLibraryHandle = nullptr;
  FARPROC rfcEntries[kRfcEntryCount] = {};
  bool rfcAvailable = false;
};

// The process's binding state.
LibraryBinding& TheBinding();
// Back to the state before binding (tests).
void ResetBinding();

// The process's start mode: 0 import from SAP, 1 predefined values, 2 compatibility mode.
extern int StartMode;

// A module handle not above 32 is a failure code, as the loader answered on Windows.
inline bool IsLoadedModule(HMODULE h) { return reinterpret_cast<uintptr_t>(h) > 32; }

// Looks for the file in the folders the user configured (key `iniKey` of section "Barcode" of
// the settings file, then of win.ini) and in the installation's own folders (the System
// directory, the program's folder and the library folder beside it); loads the first that
// exists. Returns its handle, 0 when it did not load, 2 when none exists. With `path`, the
// candidate's path is copied there, cut to size - 1 characters and terminated.
HMODULE FindAndLoadLibrary(const char* fileName, const char* iniKey, char* path, int size);

// Loads and binds the barcode library, then the RFC library; reports failures in message boxes.
void BindLibraries();
// The RFC part of BindLibraries: finds the library by the file name of text 203/1 and binds its
// twelve entries; no message box.
void BindRfcLibrary();

int CallPrintEntry(HDC dc, PrintRequestItem* item);
int CallReloadDefaultsEntry();
void FreePrintLibrary();
