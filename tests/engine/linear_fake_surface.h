// A drawing surface for the layout and Postnet tests: fonts are plain heights, a text is
// `length x charWidth` wide and as high as the font, and every filled rectangle is recorded.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "barcode/frontend/CbcHDC.h"

namespace linear_test {

// Font calls and text measuring are tied together through the selected handle: the height stored
// for it decides what GetTextExtent answers. The handles are plain addresses used as keys and are
// not dereferenced here.
class FakeSurface : public CbcHDC {
 public:
  struct Rect {
    int x, y, w, h;
  };

  FakeSurface() : CbcHDC(true) {}

  // Settings.
  int dpiX = 300;
  // Kept apart from dpiX so that a test can tell which axis a rotated symbol was scaled with.
  int dpiY = 300;
  int mapMode = MM_TEXT;
  int defaultFontHeight = 20;  // height of the surface's own font
  std::string defaultFace = "Surface Face";
  bool failFonts = false;
  // Width of one character per pixel of font height, in tenths (6: a 20-pixel font is 12 wide).
  int charWidthTenths = 6;

  // Records.
  std::vector<Rect> rects;
  // Holds every request, including those refused through failFonts.
  std::vector<LOGFONTA> createdFonts;
  std::vector<UINT> textAligns;  // the alignment each text run was drawn with
  // Fonts created minus fonts deleted; a value above the expected one reveals a leaked font.
  int liveFonts = 0;

  // A font height may be negative, as in LOGFONT, so the absolute value is used: -42 measures as
  // 42. No selection, or a handle already deleted, gives the surface's own height.
  int CurrentHeight() const {
    auto it = m_fonts.find(m_selected);
    return it == m_fonts.end() ? defaultFontHeight : std::abs(it->second);
  }

  HDC GetHDC() override { return nullptr; }
  HDC GetHDC() const override { return nullptr; }
  bool IsHighResolution() override { return false; }
  bool PatBlt(int x, int y, int w, int h, DWORD) override {
    rects.push_back({x, y, w, h});
    return true;
  }
  int GetDeviceCaps(int index) override {
    // Resolution is the one capability modelled; other indexes answer 0.
    return index == LOGPIXELSX ? dpiX : index == LOGPIXELSY ? dpiY : 0;
  }
  // Returns the previous flags as GDI does, which lets drawing code put the host's alignment back.
  UINT SetTextAlign(UINT flags) override {
    UINT old = m_align;
    m_align = flags;
    return old;
  }
  UINT GetTextAlign() override { return m_align; }
  bool TextOut(int, int, const char*, int) override {
    textAligns.push_back(m_align);
    return true;
  }
  int SaveDC() override { return 1; }
  bool RestoreDC(int) override { return true; }
  int GetMapMode() override { return mapMode; }
  int SetMapMode(int mode) override {
    int old = mapMode;
    mapMode = mode;
    return old;
  }
  bool GetViewportExt(SIZE* s) override { *s = SIZE{1, 1}; return true; }
  bool GetWindowExt(SIZE* s) override { *s = SIZE{1, 1}; return true; }
  bool GetWindowOrg(POINT* p) override { *p = POINT{0, 0}; return true; }
  bool SetWindowOrg(int, int, POINT* p) override { if (p) *p = POINT{0, 0}; return true; }
  bool LPtoDP(POINT*, int) override { return true; }
  bool DPtoLP(POINT*, int) override { return true; }
  COLORREF SetTextColor(COLORREF c) override { return c; }
  COLORREF SetBkColor(COLORREF c) override { return c; }
  int GetTextFace(int n, char* buffer) override {
    // strncpy writes no terminator when the name fills the space, so the next line sets it. n must
    // be at least 1.
    std::strncpy(buffer, defaultFace.c_str(), n - 1);
    buffer[n - 1] = 0;
    return static_cast<int>(std::strlen(buffer));
  }
  bool GetTextExtent(const char* text, int length, SIZE* size) override {
    const int h = CurrentHeight();
    // Multiplies before dividing to keep the tenths: 13 characters at height 20 and 6 tenths are
    // 13 * 20 * 6 / 10 = 156 wide.
    size->cx = length * h * charWidthTenths / 10;
    size->cy = h;
    (void)text;
    return true;
  }
  bool GetCharABCWidths(UINT, UINT, ABC*) override { return false; }
  HBRUSH CreateSolidBrush(COLORREF) override { return reinterpret_cast<HBRUSH>(&m_brush); }
  HGDIOBJ SelectObject(HBRUSH) override { return nullptr; }
  bool DeleteObject(HBRUSH) override { return true; }
  HFONT CreateFont(const char*, int, int, int, bool) override { return nullptr; }
  HFONT CreateFontIndirect(const LOGFONTA* font) override {
    createdFonts.push_back(*font);
    if (failFonts) return nullptr;
    // Each font gets its own heap integer whose address is the handle. Growing the vector does not
    // move it, and keeping it after deletion means no later font can reuse the address.
    m_storage.push_back(std::make_unique<int>(0));
    HFONT h = reinterpret_cast<HFONT>(m_storage.back().get());
    m_fonts[h] = font->lfHeight;
    ++liveFonts;
    return h;
  }
  HGDIOBJ SelectObject(HFONT font) override {
    // The first call returns null, which stands for the surface's own font; selecting null brings
    // that font back.
    HFONT old = m_selected;
    m_selected = font;
    return old;
  }
  bool DeleteObject(HFONT font) override {
    // Erasing an unknown, null or already deleted handle removes nothing, so the count drops once
    // per font.
    if (m_fonts.erase(font)) --liveFonts;
    return true;
  }
  bool GetTextMetrics(TEXTMETRICA*) override { return false; }
  HGDIOBJ SelectObject(HPEN) override { return nullptr; }
  HGDIOBJ SelectObject(HBITMAP) override { return nullptr; }

  HFONT Selected() const { return m_selected; }

 private:
  UINT m_align = 0;
  int m_brush = 0;
  HFONT m_selected = nullptr;
  std::map<HFONT, int> m_fonts;
  std::vector<std::unique_ptr<int>> m_storage;
};

}  // namespace linear_test
