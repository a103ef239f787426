// Coordinate spaces: map modes with window and viewport origins and extents, the world
// transform of the advanced graphics mode, and the conversions between logical and device units.
#include <cmath>
#include <cstdlib>

#include "platform/gdi_internal.h"

namespace quellor::gdi {
namespace {

// Logical units per inch of the fixed map modes. Their viewport is the device resolution, so
// conversions are exact at any dpi; y grows upwards as in GDI.
int UnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    // Zero tells SetMapMode that a mode has no fixed scale, so its extents stay as they are.
    // MM_ISOTROPIC also lands here, which is why SetMapMode looks it up as MM_LOMETRIC.
    default: return 0;
  }
}

bool ExtentsSettable(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// MM_ISOTROPIC keeps one unit equally long on both axes: the larger scale shrinks to the
// smaller one, keeping its sign.
void FixIsotropic(Dc* dc) {
  DcState& s = dc->st;
  if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy || !s.viewportExt.cx ||
      !s.viewportExt.cy)
    return;
  // Both scales are compared per inch, so unequal dpi on the two axes does not distort the result.
  // At 96 dpi with window 100x200 and viewport 96x-96, xdim is 0.01 and ydim 0.005. The viewport
  // width becomes 96 * 0.005 / 0.01 = 48, and both axes then give 0.48 pixels a unit.
  const double xdim = std::fabs(double(s.viewportExt.cx) / (double(dc->dpiX) * s.windowExt.cx));
  const double ydim = std::fabs(double(s.viewportExt.cy) / (double(dc->dpiY) * s.windowExt.cy));
  if (xdim > ydim) {
    long v = RoundGdi(std::fabs(s.viewportExt.cx) * ydim / xdim);
    // A viewport extent rounded down to 0 would become a zero divisor in DeviceToLogical.
    if (v == 0) v = 1;
    s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
  } else if (ydim > xdim) {
    long v = RoundGdi(std::fabs(s.viewportExt.cy) * xdim / ydim);
    if (v == 0) v = 1;
    s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
  }
}

// The comparison is exact, so a transform multiplied back to almost identity does not count.
// MWT_IDENTITY restores the exact values.
bool IsIdentity(const XFORM& x) {
  return x.eM11 == 1 && x.eM12 == 0 && x.eM21 == 0 && x.eM22 == 1 && x.eDx == 0 && x.eDy == 0;
}

// Points are row vectors, so the order matters: scaling by 2 and then moving by 10 gives eDx = 10,
// while moving first and then scaling gives 10 * 2 = 20.
XFORM Combine(const XFORM& a, const XFORM& b) {  // a then b
  XFORM r;
  r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
  r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
  r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
  r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
  r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
  r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
  return r;
}

bool Invertible(const XFORM& x) { return x.eM11 * x.eM22 - x.eM12 * x.eM21 != 0.0f; }

}  // namespace

// The world transform comes first, then the window-to-viewport mapping; DeviceToLogical undoes
// them in reverse order. The result is left unrounded. In MM_LOMETRIC at 96 dpi with zero origins,
// the point (254, 254) gives (96, -96).
void LogicalToDevice(const Dc* dc, double x, double y, double* dx, double* dy) {
  const DcState& s = dc->st;
  if (s.graphicsMode == GM_ADVANCED) {
    const XFORM& t = s.xform;
    const double wx = x * t.eM11 + y * t.eM21 + t.eDx;
    const double wy = x * t.eM12 + y * t.eM22 + t.eDy;
    x = wx;
    y = wy;
  }
  *dx = (x - s.windowOrg.x) * s.viewportExt.cx / s.windowExt.cx + s.viewportOrg.x;
  *dy = (y - s.windowOrg.y) * s.viewportExt.cy / s.windowExt.cy + s.viewportOrg.y;
}

void DeviceToLogical(const Dc* dc, double dx, double dy, double* x, double* y) {
  const DcState& s = dc->st;
  double wx = (dx - s.viewportOrg.x) * s.windowExt.cx / s.viewportExt.cx + s.windowOrg.x;
  double wy = (dy - s.viewportOrg.y) * s.windowExt.cy / s.viewportExt.cy + s.windowOrg.y;
  if (s.graphicsMode == GM_ADVANCED && !IsIdentity(s.xform)) {
    const XFORM& t = s.xform;
    // The division below relies on both transform setters refusing a zero determinant through
    // Invertible. The translation is taken off first because it was added last on the way forward.
    const double det = double(t.eM11) * t.eM22 - double(t.eM12) * t.eM21;
    const double px = wx - t.eDx, py = wy - t.eDy;
    wx = (px * t.eM22 - py * t.eM21) / det;
    wy = (py * t.eM11 - px * t.eM12) / det;
  }
  *x = wx;
  *y = wy;
}

// Only the extents count here: the world transform is left out, and the sign of a flipped axis is
// dropped.
double DeviceScaleX(const Dc* dc) {
  return std::fabs(double(dc->st.viewportExt.cx) / dc->st.windowExt.cx);
}
double DeviceScaleY(const Dc* dc) {
  return std::fabs(double(dc->st.viewportExt.cy) / dc->st.windowExt.cy);
}

POINT ToDevice(const Dc* dc, double x, double y) {
  double dx, dy;
  LogicalToDevice(dc, x, y, &dx, &dy);
  return POINT{ClampCoord(RoundGdi(dx)), ClampCoord(RoundGdi(dy))};
}

}  // namespace quellor::gdi

using namespace quellor::gdi;

int WINAPI SetMapMode(HDC hdc, int iMode) {
  Dc* dc = FindDc(hdc);
  if (!dc || iMode < MM_MIN || iMode > MM_MAX) return 0;
  DcState& s = dc->st;
  const int previous = s.mapMode;
  // Setting the current mode again must not reset extents that the caller has chosen in
  // MM_ISOTROPIC.
  if (iMode == previous) return previous;
  if (iMode == MM_TEXT) {
    s.windowExt = SIZE{1, 1};
    s.viewportExt = SIZE{1, 1};
  } else if (int k = UnitsPerInch(iMode == MM_ISOTROPIC ? MM_LOMETRIC : iMode)) {
    // The window spans one inch in logical units and the viewport the same inch in pixels.
    // MM_TWIPS at 96 dpi maps 1440 units to 96 pixels, or 15 units a pixel.
    s.windowExt = SIZE{k, k};
    s.viewportExt = SIZE{dc->dpiX, -dc->dpiY};
  }
  // MM_ISOTROPIC starts from the extents of MM_LOMETRIC, as in GDI; MM_ANISOTROPIC keeps
  // those of the mode before it.
  s.mapMode = iMode;
  // This must follow the mapMode assignment, which FixIsotropic tests. It matters when extents are
  // kept from another mode; those just set above already have equal scales.
  FixIsotropic(dc);
  return previous;
}

int WINAPI GetMapMode(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.mapMode : 0;
}

namespace {

// The member pointer picks the window or viewport origin at compile time. Unlike extents, origins
// can be changed in every map mode.
template <POINT DcState::*Field>
BOOL SetOrigin(HDC hdc, int x, int y, LPPOINT previous, bool offset) {
  Dc* dc = FindDc(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->st.*Field;
  // Copied out before the change, so the caller can restore the old origin later.
  if (previous) *previous = p;
  if (offset) {
    p.x = ClampLong(long{p.x} + x);
    p.y = ClampLong(long{p.y} + y);
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}

template <POINT DcState::*Field>
BOOL GetOrigin(HDC hdc, LPPOINT out) {
  Dc* dc = FindDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->st.*Field;
  return TRUE;
}

template <SIZE DcState::*Field>
BOOL SetExtent(HDC hdc, int x, int y, LPSIZE previous) {
  Dc* dc = FindDc(hdc);
  if (!dc) return FALSE;
  SIZE& e = dc->st.*Field;
  if (previous) *previous = e;
  // In the fixed modes the call succeeds without changing anything, and the caller still gets the
  // current extent in previous.
  if (!ExtentsSettable(dc->st.mapMode)) return TRUE;
  // Each extent is a divisor in one direction of the conversion, so zero is refused and the old
  // extent stays.
  if (x == 0 || y == 0) return FALSE;
  e = SIZE{x, y};
  // The fit overwrites the viewport extent, even when the window extent was the one set. Callers
  // in MM_ISOTROPIC should therefore set the window extent first and the viewport extent last, or
  // the requested viewport may already have been shrunk.
  FixIsotropic(dc);
  return TRUE;
}

template <SIZE DcState::*Field>
BOOL GetExtent(HDC hdc, LPSIZE out) {
  Dc* dc = FindDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->st.*Field;
  return TRUE;
}

}  // namespace

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin<&DcState::windowOrg>(hdc, x, y, lppt, false);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return GetOrigin<&DcState::windowOrg>(hdc, lppoint); }
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin<&DcState::windowOrg>(hdc, x, y, lppt, true);
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin<&DcState::viewportOrg>(hdc, x, y, lppt, false);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  return GetOrigin<&DcState::viewportOrg>(hdc, lppoint);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin<&DcState::viewportOrg>(hdc, x, y, lppt, true);
}
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent<&DcState::windowExt>(hdc, x, y, lpsz);
}
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) { return GetExtent<&DcState::windowExt>(hdc, lpsize); }
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent<&DcState::viewportExt>(hdc, x, y, lpsz);
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
  return GetExtent<&DcState::viewportExt>(hdc, lpsize);
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  Dc* dc = FindDc(hdc);
  // A count of 0 succeeds even with a null array.
  if (!dc || c < 0 || (c > 0 && !lppt)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = ToDevice(dc, lppt[i].x, lppt[i].y);
  return TRUE;
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  Dc* dc = FindDc(hdc);
  if (!dc || c < 0 || (c > 0 && !lppt)) return FALSE;
  for (int i = 0; i < c; ++i) {
    double x, y;
    DeviceToLogical(dc, lppt[i].x, lppt[i].y, &x, &y);
    // Rounding makes a round trip inexact: in MM_TWIPS at 96 dpi, 20 units become pixel 1, which
    // comes back as 15.
    lppt[i] = POINT{ClampLong(RoundGdi(x)), ClampLong(RoundGdi(y))};
  }
  return TRUE;
}

int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
  Dc* dc = FindDc(hdc);
  if (!dc || (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED)) return 0;
  const int previous = dc->st.graphicsMode;
  // Leaving the advanced mode needs the identity transform, as in GDI.
  if (iMode == GM_COMPATIBLE && !IsIdentity(dc->st.xform)) return 0;
  dc->st.graphicsMode = iMode;
  return previous;
}

int WINAPI GetGraphicsMode(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.graphicsMode : 0;
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
  Dc* dc = FindDc(hdc);
  // A transform is accepted only in advanced mode, since the conversions ignore it in the other
  // one.
  if (!dc || !lpxf || dc->st.graphicsMode != GM_ADVANCED || !Invertible(*lpxf)) return FALSE;
  dc->st.xform = *lpxf;
  return TRUE;
}

BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
  Dc* dc = FindDc(hdc);
  if (!dc || !lpxf) return FALSE;
  *lpxf = dc->st.xform;
  return TRUE;
}

BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->st.graphicsMode != GM_ADVANCED) return FALSE;
  // Built apart from the DC's state, so a failing call leaves the current transform untouched.
  XFORM result;
  switch (mode) {
    case MWT_IDENTITY:
      result = XFORM{1, 0, 0, 1, 0, 0};
      break;
    // The new transform acts on points before the current one; MWT_RIGHTMULTIPLY applies it after.
    case MWT_LEFTMULTIPLY:
      if (!lpxf) return FALSE;
      result = Combine(*lpxf, dc->st.xform);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!lpxf) return FALSE;
      result = Combine(dc->st.xform, *lpxf);
      break;
    default:
      return FALSE;
  }
  // lpxf is not tested on its own, so the product is checked before it can reach the division in
  // DeviceToLogical.
  if (!Invertible(result)) return FALSE;
  dc->st.xform = result;
  return TRUE;
}
