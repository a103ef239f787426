// Device contexts: page images, PDF and SVG documents, memory DCs and the screen; their
// capabilities, saved states, colours and modes.
#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi_internal.h"
#include "platform/win32/kernel.h"

namespace quellor::gdi {
namespace {

// Builds device contexts, answers capability queries about them and keeps their drawing state. A
// creation call makes a Dc through NewDc, fills in the device details, attaches a cairo surface
// where there is one and registers the Dc last, so a handle leads to a finished object; later
// calls turn that handle back into the Dc with FindDc. The current settings and selections live in
// st, which SaveDC copies onto the saved stack and RestoreDC brings back. Selected objects are
// counted, so copying or dropping a state goes with AcquireState or ReleaseState under the
// LockSelections lock. Text, blit and fill settings are only stored here and take effect when
// something is drawn.
constexpr int kMaxPageSide = 32767;
// Needed besides the side limit: 32767 by 32767 passes that one but is about four times this many
// pixels.
constexpr int64_t kMaxPagePixels = int64_t{1} << 28;  // 1 GB of pixels: A4 at 1200 dpi fits

// The environment is read on each call. Text after the number is ignored, so "120x" gives 120; no
// leading number, or a value outside 1 to 10000, gives 96.
int ScreenDpi() {
  if (const char* env = std::getenv("QUELLOR_SCREEN_DPI")) {
    char* end = nullptr;
    long v = std::strtol(env, &end, 10);
    if (end != env && v > 0 && v <= 10000) return static_cast<int>(v);
  }
  return 96;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Without this test the subtraction below would wrap for a string shorter than the suffix.
  if (s.size() < n) return false;
  return strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The result has no cairo surface attached and is not registered; both are left to the caller.
Dc* NewDc(DcType type, int dpiX, int dpiY, int width, int height) {
  auto* dc = new Dc();
  dc->type = type;
  dc->dpiX = dpiX;
  dc->dpiY = dpiY;
  dc->horzRes = dc->physWidth = width;
  dc->vertRes = dc->physHeight = height;
  InitialiseDcState(dc);
  return dc;
}

}  // namespace

Dc::~Dc() {
  {
    auto lock = LockSelections();
    if (st.bitmap && !st.bitmap->stock) st.bitmap->selectedIn = nullptr;  // before the release may free it
    ReleaseState(st);
    // Each saved state holds its own counts on its objects, taken in SaveDC, so each is released
    // separately.
    for (DcState& s : saved) ReleaseState(s);
  }
  if (cr) cairo_destroy(cr);
  // A memory DC draws on the surface of its selected bitmap and leaves ownsSurface unset; that
  // surface goes with the bitmap, not with the DC.
  if (surface && ownsSurface) {
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
}

// Replaces the drawing target without releasing the previous surface. The scale deviceToUserX and
// deviceToUserY must be set beforehand, because PrepareCairo puts it into the new cairo context.
// The direct pixel fields are filled for image surfaces only.
void AttachSurface(Dc* dc, cairo_surface_t* s) {
  if (dc->cr) cairo_destroy(dc->cr);
  dc->cr = nullptr;
  dc->surface = s;
  // What was known about blank areas described the old surface's pixels.
  dc->blank = Dc::Blank{};
  dc->pixels = nullptr;
  dc->pixelStride = dc->pixelWidth = dc->pixelHeight = 0;
  if (s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) {
    dc->pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // Cairo gives the stride in bytes, while pixel code steps through 32-bit values: 400 bytes
    // become 100.
    dc->pixelStride = cairo_image_surface_get_stride(s) / 4;
    dc->pixelWidth = cairo_image_surface_get_width(s);
    dc->pixelHeight = cairo_image_surface_get_height(s);
  }
  if (s) {
    dc->cr = cairo_create(s);
    PrepareCairo(dc);
  }
}

bool CanDraw(const Dc* dc) { return dc->type != DcType::Info; }
// A screen DC from GetDC has no cairo context: drawing calls accept it and report success, but
// paint nothing.
bool HasTarget(const Dc* dc) { return dc->cr != nullptr; }

}  // namespace quellor::gdi

using namespace quellor::gdi;

HDC QuellorCreateImageDC(int widthPx, int heightPx, int dpiX, int dpiY) {
  if (widthPx <= 0 || heightPx <= 0 || widthPx > kMaxPageSide || heightPx > kMaxPageSide ||
      int64_t{widthPx} * heightPx > kMaxPagePixels || dpiX <= 0 || dpiY <= 0)
    return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, widthPx, heightPx);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // On failure cairo returns an error surface rather than null, and it still has to be
    // destroyed.
    cairo_surface_destroy(s);
    return nullptr;
  }
  Dc* dc = NewDc(DcType::Image, dpiX, dpiY, widthPx, heightPx);
  dc->technology = DT_RASPRINTER;
  dc->bitsPixel = 24;
  dc->ownsSurface = true;
  AttachSurface(dc, s);
  // A new image surface is zeroed, which reads as black in RGB24; a page has to start white.
  cairo_set_source_rgb(dc->cr, 1, 1, 1);
  cairo_paint(dc->cr);
  Register(dc);
  return HandleOf<HDC>(dc);
}

HDC QuellorCreateDocumentDC(const char* path, int widthPx, int heightPx, int dpi) {
  if (!path || !*path || widthPx <= 0 || heightPx <= 0 || widthPx > kMaxPageSide ||
      heightPx > kMaxPageSide || dpi <= 0)
    return nullptr;
  const std::string p = path;
  const bool svg = EndsWithNoCase(p, ".svg");
  if (!svg && !EndsWithNoCase(p, ".pdf")) return nullptr;
  // Cairo sizes PDF and SVG surfaces in points, 72 to the inch: 2480 pixels at 300 dpi are 595.2
  // points.
  const double wPt = widthPx * 72.0 / dpi, hPt = heightPx * 72.0 / dpi;
  cairo_surface_t* s = svg ? cairo_svg_surface_create(path, wPt, hPt)
                           : cairo_pdf_surface_create(path, wPt, hPt);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  Dc* dc = NewDc(DcType::Document, dpi, dpi, widthPx, heightPx);
  dc->technology = DT_RASPRINTER;
  dc->bitsPixel = 24;
  dc->isSvg = svg;
  dc->outputPath = p;
  dc->ownsSurface = true;
  // Lets callers keep drawing in device pixels, at 300 dpi each 0.24 points wide. Must come before
  // AttachSurface, which applies the scale.
  dc->deviceToUserX = dc->deviceToUserY = 72.0 / dpi;
  AttachSurface(dc, s);
  Register(dc);
  return HandleOf<HDC>(dc);
}

BOOL QuellorSavePng(HDC hdc, const char* path) {
  Dc* dc = FindDc(hdc);
  if (!dc || !path || !dc->raster()) return FALSE;
  cairo_surface_flush(dc->surface);
  return cairo_surface_write_to_png(dc->surface, path) == CAIRO_STATUS_SUCCESS;
}

HDC WINAPI GetDC(HWND) {
  const int dpi = ScreenDpi();
  // The nominal 1920 by 1080 screen grows with the resolution: 120 dpi gives 2400 by 1350. Each
  // call makes a new DC, which the caller has to release.
  Dc* dc = NewDc(DcType::Screen, dpi, dpi, 1920 * dpi / 96, 1080 * dpi / 96);
  dc->technology = DT_RASDISPLAY;
  dc->bitsPixel = 32;
  Register(dc);
  return HandleOf<HDC>(dc);
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
  Dc* dc = FindDc(hDC);
  if (!dc || dc->type != DcType::Screen) return 0;
  return DeleteDC(hDC) ? 1 : 0;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  Dc* ref = nullptr;
  if (hdc) {
    ref = FindDc(hdc);
    if (!ref) return nullptr;
  }
  // With no reference DC, a temporary screen DC supplies the properties.
  HDC screen = ref ? nullptr : GetDC(nullptr);
  Dc* base = ref ? ref : FindDc(screen);
  Dc* dc = NewDc(DcType::Memory, base->dpiX, base->dpiY, base->horzRes, base->vertRes);
  dc->physWidth = base->physWidth;
  dc->physHeight = base->physHeight;
  dc->technology = base->technology;
  dc->bitsPixel = base->bitsPixel;
  // base may point to this screen DC, so everything needed from it must be copied before this
  // line.
  if (screen) DeleteDC(screen);
  AttachSurface(dc, dc->st.bitmap->surface);
  Register(dc);
  return HandleOf<HDC>(dc);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc) return FALSE;
  // The handle stops resolving before the object is torn down; an open print job is then aborted
  // while the Dc still exists.
  Unregister(dc);
  if (dc->type == DcType::Printer && dc->inDoc) AbortPrinterDc(dc);
  delete dc;
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = FindDc(hdc);
  if (!dc) return 0;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return dc->technology;
    // Pixels to millimetres: 2480 pixels at 300 dpi give 210.
    case HORZSIZE: return static_cast<int>(RoundGdi(dc->horzRes * 25.4 / dc->dpiX));
    case VERTSIZE: return static_cast<int>(RoundGdi(dc->vertRes * 25.4 / dc->dpiY));
    case HORZRES: return dc->horzRes;
    case VERTRES: return dc->vertRes;
    case BITSPIXEL: return dc->bitsPixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    // The swap is deliberate: at 600 by 300 dpi a pixel is half as wide as it is high, hence 300
    // to 600.
    case ASPECTX: return dc->dpiY;
    case ASPECTY: return dc->dpiX;
    case ASPECTXY:
      return static_cast<int>(RoundGdi(std::sqrt(double(dc->dpiX) * dc->dpiX + double(dc->dpiY) * dc->dpiY)));
    case LOGPIXELSX: return dc->dpiX;
    case LOGPIXELSY: return dc->dpiY;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    // Tests the technology, not the DC type, so a memory DC made from a screen DC also reports 0.
    case PHYSICALWIDTH: return dc->technology == DT_RASDISPLAY ? 0 : dc->physWidth;
    case PHYSICALHEIGHT: return dc->technology == DT_RASDISPLAY ? 0 : dc->physHeight;
    case PHYSICALOFFSETX: return dc->technology == DT_RASDISPLAY ? 0 : dc->physOffsetX;
    case PHYSICALOFFSETY: return dc->technology == DT_RASDISPLAY ? 0 : dc->physOffsetY;
    default: return 0;
  }
}

int WINAPI SaveDC(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc) return 0;
  auto lock = LockSelections();
  dc->saved.push_back(dc->st);
  AcquireState(dc->saved.back());
  // The depth after the push is the level number RestoreDC takes, counted from 1; 0 means failure.
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  Dc* dc = FindDc(hdc);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // Negative numbers count back from the newest: with three saved states, -1 is level 3 and -3 is
  // level 1, while 0 and -4 fail the range check.
  const int level = nSavedDC < 0 ? depth + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > depth) return FALSE;
  auto lock = LockSelections();
  if (level == depth && dc->saved.back().bitmap == dc->st.bitmap) {
    // The usual case, the last state saved on the same bitmap: its selections pass to the DC
    // as they are, with no count taken and given back.
    DcState old = dc->st;
    dc->st = dc->saved.back();
    dc->saved.pop_back();
    ReleaseState(old);
    return TRUE;
  }
  DcState restored = dc->saved[static_cast<size_t>(level - 1)];
  // A bitmap that meanwhile went into another DC cannot come back; keep the current one.
  Bitmap* current = dc->st.bitmap;
  if (restored.bitmap && restored.bitmap != current && !restored.bitmap->stock &&
      restored.bitmap->selectedIn && restored.bitmap->selectedIn != dc)
    restored.bitmap = current;
  // Taken before the old state is released, so that an object selected in both never drops to a
  // count of zero in between.
  AcquireState(restored);
  DcState old = dc->st;
  dc->st = restored;
  // A changed bitmap moves the ownership mark and the drawing surface with it. Stock bitmaps carry
  // no mark.
  if (dc->type == DcType::Memory && restored.bitmap != current) {
    if (current && !current->stock) current->selectedIn = nullptr;
    if (!restored.bitmap->stock) restored.bitmap->selectedIn = dc;
    AttachSurface(dc, restored.bitmap->surface);
  }
  ReleaseState(old);
  // The restored level goes too, with all levels above it: restoring level 1 of 3 empties the
  // stack.
  while (static_cast<int>(dc->saved.size()) >= level) {
    ReleaseState(dc->saved.back());
    dc->saved.pop_back();
  }
  return TRUE;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->st.textColor;
  // Clearing the top byte also keeps a stored colour from being mistaken for CLR_INVALID, the
  // failure result.
  dc->st.textColor = color & 0x00FFFFFF;
  return previous;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.textColor : CLR_INVALID;
}

// Blits use this colour too: from colour to monochrome, source pixels equal to the source DC's
// background become white and the others black.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->st.bkColor;
  dc->st.bkColor = color & 0x00FFFFFF;
  return previous;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  // 0 is neither mode, so it can serve as the failure result.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->st.bkMode;
  dc->st.bkMode = mode;
  return previous;
}

int WINAPI GetBkMode(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.bkMode : 0;
}

// Matters when a blit shrinks: BLACKONWHITE combines the merged source pixels with AND,
// WHITEONBLACK with OR, and the other modes pick a single pixel.
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int previous = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return previous;
}

int WINAPI GetStretchBltMode(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.stretchMode : 0;
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  int previous = dc->st.polyFillMode;
  dc->st.polyFillMode = mode;
  return previous;
}

int WINAPI GetPolyFillMode(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.polyFillMode : 0;
}

// Brushes flagged dcBrush look this colour up while drawing, so a change applies without selecting
// the brush again.
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->st.dcBrushColor;
  dc->st.dcBrushColor = color & 0x00FFFFFF;
  return previous;
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->st.dcPenColor;
  dc->st.dcPenColor = color & 0x00FFFFFF;
  return previous;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  Dc* dc = FindDc(hdc);
  // Failure cannot be 0 here, because 0 is a valid alignment: left, top, position not updated.
  if (!dc) return GDI_ERROR;
  UINT previous = dc->st.textAlign;
  dc->st.textAlign = align & TA_MASK;
  return previous;
}

UINT WINAPI GetTextAlign(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->st.textAlign : GDI_ERROR;
}
