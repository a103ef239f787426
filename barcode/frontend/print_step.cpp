// The print step of one symbol and the one failure report of every print request.
#include "barcode/frontend/print_step.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "barcode/engine/backend.h"
#include "barcode/engine/maxicode/maxicode_message.h"
#include "barcode/frontend/CbcHDC.h"
#include "barcode/frontend/barcode.h"
#include "barcode/frontend/defaults.h"
#include "barcode/frontend/print_options.h"
#include "common/log.h"
#include "common/symbology_table.h"
#include "common/translate.h"

namespace {

constexpr int kMaxiCodeSymbologyId = 45;

// Last failure text: at most 1998 characters, "\n" and the terminator.
char g_failureBuffer[kFailureBufferSize];
char g_unavailableBuffer[300];

constexpr size_t kFailureTextMax = kFailureBufferSize - 2;

// Format texts by the magnitude of an engine error code.
const char* const kErrorTextTable[100] = {
    "%d: No Error(0)",
    "%d: barCodeType member out of range",
    "%d: Text string too long: \"%s\"",
    "%d: Text string too long \"%s\"",
    "%d: Internal: HDC is invalid",
    "%d: NULL,",
    "%d: barHeight is too large ",
    "%d: checkSum out of range",
    "%d: NULL,",
    "%d: Bar Code Generation error (Invalid char for this Barcode?)",
    "%d: NULL,",  // 10
    "%d: rotation is out of range ",
    "%d: annotation locator is out of range",
    "%d: ratio is out of range",
    "%d: supplement is out of range",
    "%d: Unsupported annotation style",
    "%d: No bar code data",
    "%d: alignment error",
    "%d: NULL,",
    "%d: NULL,",
    "%d: Bitmap creation error",  // 20
    "%d: Clipboard error",
    "%d: Error trying to open a file",
    "%d: Error trying to write to a file",
    "%d: Unsupported file type specified",
    "%d: Module width is less than 1 pixel",  // 25
    "%d: No font found for the human-readable text",
    "%d: NULL,",
    "%d: NULL,",
    "%d: NULL,",
    "%d: pdfSecurity out of range ",  // 30
    "%d: Too many code words",
    "%d: No PDF bar code data",
    "%d: Unsupported PDF Mode",
    "%d: More than the maximum amount of data has been entered",
    "%d: The dpi specified is invalid",
    "%d: PDF row count too big ( 3 .. 90 )",
    "%d: PDF row count too small ( 3 .. 90)",
    "%d: PDF column count too big ( 1 .. 30)",
    "%d: PDF column count too small ( 1 .. 30)",
    "%d: NULL,",  // 40
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: The bar code generated is too large either because or forcedRow and/or forcedCol "
    "settings along with amount of data and pdfSecurity level",  // 50
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: NULL,",  // 60
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: Maxicode buffer overflow",  // 70
    "%d: Maxicode invalid 'ship to postal code'",
    "%d: Maxicode invalid 'ship to country code'",
    "%d: Maxicode invalid 'class of service'",
    "%d: Maxicode invalid 'tracking number'",
    "%d: Maxicode: invalid 'shipper number'",
    "%d: Maxicode: invalid 'julian day of pickup'",
    "%d: Maxicode: invalid 'shipment id number'",
    "%d: Maxicode: invalid 'package in shipment'",
    "%d: Maxicode: invalid 'weight'",
    "%d: Maxicode: invalid 'address validation'",  // 80
    "%d: Maxicode: invalid 'ship to address'",
    "%d: Maxicode: invalid 'ship to city'",
    "%d: Maxicode: invalid 'ship to state'",
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: NULL,",  // 90
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
    "%d: NULL,", "%d: NULL,", "%d: NULL,", "%d: NULL,",
};
static_assert(sizeof(kErrorTextTable) / sizeof(kErrorTextTable[0]) == 100);

const char* const kGenericErrorText = "Quellor: generic: unknown error %d on \"%s\"";

}  // namespace

const char* ErrorTextForCode(int code, int refusal) {
  // A refusal whose cause the engine knows keeps its code but names the cause; the wording
  // begins like the table's row, so that a host looking for it still finds it.
  if (code == kErrEncoding) {
    switch (refusal) {
      case kRefusalTooLong: return "%d: Bar Code Generation error (data too long for this Barcode)";
      case kRefusalTooShort: return "%d: Bar Code Generation error (data too short for this Barcode)";
      case kRefusalLength: return "%d: Bar Code Generation error (data length not allowed for this Barcode)";
      case kRefusalUpcENumberSystem:
        return "%d: Bar Code Generation error (UPC-E takes number system 0 or 1 only)";
      case kRefusalUpcEZeroSuppression:
        return "%d: Bar Code Generation error (UPC-E: these digits cannot be zero-suppressed)";
      default: break;
    }
  }
  // The engine's own codes beyond the table that a request can cause: they name its key.
  switch (code) {
    case kErrDmModuleSize: return "%d: Data Matrix module size (S1=, B=) out of range or symbol too large";
    case kErrQrVersion: return "%d: QR Code version (QRV=) out of range";
    case kErrQrModuleSize: return "%d: QR Code module size (S1=, B=) out of range or symbol too large";
    case kErrQrQuietZone: return "%d: QR Code quiet zone (DMM=) out of range";
    default: break;
  }
  // Compared without negating: the magnitude of INT_MIN does not fit an int.
  if (code < -99 || code > 99) return kGenericErrorText;
  return kErrorTextTable[code < 0 ? -code : code];
}

const char* LastFailureText() { return g_failureBuffer; }

void DrawTextLine(CbcHDC* surface, int* x, int* y, const char* text, bool vertical) {
  const int length = static_cast<int>(std::strlen(text));
  surface->TextOut(*x, *y, text, length);
  SIZE size{};
  if (surface->GetTextExtent(text, length, &size)) {
    if (vertical) *y += size.cy;
    else *x += size.cx;
  }
}

void ReportRequestError(CbcHDC* surface, PrintRequestItem* record, const char* format, ...) {
  // Format into a copy first: a value may itself be the last failure text.
  char text[kFailureBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format ? format : "", args);
  va_end(args);
  text[kFailureTextMax] = 0;
  std::memcpy(g_failureBuffer, text, std::strlen(text) + 1);

  if (LogWouldWrite(1)) LogText(1, TheTranslator().GetFormat(501, 115, "s"), g_failureBuffer);

  if (TheDefaults().errorTextOnPage != 0 && surface && surface->IsValid() && record) {
    HFONT font = surface->CreateFont(TheTranslator().GetText(501, 116, true), 70, 0, 0, false);
    HGDIOBJ previous = font ? surface->SelectObject(font) : nullptr;
    int x = record->x, y = record->y;
    DrawTextLine(surface, &x, &y, TheTranslator().GetText(501, 117), true);
    DrawTextLine(surface, &x, &y, g_failureBuffer, true);
    DrawTextLine(surface, &x, &y, TheTranslator().GetText(501, 118), true);
    const char* request = record->text ? record->text : "";
    int length = record->text ? record->textLength : 0;
    DrawTextLine(surface, &x, &y, EscapeForLog(request, length < 0 ? 0 : length), true);
    if (font) {
      surface->SelectObject(static_cast<HFONT>(previous));
      surface->DeleteObject(font);
    }
  }

  size_t n = std::strlen(g_failureBuffer);
  g_failureBuffer[n] = '\n';
  g_failureBuffer[n + 1] = 0;
  if (record) record->errorText = g_failureBuffer;
}

int PrintSingleSymbol(CbcHDC* surface, const char* data, const char* text,
                      PrintRequestItem* request, PrintOptions* options, int mode) {
  const char* symbolData = data;
  // Cleared for a MaxiCode only: other symbols never touch these lines of the stack.
  char maxiMessage[200];
  char maxiFailure[200];
  if (request->symbologyId == kMaxiCodeSymbologyId) {
    std::memset(maxiMessage, 0, sizeof maxiMessage);
    std::memset(maxiFailure, 0, sizeof maxiFailure);
    int built = BuildMaxicodeCarrierMessage(maxiFailure, maxiMessage, sizeof(maxiMessage), data,
                                            options, sizeof(maxiFailure));
    if (built != 0) {
      ReportRequestError(surface, request, "%s", maxiFailure);
      return built;
    }
    symbolData = maxiMessage;
  }

  SymbolHandle handle = CreateFittedSymbol(request, options, surface, symbolData, text, &mode);
  if (!handle) {
    if (mode == kBackendNone) {
      std::snprintf(g_unavailableBuffer, sizeof(g_unavailableBuffer),
                    "Barcode \"%s\" not available, please contact vendor",
                    SymbologyNameFromId(request->symbologyId));
      ReportRequestError(surface, request, "%s", g_unavailableBuffer);
      options->errorText = g_unavailableBuffer;
      return kPrintStepReported;
    }
    return kPrintStepNoSymbol;
  }

  // Freed on every way out, an exception from the draw included.
  struct HandleOwner {
    int* mode;
    SymbolHandle handle;
    ~HandleOwner() { BackendFreeSymbol(mode, handle); }
  } owner{&mode, handle};

  surface->SetBkColor(RGB(255, 255, 255));
  int r;
  if (options->clipboard == 0)
    r = BackendDrawSymbol(&mode, surface, request->x, request->y, options->anchor, handle,
                          symbolData, text);
  else
    r = BackendCopySymbolToClipboard(&mode, options->bitmapXResolution,
                                     options->bitmapYResolution, handle, symbolData, text);

  if (r != 0) {
    const int refusal = r == kErrEncoding ? BackendSymbolRefusal(&mode, handle) : kRefusalCharacter;
    ReportRequestError(surface, request, ErrorTextForCode(r, refusal), r, data);
    options->errorText = request->errorText;
    return kPrintStepReported;
  }
  return kPrintStepOk;
}
