// Text output: glyphs placed at whole-pixel advances (the same ones the extents report), aligned
// by the DC's text alignment along the font's escapement, with GDI's opaque background cell.
#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi_internal.h"

namespace quellor::gdi {
namespace {

struct Vec {
  double x, y;
};

// A parallelogram along the baseline: from `along0` to `along1` on the text's axis and from
// `down` below to `up` above the baseline.
void FillBand(Dc* dc, Vec origin, Vec u, Vec v, double along0, double along1, double up, double down,
              COLORREF color, bool axisAligned) {
  if (axisAligned) {
    const int l = ClampCoord(RoundGdi(origin.x + along0));
    const int r = ClampCoord(RoundGdi(origin.x + along1));
    const int t = ClampCoord(RoundGdi(origin.y - up));
    const int b = ClampCoord(RoundGdi(origin.y + down));
    FillDeviceRect(dc, PixelRect{l, t, r, b, false, false}, PATCOPY, color, false);
    return;
  }
  cairo_t* cr = dc->cr;
  auto at = [&](double a, double h) {
    return Vec{origin.x + u.x * a + v.x * h, origin.y + u.y * a + v.y * h};
  };
  const Vec p[4] = {at(along0, up), at(along1, up), at(along1, -down), at(along0, -down)};
  cairo_new_path(cr);
  cairo_move_to(cr, p[0].x, p[0].y);
  for (int i = 1; i < 4; ++i) cairo_line_to(cr, p[i].x, p[i].y);
  cairo_close_path(cr);
  SetSourceColor(dc, color);
  cairo_fill(cr);
}

BOOL DrawTextRun(Dc* dc, int x, int y, UINT options, const RECT* rect, const char* s, int count,
              const INT* dx) {
  const RealFont* rf = Realize(dc);
  if (!rf) return FALSE;
  std::vector<unsigned> glyphs;
  std::vector<int> advances;
  LayoutText(dc, rf, s, count, &glyphs, &advances);
  if (dx) {
    // Caller's spacing is in logical units.
    for (int i = 0; i < count; ++i)
      advances[static_cast<size_t>(i)] = ClampCoord(RoundGdi(dx[i] * DeviceScaleX(dc)));
  }
  long width = 0;
  for (int a : advances) width += a;

  const UINT align = dc->st.textAlign;
  const bool updateCp = (align & TA_UPDATECP) != 0;
  const POINT ref = updateCp ? dc->st.currentPos : POINT{x, y};
  double rx, ry;
  LogicalToDevice(dc, ref.x, ref.y, &rx, &ry);
  rx = RoundGdi(rx);
  ry = RoundGdi(ry);
  const double angle = rf->escapement;
  const bool axisAligned = angle == 0.0;
  const Vec u{std::cos(angle), -std::sin(angle)};  // along the baseline
  const Vec v{-std::sin(angle), -std::cos(angle)};  // towards the ascent
  double hoff = 0;
  if ((align & TA_CENTER) == TA_CENTER)
    hoff = -static_cast<double>(width / 2);
  else if (align & TA_RIGHT)
    hoff = -static_cast<double>(width);
  double voff = 0;  // along v, from the reference point to the baseline
  if ((align & TA_BASELINE) == TA_BASELINE)
    voff = 0;
  else if (align & TA_BOTTOM)
    voff = rf->descent;
  else
    voff = -rf->ascent;
  const Vec origin{rx + u.x * hoff + v.x * voff, ry + u.y * hoff + v.y * voff};

  if (updateCp) {
    double nx = rx, ny = ry;
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      nx -= u.x * width, ny -= u.y * width;
    } else {
      nx += u.x * width, ny += u.y * width;
    }
    double lx, ly;
    DeviceToLogical(dc, nx, ny, &lx, &ly);
    dc->st.currentPos = POINT{ClampLong(RoundGdi(lx)), ClampLong(RoundGdi(ly))};
  }
  if (!HasTarget(dc)) return TRUE;

  cairo_t* cr = dc->cr;
  cairo_save(cr);
  if (rect && (options & ETO_CLIPPED)) {
    POINT a = ToDevice(dc, rect->left, rect->top), b = ToDevice(dc, rect->right, rect->bottom);
    cairo_rectangle(cr, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    cairo_clip(cr);
  }
  if (rect && (options & ETO_OPAQUE)) {
    POINT a = ToDevice(dc, rect->left, rect->top), b = ToDevice(dc, rect->right, rect->bottom);
    FillDeviceRect(dc, PixelRect{std::min<int>(a.x, b.x), std::min<int>(a.y, b.y), std::max<int>(a.x, b.x),
                                 std::max<int>(a.y, b.y), false, false},
                   PATCOPY, dc->st.bkColor, false);
  }
  if (dc->st.bkMode == OPAQUE && width > 0 && !(rect && (options & ETO_OPAQUE)))
    FillBand(dc, origin, u, v, 0, static_cast<double>(width), rf->ascent, rf->descent, dc->st.bkColor,
             axisAligned);

  std::vector<cairo_glyph_t> out(static_cast<size_t>(count));
  double pen = 0;
  for (int i = 0; i < count; ++i) {
    out[static_cast<size_t>(i)] = cairo_glyph_t{glyphs[static_cast<size_t>(i)], origin.x + u.x * pen,
                                                origin.y + u.y * pen};
    pen += advances[static_cast<size_t>(i)];
  }
  cairo_matrix_t m;
  cairo_matrix_init_rotate(&m, -angle);
  cairo_matrix_scale(&m, rf->ppemX, rf->ppemY);
  if (rf->syntheticItalic) {
    cairo_matrix_t shear;
    cairo_matrix_init(&shear, 1, 0, -0.2, 1, 0, 0);
    cairo_matrix_multiply(&m, &shear, &m);
  }
  cairo_font_options_t* fo = cairo_font_options_create();
  const bool crisp = dc->monochrome() || rf->quality == NONANTIALIASED_QUALITY;
  cairo_font_options_set_antialias(fo, crisp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_face(cr, CairoFace(rf));
  cairo_set_font_matrix(cr, &m);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
  SetSourceColor(dc, dc->st.textColor);
  const double surfaceEm = std::max(rf->ppemX, rf->ppemY) * std::max(dc->deviceToUserX, dc->deviceToUserY);
  if (count > 0 && surfaceEm <= kMaxPpem) cairo_show_glyphs(cr, out.data(), count);

  if (rf->underline) {
    DecorLine d = UnderlineOf(rf);
    FillBand(dc, origin, u, v, 0, static_cast<double>(width), d.offset + d.thickness / 2,
             -(d.offset - d.thickness / 2), dc->st.textColor, axisAligned);
  }
  if (rf->strikeOut) {
    DecorLine d = StrikeOutOf(rf);
    FillBand(dc, origin, u, v, 0, static_cast<double>(width), d.offset + d.thickness / 2,
             -(d.offset - d.thickness / 2), dc->st.textColor, axisAligned);
  }
  cairo_restore(cr);
  cairo_new_path(cr);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    // A cairo context in error draws nothing ever after: give the DC a fresh one.
    AttachSurface(dc, dc->surface);
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace quellor::gdi

using namespace quellor::gdi;

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  Dc* dc = FindDc(hdc);
  if (!dc || !CanDraw(dc) || c < 0 || (c > 0 && !lpString)) return FALSE;
  return DrawTextRun(dc, x, y, 0, nullptr, lpString, c, nullptr);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                        UINT c, const INT* lpDx) {
  Dc* dc = FindDc(hdc);
  if (!dc || !CanDraw(dc) || c > 0x7FFFFFFF || (c > 0 && !lpString)) return FALSE;
  return DrawTextRun(dc, x, y, options, lprect, lpString, static_cast<int>(c), lpDx);
}
