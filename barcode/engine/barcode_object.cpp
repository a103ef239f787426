/*
 * Builds one barcode symbol from its parameters and data, then draws it on a surface or renders it
 * to a monochrome bitmap. The constructor and Draw branch on the symbol type in the same order,
 * handing over to the builder and drawer of that family. Drawers work in the symbol's own
 * unrotated axes: ComputeAnchorOrigin settles the origin for a position and anchor, and DrawBar
 * and DrawHumanReadable turn each element by m_rotation around it. Failures while drawing are
 * collected in m_drawError instead of being returned. The free functions at the end are text
 * measuring, check digit and string helpers.
 */
#include "barcode/engine/barcode_object.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "barcode/engine/pdf417/pdf417_symbol.h"
#include "barcode/engine/datamatrix/dm_symbol.h"
#include "barcode/engine/qrcode/qr_code.h"
#include "barcode/engine/bar_batch.h"
#include "barcode/frontend/CbcHDC.h"

namespace {
constexpr DWORD kPatCopy = 0x00F00021;
}

// The order of the tests matters: the specific stacked and matrix types come first, so that
// IsStackedOrMatrixType catches just those left without a builder. What matches nothing is built
// as a linear symbol.
CBarcodeObject::CBarcodeObject(const SymbolParams& params, const char* data, const char* text) {
  if (params.barCodeType == kTypePostnet) {
    BuildPostnet(params, data);
  } else if (IsPdf417Type(params.barCodeType)) {
    BuildPdf417(params, data);
  } else if (IsStackedRowType(params.barCodeType)) {
    BuildStacked(params, data);
  } else if (params.barCodeType == kTypeDataMatrix) {
    BuildDataMatrix(params, data);
  } else if (params.barCodeType == kTypeQRCode) {
    BuildQRCode(params, data);
  } else if (params.barCodeType == kTypeMaxiCode) {
    std::memset(m_maxiGrid, 0, sizeof m_maxiGrid);
    BuildMaxiCode(params, data);
  } else if (IsStackedOrMatrixType(params.barCodeType)) {
    // The stacked and matrix builders are not part of this engine yet.
    m_params = params;
    // The type is kept even though nothing is built, since Draw branches on it: such a symbol then
    // passes all its branches and draws nothing.
    m_type = params.barCodeType;
    m_rotation = params.rotation;
    m_data.Assign(data ? data : "");
    m_error = kErrBadType;
  } else {
    BuildLinear(params, data, text);
  }
}

CBarcodeObject::~CBarcodeObject() {
  delete m_dataMatrix;
  delete m_qrCode;
}

void CBarcodeObject::Draw(CbcHDC* surface, int x, int y, int anchor) {
  if (m_type == kTypePostnet) {
    DrawPostnet(surface, x, y, anchor);
  } else if (IsPdf417Type(m_type)) {
    DrawPdf417(surface, x, y, anchor);
  } else if (IsStackedRowType(m_type)) {
    DrawStacked(surface, x, y, anchor);
  } else if (m_type == kTypeDataMatrix) {
    DrawDataMatrix(surface, x, y, anchor);
  } else if (m_type == kTypeQRCode) {
    DrawQRCode(surface, x, y, anchor);
  } else if (m_type == kTypeMaxiCode) {
    DrawMaxiCode(surface, x, y, anchor);
  } else if (!IsStackedOrMatrixType(m_type)) {
    DrawLinear(surface, x, y, anchor);
  }
}

// The caller owns the returned bitmap; null means an empty size or a failed GDI call. While it
// runs, GetDeviceDpi answers the given resolution instead of that of the memory DC.
HBITMAP CBarcodeObject::RenderToBitmap(int xResolution, int yResolution, int64_t bandPixels) {
  m_fixedResolution = 1;
  m_fixedResX = xResolution;
  m_fixedResY = yResolution;

  HBITMAP bitmap = nullptr;
  HDC memoryDc = CreateCompatibleDC(nullptr);
  if (memoryDc) {
    CbcWinHDC surface(memoryDc);
    LayoutHumanReadable(&surface);
    SIZE size{};
    GetSymbolSize(&size, true);
    // A quarter turn exchanges the sides: a 300 by 100 symbol needs a bitmap of 100 by 300. The
    // anchor is then the symbol corner that lands at the bitmap's top left after the turn, margins
    // included.
    if (m_rotation == 1 || m_rotation == 3) std::swap(size.cx, size.cy);
    static constexpr int kAnchorByRotation[4] = {0, 4, 24, 20};
    int anchor = (m_rotation >= 0 && m_rotation <= 3) ? kAnchorByRotation[m_rotation] : 0;
    if (size.cx > 0 && size.cy > 0) bitmap = RenderInBands(&surface, memoryDc, size, anchor, bandPixels);
    ReleaseTextFont(&surface);
    DeleteDC(memoryDc);
  }
  m_fixedResolution = 0;
  return bitmap;
}

// A monochrome band bitmap (the memory DC starts with a monochrome one) takes the symbol moved up
// by the band's first row; its rows are read back as bits, and the bitmap of the whole symbol
// is made from them without ever being drawn on.
HBITMAP CBarcodeObject::RenderInBands(CbcHDC* surface, HDC memoryDc, SIZE size, int anchor, int64_t bandPixels) {
  // The bitmap of the whole symbol first: one that the platform cannot make is refused before
  // any of it is drawn (a monochrome bitmap takes no memory for its pixels until they are set).
  HBITMAP whole = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  if (!whole) return nullptr;
  // With 1,000,000 band pixels a width of 2,000 gives 500 rows; a width beyond the band pixels
  // gives 0, raised to 1 so that the loop advances. The caller has checked that the width is above
  // zero.
  const int bandRows = static_cast<int>(std::clamp<int64_t>(bandPixels / size.cx, 1, size.cy));
  // Bitmap bits are exchanged in rows padded to 16 bits: 17 pixels take (17 + 15) / 16 * 2 = 4
  // bytes.
  const LONG stride = (size.cx + 15) / 16 * 2;
  std::vector<unsigned char> rows;
  HBITMAP band = CreateCompatibleBitmap(memoryDc, size.cx, bandRows);
  if (!band) {
    DeleteObject(whole);
    return nullptr;
  }
  HGDIOBJ previous = SelectObject(memoryDc, band);
  bool ok = previous != nullptr;
  try {
    if (ok) rows.resize(static_cast<size_t>(stride) * static_cast<size_t>(size.cy));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  for (int top = 0; ok && top < size.cy; top += bandRows) {
    // The last band may be shorter: 1,200 rows in bands of 500 are read back as 500, 500 and 200.
    const int n = std::min(bandRows, size.cy - top);
    // The band bitmap is reused, so the pixels of the band before must be wiped.
    PatBlt(memoryDc, 0, 0, size.cx, bandRows, WHITENESS);
    if (top > 0) LayoutHumanReadable(surface);  // the drawer let go of its text font
    Draw(surface, 0, -top, anchor);
    const LONG bytes = stride * n;
    ok = !m_drawError &&
         GetBitmapBits(band, bytes, rows.data() + static_cast<size_t>(stride) * static_cast<size_t>(top)) == bytes;
  }
  // The band has to leave the DC first, as GDI does not delete a bitmap that is still selected.
  if (previous) SelectObject(memoryDc, previous);
  DeleteObject(band);
  const LONG bytes = stride * size.cy;
  if (ok && SetBitmapBits(whole, static_cast<DWORD>(bytes), rows.data()) == bytes) return whole;
  DeleteObject(whole);
  return nullptr;
}

// First finds the anchor's offset from the symbol's origin in unrotated axes, then turns it.
// Anchors on the outer edge (0-4, 10, 14, 20-24) count the margins, the inner ones do not. Needs
// the final size and margins.
void CBarcodeObject::ComputeAnchorOrigin(int x, int y, int anchor) {
  const int left = m_marginLeft, top = m_marginTop, right = m_marginRight, bottom = m_marginBottom;
  const int w = m_width, h = m_height;
  int dx = 0, dy = 0;
  switch (anchor) {
    case 0: dx = -left; dy = -top; break;
    case 2: dx = w / 2; dy = -top; break;
    case 4: dx = w + right; dy = -top; break;
    case 6: dx = 0; dy = 0; break;
    case 7: dx = w / 2; dy = 0; break;
    case 8: dx = w; dy = 0; break;
    case 10: dx = -left; dy = h / 2; break;
    case 11: dx = 0; dy = h / 2; break;
    case 12: dx = w / 2; dy = h / 2; break;
    case 13: dx = w; dy = h / 2; break;
    case 14: dx = w + right; dy = h / 2; break;
    case 16: dx = 0; dy = h; break;
    case 17: dx = w / 2; dy = h; break;
    case 18: dx = w; dy = h; break;
    case 20: dx = -left; dy = h + bottom; break;
    case 22: dx = w / 2; dy = h + bottom; break;
    case 24: dx = w + right; dy = h + bottom; break;
    default: dx = 0; dy = 0; break;  // 1, 3, 5, 9, 15, 19, 21, 23: as anchor 6
  }
  // Example for rotation 1, anchor 4 at (0, 0), width 100, right margin 10, top margin 5: dx = 110
  // and dy = -5 put the origin at (5, 110), from where the symbol runs upwards.
  switch (m_rotation) {
    case 0: m_originX = x - dx; m_originY = y - dy; break;
    case 1: m_originX = x - dy; m_originY = y + dx; break;
    case 2: m_originX = x + dx; m_originY = y + dy; break;
    case 3: m_originX = x + dy; m_originY = y - dx; break;
    default: break;
  }
  m_penX = 0;
  m_penY = 0;
}

// The surface is asked for its resolution class when the pointer changes, not for each bar.
BarPlacement CBarcodeObject::PlacementOfBars(CbcHDC* surface) {
  if (surface != m_resolutionSurface) {
    m_resolutionSurface = surface;
    m_highResolution = surface->IsHighResolution();
  }
  return BarPlacement{m_originX, m_originY, m_rotation, m_highResolution && m_moduleWidth >= 2};
}

// An empty bar or a rotation outside 0-3 is skipped without an error. With a batch set, the bar is
// just collected, so a refusal shows up when a full batch is flushed, and the remainder needs a
// Flush after the last bar.
void CBarcodeObject::DrawBar(CbcHDC* surface, int x, int y, int w, int h) {
  POLYPATBLT r;
  if (!PlacementOfBars(surface).Place(x, y, w, h, &r)) return;
  if (m_barBatch ? !m_barBatch->Add(r) : !surface->PatBlt(r.nXLeft, r.nYLeft, r.nWidth, r.nHeight, kPatCopy))
    m_drawError = kErrInvalidSurface;
}

void CBarcodeObject::DrawHumanReadable(CbcHDC* surface, int x, int y, int alignment,
                                       const char* text) {
  const int ox = m_originX, oy = m_originY;
  int px = 0, py = 0;
  switch (m_rotation) {
    case 0: px = ox + x; py = oy + y; break;
    case 1: px = ox + y; py = oy - x; break;
    case 2: px = ox - x; py = oy - y; break;
    case 3: px = ox - y; py = oy + x; break;
    default: break;
  }
  UINT flags;
  // The numbers follow the anchors: 6, 11 and 16 align left, 8, 13 and 18 right; 6-8 hang from the
  // top, 11-13 sit on the baseline, 16-18 stand on the bottom.
  if (alignment == 6 || alignment == 11 || alignment == 16) flags = TA_LEFT;
  else if (alignment == 8 || alignment == 13 || alignment == 18) flags = TA_RIGHT;
  else flags = TA_CENTER;
  if (alignment >= 9 && alignment <= 15) flags |= TA_BASELINE;
  else if (alignment >= 16 && alignment <= 18) flags |= TA_BOTTOM;
  else flags |= TA_TOP;
  // The surface's earlier current-position flag is carried over, as SetTextAlign replaces all
  // flags at once.
  if (m_textAlignBefore != GDI_ERROR) flags |= m_textAlignBefore & TA_UPDATECP;
  // The flags are remembered only on success, so a refused change is tried again with the next
  // text.
  if (flags != m_textAlignNow && surface->SetTextAlign(flags) != GDI_ERROR) m_textAlignNow = flags;
  const char* shown = text ? text : "";
  if (!surface->TextOut(px, py, shown, static_cast<int>(std::strlen(shown))) && *shown)
    m_drawError = kErrInvalidSurface;
}

// The size is in the symbol's own axes; a caller that needs the rotated box swaps the sides
// itself.
void CBarcodeObject::GetSymbolSize(SIZE* size, bool withMargins) const {
  size->cx = m_width;
  size->cy = m_height;
  if (withMargins) {
    size->cx += m_marginLeft + m_marginRight;
    size->cy += m_marginTop + m_marginBottom;
  }
}

int CBarcodeObject::GetDeviceDpi(HDC dc, char axis) const {
  if (axis == 'X' || axis == 'x') return m_fixedResolution ? m_fixedResX : ::GetDeviceCaps(dc, LOGPIXELSX);
  if (axis == 'Y' || axis == 'y') return m_fixedResolution ? m_fixedResY : ::GetDeviceCaps(dc, LOGPIXELSY);
  return 0;
}

void TextExtent::FromChar(CbcHDC* surface, char c) {
  char text[2] = {c, 0};
  FromText(surface, text);
}

// Besides the size, takes how far the first glyph reaches left of its start and the last one
// beyond its end: an abcA of -2 gives left = 2, a positive one gives 0.
void TextExtent::FromText(CbcHDC* surface, const char* text) {
  Clear();
  if (!text || !*text) return;
  SIZE size{};
  if (surface->GetTextExtent(text, static_cast<int>(std::strlen(text)), &size)) {
    width = size.cx;
    height = size.cy;
  }
  // Without the unsigned cast, characters above 127 could turn into negative codes.
  const unsigned char first = static_cast<unsigned char>(text[0]);
  const unsigned char last = static_cast<unsigned char>(text[std::strlen(text) - 1]);
  ABC abc{};
  const bool haveFirst = surface->GetCharABCWidths(first, first, &abc);
  if (haveFirst) left = abc.abcA < 0 ? -abc.abcA : 0;
  // A single character (each EAN digit) is looked up once.
  if (last == first ? haveFirst : surface->GetCharABCWidths(last, last, &abc)) right = abc.abcC < 0 ? -abc.abcC : 0;
}

// Expects digits only. Example "1234": 4*3 + 3*1 + 2*3 + 1*1 = 22, so the check digit is 8. The
// outer remainder turns 10 into 0, which is also the answer for an empty string.
int Mod10CheckDigit(const char* digits) {
  // Weights 3, 1, 3, ... from the last digit. A plain loop: the digits are few, and a
  // vectorised one is more code to fetch than work saved.
  int sum = 0;
  int weight = 3;
  for (const char* p = digits + std::strlen(digits); p != digits;) {
    sum += (*--p - '0') * weight;
    // Flips 3 to 1 and 1 back to 3.
    weight ^= 2;
  }
  return (10 - sum % 10) % 10;
}

// The caller guarantees room for one more character and the terminator.
void AppendCharToText(char* text, char c) {
  size_t n = std::strlen(text);
  text[n] = c;
  text[n + 1] = 0;
}

// With capacity 4, "ab" takes one more character, while "abc" is refused and left unchanged. A
// buffer without a terminator is refused too.
bool AppendCharToText(char* text, size_t capacity, char c) {
  size_t n = strnlen(text, capacity);
  if (n + 2 > capacity) return false;
  text[n] = c;
  text[n + 1] = 0;
  return true;
}

// Zero copies the whole string with its terminator, a positive n exactly that many bytes with no
// terminator added, a negative n nothing. The ranges may overlap.
void CopyBytes(char* destination, const char* source, int n) {
  if (n == 0) std::memmove(destination, source, std::strlen(source) + 1);
  else if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
}

int FindCharIndex(const char* text, char c) {
  const char* hit = std::strchr(text, c);
  // strchr also finds the terminator, so a zero character is ruled out here and answers -1.
  return (hit && c) ? static_cast<int>(hit - text) : -1;
}
