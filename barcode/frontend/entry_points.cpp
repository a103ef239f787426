// The library's exported entry points: thin C wrappers over the print path.
#include "barcode/frontend/barcode.h"
#include "barcode/frontend/print_path.h"

extern "C" {

int BarcodePrint(HDC dc, PrintRequestItem* item) { return HandlePrintCall(dc, item, 0, 0, 0); }

int BarcodePrintExt(HDC dc, PrintRequestItem* item) { return HandlePrintCall(dc, item, 0, 0, 0); }

int BarcodePrintCB(HDC dc, PrintRequestItem* item, int clipboard, int xResolution, int yResolution) {
  return HandlePrintCall(dc, item, clipboard, xResolution, yResolution);
}

int BarcodePrintNewStructWithPrinterName(HDC dc, PrintRequestItem* item) {
  return HandlePrintCall(dc, item, 0, 0, 0);
}

int BarcodeTestPrint(HDC dc, PrintRequestItem* item) { return HandleTestPrintCall(dc, item); }

int BarcodeInit(char* text, int size) { return InitializeLibrary(text, size); }

int BarcodeVInfo(VersionInfoRecord** info) { return GetVersionInfoRecord(info); }

int BarcodeVersion(char* text, int size) { return GetVersionText(text, size); }

int BarcodeReadDefaults(void) { return ReloadDefaults(); }

int BarcodeSetDefaults(SetDefaultsRecord* defaults) { return HandleSetDefaultsCall(defaults); }

}  // extern "C"
