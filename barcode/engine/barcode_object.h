// The symbol object of the internal engine and the record that describes one symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "barcode/engine/buffer_object.h"
#include "barcode/engine/engine_errors.h"
#include "barcode/engine/stacked/stacked_rows.h"
#include "platform/win32.h"

class CbcHDC;
class CDataMatrix;
class CQRCode;
namespace pdf417 {
struct Symbol;
}
struct MaxiGeometry;

// Engine types: the codes that name a symbology inside the engine.
enum EngineType : int32_t {
  kTypeUpcA = 1,
  kTypeUpcE = 2,
  kTypeEan13 = 3,
  kTypeEan8 = 4,
  kTypeCode39 = 5,
  kTypeCode39Ext = 6,
  kTypeInterleaved2of5 = 7,
  kTypeCode128 = 8,
  kTypeCodabar = 9,
  kTypePostnet = 10,
  kTypeMsi = 11,
  kTypeCode93 = 12,
  kTypeCode93Ext = 13,
  kTypeUcc128 = 14,
  kTypeHibc = 15,
  kTypePdf417 = 16,
  kTypeUpcE0 = 17,
  kTypeUpcE1 = 18,
  kTypeCode128A = 19,
  kTypeCode128B = 20,
  kTypeCode128C = 21,
  kTypeCode49 = 22,
  kTypeCode16K = 23,
  kTypeCode16KA = 24,
  kTypeCode16KB = 25,
  kTypeCode16KC = 26,
  kTypeMaxiCode = 27,
  kTypeQRCode = 28,
  kTypeEan128 = 80,
  kTypeEan128A = 81,
  kTypeEan128B = 82,
  kTypeEan128C = 83,
  kType2of5Industrial = 84,
  kType2of5Matrix = 85,
  kTypeDataMatrix = 86,
  kTypePdf417Truncated = 87,
  kTypeMicroPdf417 = 88,
  kTypeGermanPtt = 89,
  kTypeItf14 = 90,
};

// The stacked and matrix types: their builders set size and margins themselves, and they draw
// no human-readable text.
constexpr bool IsStackedOrMatrixType(int32_t type) {
  switch (type) {
    case kTypePdf417:
    case kTypePdf417Truncated:
    case kTypeMicroPdf417:
    case kTypeCode49:
    case kTypeCode16K:
    case kTypeCode16KA:
    case kTypeCode16KB:
    case kTypeCode16KC:
    case kTypeMaxiCode:
    case kTypeQRCode:
    case kTypeDataMatrix:
      return true;
    default:
      return false;
  }
}

// Code 49 and Code 16K: built and drawn by the stacked-row build.
constexpr bool IsStackedRowType(int32_t type) {
  return type == kTypeCode49 || (type >= kTypeCode16K && type <= kTypeCode16KC);
}

// One symbol as the engine sees it: 25 int fields and a 32-byte face name (33 words).
struct SymbolParams {
  int32_t barCodeType;
  int32_t rotation;
  int32_t color;
  int32_t moduleWidth;
  int32_t barHeight;
  int32_t textPosition;
  char fontFace[32];
  int32_t fontHeight;
  int32_t textStyle;
  int32_t supplement;
  int32_t ratio;
  int32_t checkSum;
  int32_t pdfSecurity;
  int32_t forcedRow;
  int32_t forcedCol;
  int32_t ADS;
  int32_t ADB;
  int32_t DME;
  int32_t DMF;
  int32_t DMC;
  int32_t DMM;
  int32_t qrMode;
  int32_t qrVersion;
  int32_t qrErrorLevel;
  int32_t qrFnc1;
  int32_t qrKanji;
};
static_assert(sizeof(SymbolParams) == 33 * 4);
static_assert(offsetof(SymbolParams, fontFace) == 6 * 4);
static_assert(offsetof(SymbolParams, fontHeight) == 14 * 4);
static_assert(offsetof(SymbolParams, ADS) == 22 * 4);
static_assert(offsetof(SymbolParams, DMM) == 27 * 4);
static_assert(offsetof(SymbolParams, qrKanji) == 32 * 4);

// Text style bits of SymbolParams::textStyle.
enum : int32_t {
  kStyleBold = 1,
  kStyleItalic = 2,
  kStyleAsterisks = 32,
  kStyleShowCheck = 64,
  kStyleShrink = 128,
};

// Opaque symbol handle: pointer-sized so that the address of a record survives the trip.
typedef uintptr_t SymbolHandle;

// A measured symbol: its width and height with margins in logical units, or the engine error
// that stopped its build (and no size).
struct SymbolExtent {
  int32_t error = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Height, width and overhangs of a text in the selected font.
struct TextExtent {
  int32_t height = 0;
  int32_t width = 0;
  int32_t left = 0;
  int32_t right = 0;

  void FromChar(CbcHDC* surface, char c);
  void FromText(CbcHDC* surface, const char* text);
  void Clear() { height = width = left = right = 0; }
};

class CBarBatch;
struct BarPlacement;

class CBarcodeObject {
 public:
  CBarcodeObject(const SymbolParams& params, const char* data, const char* text);
  virtual ~CBarcodeObject();
  CBarcodeObject(const CBarcodeObject&) = delete;
  CBarcodeObject& operator=(const CBarcodeObject&) = delete;

  void Draw(CbcHDC* surface, int x, int y, int anchor);
  // The symbol is drawn a band of rows at a time, each band of at most `bandPixels` pixels
  // (whole rows, at least one): only the result takes memory in proportion to the symbol.
  static constexpr int64_t kBitmapBandPixels = int64_t{1} << 20;
  HBITMAP RenderToBitmap(int xResolution, int yResolution, int64_t bandPixels = kBitmapBandPixels);
  HBITMAP RenderInBands(CbcHDC* surface, HDC memoryDc, SIZE size, int anchor, int64_t bandPixels);
  void ComputeAnchorOrigin(int x, int y, int anchor);
  void DrawBar(CbcHDC* surface, int x, int y, int w, int h);
  // Where DrawBar puts bars on this surface now: for a loop that adds many to a batch itself.
  BarPlacement PlacementOfBars(CbcHDC* surface);
  void DrawHumanReadable(CbcHDC* surface, int x, int y, int alignment, const char* text);
  void GetSymbolSize(SIZE* size, bool withMargins) const;
  int GetDeviceDpi(HDC dc, char axis) const;

  // Linear symbols: build and draw (one file), run conversion and element widths.
  void BuildLinear(const SymbolParams& params, const char* data, const char* text);
  void DrawLinear(CbcHDC* surface, int x, int y, int anchor);
  // Turns the engine-wide bar row into the run-length string and adds up the width.
  void ConvertBarRowToRuns(int unitDivisor);
  // Device width of one element of the run-length string, extra dots included; the measured
  // width and the drawn width both come from here, and nothing is narrower than 1 pixel.
  int ElementWidth(char runChar, bool isBar) const;

  // Human-readable layout (text font, margins) shared by the linear symbols.
  void LayoutHumanReadable(CbcHDC* surface);
  void ComputeTextMargins(CbcHDC* surface);
  void ReleaseTextFont(CbcHDC* surface);

  // ZIP Postnet.
  void BuildPostnet(const SymbolParams& params, const char* data);
  void DrawPostnet(CbcHDC* surface, int x, int y, int anchor);
  void ConvertPostnetGeometry(CbcHDC* surface);

  // PDF417, truncated PDF417 and MicroPDF417.
  void BuildPdf417(const SymbolParams& params, const char* data);
  void DrawPdf417(CbcHDC* surface, int x, int y, int anchor);
  // Code 16K and Code 49: the lines built by the encoders, kept and drawn line by line.
  void BuildStacked(const SymbolParams& params, const char* data);
  void DrawStacked(CbcHDC* surface, int x, int y, int anchor);

  // Data Matrix.
  void BuildDataMatrix(const SymbolParams& params, const char* data);
  void DrawDataMatrix(CbcHDC* surface, int x, int y, int anchor);
  // QR Code: answers 1 when built, 0 with the error kept.
  int BuildQRCode(const SymbolParams& params, const char* data);
  void DrawQRCode(CbcHDC* surface, int x, int y, int anchor);
  // MaxiCode.
  void BuildMaxiCode(const SymbolParams& params, const char* data);
  void DrawMaxiCode(CbcHDC* surface, int x, int y, int anchor);
  // Hexagon geometry and symbol size for the device's resolution; the mode 1, 2 or 3.
  int GetMaxiResolutionMode(HDC dc, MaxiGeometry* geometry);
  void SizeMaxiCode(CbcHDC* surface);

  // Fields, in the order the builders know them.
  int32_t m_type = 0;
  int32_t m_rotation = 0;
  int32_t m_ratio = 30;
  int32_t m_rowCount = 0;
  SymbolParams m_params{};
  CBufferObject m_data;
  CBufferObject m_text;
  CBufferObject m_runs;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_barHeight = 0;
  int32_t m_moduleWidth = 0;
  int32_t m_originX = 0;
  int32_t m_originY = 0;
  int32_t m_penX = 0;
  int32_t m_penY = 0;
  int32_t m_textHeight = 0;
  int32_t m_marginLeft = 0;
  int32_t m_marginTop = 0;
  int32_t m_marginRight = 0;
  int32_t m_marginBottom = 0;
  HFONT m_textFont = nullptr;
  // The runs of one symbol share the surface's alignment state: the draw reads it once before
  // the first run, a run sets it only when it needs another, and the draw puts it back once.
  UINT m_textAlignBefore = 0;
  UINT m_textAlignNow = 0;
  int32_t m_textDiffers = 0;
  int32_t m_error = 0;
  // With m_error kErrEncoding: why the data was refused (EngineRefusal).
  int32_t m_refusal = kRefusalCharacter;
  // A drawing call of the surface that failed while drawing (0 when none): the draw reports it.
  int32_t m_drawError = 0;
  int32_t m_fixedResolution = 0;
  int32_t m_fixedResX = 300;
  int32_t m_fixedResY = 300;
  // Set once a symbol's physical geometry (ZIP Postnet) has been turned into device units.
  int32_t m_geometryConverted = 0;
  // A MaxiCode's modules; cleared only when a MaxiCode is built (a kilobyte each symbol would
  // otherwise write on a stack that the host's page has evicted).
  unsigned char m_maxiGrid[33][30];
  // Whether the surface last drawn on is a fine device, asked once per surface, not per bar.
  CbcHDC* m_resolutionSurface = nullptr;
  bool m_highResolution = false;
  // While bars are collected to be drawn together, DrawBar adds to this batch.
  CBarBatch* m_barBatch = nullptr;
  CDataMatrix* m_dataMatrix = nullptr;
  CQRCode* m_qrCode = nullptr;
  // The built PDF417 family symbol (codewords and layout), null for other types.
  std::unique_ptr<pdf417::Symbol> m_pdf417;
  // The lines of a stacked symbol.
  StackedRows m_stackedRows;
};

constexpr bool IsPdf417Type(int32_t type) {
  return type == kTypePdf417 || type == kTypePdf417Truncated || type == kTypeMicroPdf417;
}

// Anchor grid alignment codes used with DrawHumanReadable (row * 5 + column).
enum : int {
  kAlignTopLeft = 6,
  kAlignTopCentre = 7,
  kAlignTopRight = 8,
  kAlignBottomLeft = 16,
  kAlignBottomCentre = 17,
  kAlignBottomRight = 18,
};

// Check digit 0..9: weights 3 and 1 alternating, weight 3 on the rightmost digit.
int Mod10CheckDigit(const char* digits);
// Appends c and a terminator; the caller provides the room.
void AppendCharToText(char* text, char c);
// Bounded form: false (and nothing written) when text plus c and terminator would not fit.
bool AppendCharToText(char* text, size_t capacity, char c);
// Copies n bytes, or with n == 0 the source string with its terminator.
void CopyBytes(char* destination, const char* source, int n);
int FindCharIndex(const char* text, char c);
