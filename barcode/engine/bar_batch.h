// The bars of one symbol, collected while it is drawn and handed to the surface in one call
// (PolyPatBlt) instead of one call per bar.
#pragma once

#include "barcode/frontend/CbcHDC.h"
#include "platform/win32.h"

// Where a symbol's bars go on the surface, settled once for all bars of a draw: the symbol's
// origin and rotation, and whether bars are drawn one pixel narrower (a fine device, modules of
// 2 px or more: at 1 px, elements of 1 and 2 modules would merge).
struct BarPlacement {
  int originX = 0, originY = 0, rotation = 0;
  bool narrow = false;

  // The rectangle of a bar at (x, y), w by h in the symbol's own axes; false when it is empty
  // or the rotation is none of 0-3.
  bool Place(int x, int y, int w, int h, POLYPATBLT* r) const {
    const int wPrime = (narrow && w >= 2) ? w - 1 : w;
    const int ox = originX, oy = originY;
    switch (rotation) {
      case 0: *r = POLYPATBLT{ox + x, oy + y, wPrime, h, nullptr}; break;
      case 1: *r = POLYPATBLT{ox + y, oy - x - w, h, wPrime, nullptr}; break;
      case 2: *r = POLYPATBLT{ox - x - w, oy - y - h, wPrime, h, nullptr}; break;
      case 3: *r = POLYPATBLT{ox - y - h, oy + x, h, wPrime, nullptr}; break;
      default: return false;
    }
    return r->nWidth > 0 && r->nHeight > 0;
  }
};

class CBarBatch {
 public:
  explicit CBarBatch(CbcHDC* surface, DWORD rop) : m_surface(surface), m_rop(rop) {}
  CBarBatch(const CBarBatch&) = delete;
  CBarBatch& operator=(const CBarBatch&) = delete;

  // False when a full batch had to be drawn and the surface refused it.
  bool Add(int left, int top, int width, int height) {
    bool ok = true;
    if (m_count == kCapacity) ok = Flush();
    m_rects[m_count++] = POLYPATBLT{left, top, width, height, nullptr};
    return ok;
  }
  bool Add(const POLYPATBLT& r) {
    bool ok = true;
    if (m_count == kCapacity) ok = Flush();
    m_rects[m_count++] = r;
    return ok;
  }
  // Draws what is collected; false when the surface refused it.
  bool Flush() {
    const int n = m_count;
    m_count = 0;
    return n == 0 || m_surface->PolyPatBlt(m_rects, n, m_rop);
  }

 private:
  static constexpr int kCapacity = 256;
  CbcHDC* m_surface;
  DWORD m_rop;
  int m_count = 0;
  POLYPATBLT m_rects[kCapacity];
};
