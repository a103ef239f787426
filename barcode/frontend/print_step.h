// The print step of one interpreted symbol and the failure report of a print request.
#pragma once

#include <cstddef>

#include "barcode/engine/barcode_object.h"

class CbcHDC;
struct PrintRequestItem;
struct PrintOptions;

// Results of PrintSingleSymbol.
enum : int {
  kPrintStepOk = 0,
  kPrintStepNoSymbol = 64,   // no symbol created and nothing reported, or the MaxiCode step failed
  kPrintStepReported = 128,  // a failure was reported
};

// Size of the process-wide failure buffer: at most 1998 characters, "\n" and the terminator.
constexpr size_t kFailureBufferSize = 2000;

int PrintSingleSymbol(CbcHDC* surface, const char* data, const char* text,
                      PrintRequestItem* request, PrintOptions* options, int mode);

// Formats, logs, draws on the page (when the defaults ask for it) and points the record's
// error text at the failure buffer.
void ReportRequestError(CbcHDC* surface, PrintRequestItem* record, const char* format, ...) __attribute__((cold));

void DrawTextLine(CbcHDC* surface, int* x, int* y, const char* text, bool vertical);

// Format text of ErrorTextTable for an engine error code (its magnitude; beyond 99 the
// generic text). With kErrEncoding, a refusal whose cause is known (EngineRefusal) has a text
// that names it.
const char* ErrorTextForCode(int code, int refusal = kRefusalCharacter);

// The last failure text (the failure buffer).
const char* LastFailureText();
