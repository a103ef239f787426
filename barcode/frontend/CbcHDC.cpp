#include "barcode/frontend/CbcHDC.h"

#include "common/scaled_font.h"

bool CbcHDC::IsHighResolution() { return GetDeviceCaps(LOGPIXELSX) > 150; }

bool CbcHDC::PolyPatBlt(const POLYPATBLT* rects, int count, DWORD rop) {
  bool ok = true;
  for (int i = 0; i < count; ++i)
    ok = PatBlt(rects[i].nXLeft, rects[i].nYLeft, rects[i].nWidth, rects[i].nHeight, rop) && ok;
  return ok;
}

bool CbcWinHDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  return ::PatBlt(m_hdc, x, y, width, height, rop) != FALSE;
}
bool CbcWinHDC::PolyPatBlt(const POLYPATBLT* rects, int count, DWORD rop) {
  return count <= 0 || ::PolyPatBlt(m_hdc, rop, rects, static_cast<DWORD>(count), 0) != FALSE;
}
int CbcWinHDC::GetDeviceCaps(int index) { return ::GetDeviceCaps(m_hdc, index); }
UINT CbcWinHDC::SetTextAlign(UINT flags) { return ::SetTextAlign(m_hdc, flags); }
UINT CbcWinHDC::GetTextAlign() { return ::GetTextAlign(m_hdc); }
bool CbcWinHDC::TextOut(int x, int y, const char* text, int length) {
  return ::TextOutA(m_hdc, x, y, text, length) != FALSE;
}
int CbcWinHDC::SaveDC() { return ::SaveDC(m_hdc); }
bool CbcWinHDC::RestoreDC(int savedDC) { return ::RestoreDC(m_hdc, savedDC) != FALSE; }
int CbcWinHDC::GetMapMode() { return ::GetMapMode(m_hdc); }
int CbcWinHDC::SetMapMode(int mode) { return ::SetMapMode(m_hdc, mode); }
bool CbcWinHDC::GetViewportExt(SIZE* size) { return ::GetViewportExtEx(m_hdc, size) != FALSE; }
bool CbcWinHDC::GetWindowExt(SIZE* size) { return ::GetWindowExtEx(m_hdc, size) != FALSE; }
bool CbcWinHDC::GetWindowOrg(POINT* point) { return ::GetWindowOrgEx(m_hdc, point) != FALSE; }
bool CbcWinHDC::SetWindowOrg(int x, int y, POINT* previous) {
  return ::SetWindowOrgEx(m_hdc, x, y, previous) != FALSE;
}
bool CbcWinHDC::LPtoDP(POINT* points, int count) { return ::LPtoDP(m_hdc, points, count) != FALSE; }
bool CbcWinHDC::DPtoLP(POINT* points, int count) { return ::DPtoLP(m_hdc, points, count) != FALSE; }
COLORREF CbcWinHDC::SetTextColor(COLORREF color) { return ::SetTextColor(m_hdc, color); }
COLORREF CbcWinHDC::SetBkColor(COLORREF color) { return ::SetBkColor(m_hdc, color); }
int CbcWinHDC::GetTextFace(int bufferSize, char* buffer) { return ::GetTextFaceA(m_hdc, bufferSize, buffer); }
bool CbcWinHDC::GetTextExtent(const char* text, int length, SIZE* size) {
  return ::GetTextExtentPointA(m_hdc, text, length, size) != FALSE;
}
bool CbcWinHDC::GetCharABCWidths(UINT first, UINT last, ABC* widths) {
  return ::GetCharABCWidthsA(m_hdc, first, last, widths) != FALSE;
}
// Bars are black on nearly every print: the stock black brush paints them without a brush
// being made, registered and deleted again for each symbol.
HBRUSH CbcWinHDC::CreateSolidBrush(COLORREF color) {
  if (color == RGB(0, 0, 0)) return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  return ::CreateSolidBrush(color);
}
HGDIOBJ CbcWinHDC::SelectObject(HBRUSH brush) { return ::SelectObject(m_hdc, brush); }
bool CbcWinHDC::DeleteObject(HBRUSH brush) {
  if (brush == ::GetStockObject(BLACK_BRUSH)) return true;
  return ::DeleteObject(brush) != FALSE;
}
HFONT CbcWinHDC::CreateFont(const char* face, int height, int width, int style, bool useLogPixels) {
  return CreateScaledFont(m_hdc, face, height, width, style, useLogPixels);
}
HFONT CbcWinHDC::CreateFontIndirect(const LOGFONTA* font) { return ::CreateFontIndirectA(font); }
HGDIOBJ CbcWinHDC::SelectObject(HFONT font) { return ::SelectObject(m_hdc, font); }
bool CbcWinHDC::DeleteObject(HFONT font) { return ::DeleteObject(font) != FALSE; }
bool CbcWinHDC::GetTextMetrics(TEXTMETRICA* metrics) { return ::GetTextMetricsA(m_hdc, metrics) != FALSE; }
HGDIOBJ CbcWinHDC::SelectObject(HPEN pen) { return ::SelectObject(m_hdc, pen); }
HGDIOBJ CbcWinHDC::SelectObject(HBITMAP bitmap) { return ::SelectObject(m_hdc, bitmap); }
