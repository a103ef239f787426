// The request interpreter: one complete command (request text) for one symbol.
#pragma once

#include "barcode/frontend/barcode.h"
#include "barcode/frontend/print_options.h"

class CbcHDC;

// Interprets the command (length bytes, not necessarily zero-terminated), prints its symbol
// through the print step and restores the device context. Returns 1 on success (printed, or
// nothing to print) and 0 on failure; the record's errorText is then set (empty on success).
int DoBarcodePrint(CbcHDC* surface, const char* command, int length, PrintRequestItem* record,
                   int clipboard, int xResolution, int yResolution);

// Data preparations, in place on zero-terminated data.
void MapGermanUmlauts(char* data, const PrintOptions* options);
// Returns 0, or the position (from 1) in the data given of the first escape that stands for a
// NUL byte: such data cannot travel on as a text, and decoding stops there.
int DecodeBackslashEscapes(char* data, const PrintOptions* options);
// bufferSize is the size of the buffer that holds data (room for a leading FNC1 byte).
void SubstituteFunctionCodes(char* data, int bufferSize, const PrintRequestItem* request,
                             const PrintOptions* options);

bool IsHexDigit(unsigned char byte);
int HexDigitValue(unsigned char byte);

// Request keywords in the order they are tried: text id of module 501 and the number of bytes
// compared (0: the text's own length).
struct RequestKeyword {
  int id;
  int bytes;
};
extern const RequestKeyword kRequestKeywords[];
extern const int kRequestKeywordCount;

// Longest data part of a command, and the buffers behind it.
constexpr int kMaxDataLength = 2000;
constexpr int kDataBufferSize = kMaxDataLength + 2;
constexpr int kHumanReadableSize = 200;

// The print step the interpreter hands each symbol to. Tests replace it to observe what reaches
// it; the function returns the previous one. Null restores PrintSingleSymbol.
typedef int (*PrintStepFunction)(CbcHDC* surface, const char* data, const char* text,
                                 PrintRequestItem* request, PrintOptions* options, int mode);
PrintStepFunction SetPrintStepForTesting(PrintStepFunction step);
