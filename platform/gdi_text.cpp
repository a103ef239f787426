// Text output: glyphs placed at whole-pixel advances (the same ones the extents report), aligned
// by the DC's text alignment along the font's escapement, with GDI's opaque background cell.
#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi_internal.h"

namespace quellor::gdi {
namespace {

struct Vec {
  double x, y;
};

bool Intersect(PixelRect* r, const PixelRect& clip) {
  r->left = std::max(r->left, clip.left);
  r->top = std::max(r->top, clip.top);
  r->right = std::min(r->right, clip.right);
  r->bottom = std::min(r->bottom, clip.bottom);
  return r->left < r->right && r->top < r->bottom;
}

// Text at other angles: its bands are filled by cairo.
[[gnu::noinline, gnu::cold]] void FillQuad(Dc* dc, const Vec (&p)[4], COLORREF color) {
  cairo_t* cr = dc->cr;
  cairo_new_path(cr);
  cairo_move_to(cr, p[0].x, p[0].y);
  for (int i = 1; i < 4; ++i) cairo_line_to(cr, p[i].x, p[i].y);
  cairo_close_path(cr);
  SetSourceColor(dc, color);
  cairo_fill(cr);
}

// A parallelogram along the baseline: from `along0` to `along1` on the text's axis and from
// `down` below to `up` above the baseline. Text at a quarter turn makes it a pixel rectangle;
// those pixels are returned (else an empty rectangle).
PixelRect FillBand(Dc* dc, Vec origin, Vec u, Vec v, double along0, double along1, double up, double down,
                   COLORREF color, bool axisAligned, const PixelRect* clip) {
  auto at = [&](double a, double h) {
    return Vec{origin.x + u.x * a + v.x * h, origin.y + u.y * a + v.y * h};
  };
  if (axisAligned) {
    const Vec p = at(along0, up), q = at(along1, -down);
    const int x0 = ClampCoord(RoundGdi(p.x)), x1 = ClampCoord(RoundGdi(q.x));
    const int y0 = ClampCoord(RoundGdi(p.y)), y1 = ClampCoord(RoundGdi(q.y));
    PixelRect r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), false, false};
    // Pixels are written straight to raster surfaces, past cairo's clip.
    if (clip && !Intersect(&r, *clip)) return PixelRect{};
    FillDeviceRect(dc, r, PATCOPY, color, false);
    return r;
  }
  const Vec p[4] = {at(along0, up), at(along1, up), at(along1, -down), at(along0, -down)};
  FillQuad(dc, p, color);
  return PixelRect{};
}

// OVER of one colour through 8-bit coverage. Over the background the text was given (its
// opaque cell) or else the first one met, the results come from a table, made when the first
// pixel needs it: a run whose glyphs are all copied from tinted masks never does.
class Blender {
 public:
  Blender(uint32_t color, uint32_t background) : color_(color), background_(background), knownBackground_(true) {}
  explicit Blender(uint32_t color) : color_(color) {}
  uint32_t Full() const { return color_; }
  uint32_t Background() const { return background_; }
  uint32_t Over(uint32_t dst, uint32_t a) {
    if (dst != background_ || !haveTable_) {
      if (haveTable_ || (knownBackground_ && dst != background_)) return Mix(dst, a);
      MakeTable(dst);
    }
    return table_[a];
  }

 private:
  uint32_t Mix(uint32_t dst, uint32_t a) const { return TintOver(color_, dst, a); }
  [[gnu::noinline]] void MakeTable(uint32_t background) {
    background_ = background;
    for (uint32_t k = 0; k < 256; ++k) table_[k] = Mix(background, k);
    haveTable_ = true;
  }
  uint32_t color_;
  uint32_t background_ = 0;
  bool knownBackground_ = false;
  bool haveTable_ = false;
  uint32_t table_[256];
};

inline void BlendPixels(uint32_t* out, const uint8_t* coverage, int from, int to, Blender& blend) {
  for (int x = from; x < to; ++x) {
    const uint32_t a = coverage[x];
    if (a != 0) out[x] = a == 255 ? blend.Full() : blend.Over(out[x], a);
  }
}

// Blends into the pixels of `r` through coverage given as rows of `coverageStride` values, the
// first one for r's top-left pixel.
void BlendCoverage(uint32_t* data, ptrdiff_t stride, const PixelRect& r, const uint8_t* coverage,
                   ptrdiff_t coverageStride, Blender& blend) {
  for (int y = r.top; y < r.bottom; ++y, coverage += coverageStride)
    BlendPixels(data + y * stride + r.left, coverage, 0, r.right - r.left, blend);
}

// Rows of a glyph are short: a library copy would spend more on its set-up than on the pixels.
// Eight pixels a turn; the last few go as four that overlap pixels already copied.
inline void CopyPixels(uint32_t* to, const uint32_t* from, int n) {
  if (n < 4) {
    for (; n > 0; --n) *to++ = *from++;
    return;
  }
  int i = 0;
  for (; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 8 * sizeof(uint32_t));
  if (i + 4 <= n) {
    std::memcpy(to + i, from + i, 4 * sizeof(uint32_t));
    i += 4;
  }
  if (i < n) std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(uint32_t));
}

// True when every pixel of out[from, to) holds v.
inline bool RowHolds(const uint32_t* out, int from, int to, uint32_t v) {
  int x = from;
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi32(static_cast<int>(v));
  for (; x + 4 <= to; x += 4)
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x)), q)) != 0xFFFF)
      return false;
#endif
  for (; x < to; ++x)
    if (out[x] != v) return false;
  return true;
}

// One glyph placed at (left, top); r is its visible part. Inside `plain` the pixels still hold
// the background that `tinted` (the glyph's pixels over it) was made for, so they are copied,
// except in the outermost rows and columns: the ink of a neighbour whose ink box does not meet
// this one's may still share those pixels, and they are blended. Without a known background
// (`guessed`: `tinted` was made over the blender's background, which the page showed where the
// run starts), a row whose pixels all hold that background is copied and any other blended.
[[gnu::noinline]] void BlendGlyph(uint32_t* data, ptrdiff_t stride, const PixelRect& r, const GlyphMask& m, const uint32_t* tinted,
                int left, int top, const PixelRect& plain, bool guessed, Blender& blend) {
  const int x0 = r.left - left, x1 = r.right - left;  // visible columns of the mask
  const int p0 = std::max({x0, 1, plain.left - left}), p1 = std::min({x1, m.width - 1, plain.right - left});
  const int y0 = std::max({r.top, top + 1, plain.top}), y1 = std::min({r.bottom, top + m.height - 1, plain.bottom});
  for (int y = r.top; y < r.bottom; ++y) {
    const size_t row = static_cast<size_t>(y - top);
    const uint8_t* cov = m.coverage.data() + row * static_cast<size_t>(m.width);
    uint32_t* out = data + y * stride + left;
    const int from = std::max<int>(m.rowFirst[row], x0), to = std::min<int>(m.rowEnd[row], x1);
    if (from >= to) continue;
    if (guessed && tinted) {
      if (RowHolds(out, from, to, blend.Background()))
        CopyPixels(out + from, tinted + row * static_cast<size_t>(m.width) + from, to - from);
      else
        BlendPixels(out, cov, from, to, blend);
      continue;
    }
    int a = to, b = to;  // the columns to copy
    if (tinted && y >= y0 && y < y1) {
      a = std::clamp(p0, from, to);
      b = std::clamp(p1, a, to);
    }
    BlendPixels(out, cov, from, a, blend);
    if (a < b) CopyPixels(out + a, tinted + row * static_cast<size_t>(m.width) + a, b - a);
    BlendPixels(out, cov, b, to, blend);
  }
}

// Where a glyph's mask lands; positions stay far inside long's range.
struct Placed {
  const GlyphMask* mask;
  size_t index;  // in the run
  long left, top;
};

// The part of a placed glyph inside `bounds`; false when none is.
bool VisiblePart(const Placed& p, const PixelRect& bounds, PixelRect* r) {
  *r = PixelRect{static_cast<int>(std::max<long>(p.left, bounds.left)), static_cast<int>(std::max<long>(p.top, bounds.top)),
                 static_cast<int>(std::min<long>(p.left + p.mask->width, bounds.right)),
                 static_cast<int>(std::min<long>(p.top + p.mask->height, bounds.bottom)), false, false};
  return r->left < r->right && r->top < r->bottom;
}

// Glyphs whose ink overlaps: their coverage is added up into one mask, then blended.
[[gnu::noinline, gnu::cold]] void BlendOverlapping(uint32_t* data, ptrdiff_t stride, const PixelRect& bounds,
                                                   const Placed* begin, const Placed* end, Blender& blend) {
  const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  std::vector<uint8_t> sum(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (const Placed* pp = begin; pp != end; ++pp) {
    const Placed& p = *pp;
    PixelRect r;
    if (!VisiblePart(p, bounds, &r)) continue;
    const uint8_t* from = p.mask->coverage.data() + static_cast<size_t>(r.top - p.top) * static_cast<size_t>(p.mask->width) +
                          static_cast<size_t>(r.left - p.left);
    for (int y = r.top; y < r.bottom; ++y, from += p.mask->width) {
      uint8_t* to = sum.data() + static_cast<size_t>(y - bounds.top) * w + (r.left - bounds.left);
      for (int x = 0; x < r.right - r.left; ++x) to[x] = static_cast<uint8_t>(std::min(255, to[x] + from[x]));
    }
  }
  BlendCoverage(data, stride, bounds, sum.data(), w, blend);
}

// Glyphs from the mask cache blended into an image surface, with cairo's arithmetic (OVER of a
// solid colour through 8-bit coverage; glyphs that overlap the ones before them are first
// added up into one mask) but without its set-up on every call. False when the cache cannot
// serve the run (cairo draws it then).
bool DrawGlyphsToRaster(Dc* dc, const RealFont* rf, Vec origin, Vec u, const RunArray<unsigned>& glyphs,
                        const RunArray<int>& advances, const PixelRect& clip, const PixelRect& plain) {
  const bool crisp = dc->monochrome() || rf->quality == NONANTIALIASED_QUALITY;
  const uint32_t color = 0xFF000000u | ToPixel(EffectiveColor(dc, dc->st.textColor));
  const bool knownBackground = plain.left < plain.right && plain.top < plain.bottom;
  uint32_t* data = dc->pixels;
  if (!data) return false;
  cairo_surface_flush(dc->surface);
  const ptrdiff_t stride = dc->pixelStride;
  uint32_t background = ToPixel(EffectiveColor(dc, dc->st.bkColor));
  // Text over what the page holds: the pixel where the run starts stands for its background,
  // so that glyph rows over that colour are copied from tinted masks, as over a known one.
  bool guessed = false;
  if (!knownBackground) {
    const long gx = RoundGdi(origin.x), gy = RoundGdi(origin.y);
    if (gx >= clip.left && gx < clip.right && gy >= clip.top && gy < clip.bottom) {
      background = data[gy * stride + gx];
      guessed = true;
    }
  }
  Blender blend = knownBackground || guessed ? Blender(color, background) : Blender(color);
  const GlyphTint tint{color, background};
  GlyphMaskSet set(glyphs.size());
  if (!LookUpGlyphMasks(rf, crisp, glyphs.data(), knownBackground || guessed ? &tint : nullptr, &set)) return false;

  RunArray<Placed> glyphPlaces(glyphs.size());
  size_t placedCount = 0;
  long bl = 0, bt = 0, br = 0, bb = 0;  // pixel bounds of the glyphs so far
  double il = 0, it = 0, ir = 0, ib = 0;  // ink bounds of the glyphs so far
  bool overlap = false;
  // Each glyph's pixels lie beyond the one before along the baseline: no two glyphs share a
  // pixel, and a glyph's box over the known background is copied whole.
  bool apart = true;
  long pen = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphMask* m = set.masks[i];
    const long ox = RoundGdi(origin.x + u.x * static_cast<double>(pen));
    const long oy = RoundGdi(origin.y + u.y * static_cast<double>(pen));
    pen += advances[i];
    if (m->width == 0) continue;
    const long l = ox + m->left, t = oy + m->top, r = l + m->width, b = t + m->height;
    // Overlap, as cairo judges it: the exact ink box meets that of the glyphs before.
    const double xl = static_cast<double>(ox) + m->inkLeft, xr = static_cast<double>(ox) + m->inkRight;
    const double yt = static_cast<double>(oy) + m->inkTop, yb = static_cast<double>(oy) + m->inkBottom;
    if (placedCount == 0) {
      bl = l, bt = t, br = r, bb = b;
      il = xl, it = yt, ir = xr, ib = yb;
    } else {
      const Placed& q = glyphPlaces[placedCount - 1];
      const long ql = q.left, qt = q.top, qr = ql + q.mask->width, qb = qt + q.mask->height;
      apart = apart && (u.x > 0 ? l >= qr : u.x < 0 ? r <= ql : u.y > 0 ? t >= qb : b <= qt);
      overlap = overlap || (xr > il && xl < ir && yb > it && yt < ib);
      bl = std::min(bl, l), bt = std::min(bt, t), br = std::max(br, r), bb = std::max(bb, b);
      il = std::min(il, xl), it = std::min(it, yt), ir = std::max(ir, xr), ib = std::max(ib, yb);
    }
    glyphPlaces[placedCount++] = Placed{m, i, l, t};
  }
  if (placedCount == 0) return true;
  const Placed* const placedBegin = glyphPlaces.data();
  const Placed* const placedEnd = placedBegin + placedCount;
  PixelRect bounds{static_cast<int>(std::max<long>(bl, clip.left)), static_cast<int>(std::max<long>(bt, clip.top)),
                   static_cast<int>(std::min<long>(br, clip.right)),
                   static_cast<int>(std::min<long>(bb, clip.bottom)), false, false};
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) return true;

  if (!overlap) {
    for (const Placed* pp = placedBegin; pp != placedEnd; ++pp) {
      const Placed& p = *pp;
      PixelRect r;
      if (!VisiblePart(p, bounds, &r)) continue;
      if (apart && set.haveTinted && r.left >= plain.left && r.top >= plain.top && r.right <= plain.right &&
          r.bottom <= plain.bottom) {
        const uint32_t* from = set.tinted[p.index] + (r.top - p.top) * p.mask->width + (r.left - p.left);
        for (int y = r.top; y < r.bottom; ++y, from += p.mask->width)
          CopyPixels(data + y * stride + r.left, from, r.right - r.left);
      } else {
        BlendGlyph(data, stride, r, *p.mask, set.haveTinted ? set.tinted[p.index] : nullptr,
                   static_cast<int>(p.left), static_cast<int>(p.top), plain, guessed, blend);
      }
    }
  } else {
    BlendOverlapping(data, stride, bounds, placedBegin, placedEnd, blend);
  }
  cairo_surface_mark_dirty_rectangle(dc->surface, bounds.left, bounds.top, bounds.right - bounds.left,
                                     bounds.bottom - bounds.top);
  NoteWritten(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  return true;
}

[[gnu::noinline, gnu::cold]] void DrawGlyphsWithCairo(Dc* dc, const RealFont* rf, Vec origin, Vec u, const RunArray<unsigned>& glyphs,
                         const RunArray<int>& advances) {
  cairo_t* cr = dc->cr;
  const size_t count = glyphs.size();
  std::vector<cairo_glyph_t> out(count);
  double pen = 0;
  for (size_t i = 0; i < count; ++i) {
    out[i] = cairo_glyph_t{glyphs[i], origin.x + u.x * pen, origin.y + u.y * pen};
    pen += advances[i];
  }
  cairo_matrix_t m;
  cairo_matrix_init_rotate(&m, -rf->escapement);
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
  if (count > 0 && surfaceEm <= kMaxPpem) cairo_show_glyphs(cr, out.data(), static_cast<int>(count));
}

BOOL DrawTextRun(Dc* dc, int x, int y, UINT options, const RECT* rect, const char* s, int count,
              const INT* dx) {
  const RealFont* rf = Realize(dc);
  if (!rf) return FALSE;
  RunArray<unsigned> glyphs(static_cast<size_t>(count));
  RunArray<int> advances(static_cast<size_t>(count));
  LayoutText(dc, rf, s, count, glyphs.data(), advances.data());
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
  // Quarter turns get exact axes, so that their pixels fall where upright text's would.
  static const Vec kAlong[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  static const Vec kUp[4] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
  const double angle = rf->escapement;
  const bool axisAligned = rf->quarterTurns >= 0;
  const Vec u = axisAligned ? kAlong[rf->quarterTurns] : Vec{std::cos(angle), -std::sin(angle)};  // along the baseline
  const Vec v = axisAligned ? kUp[rf->quarterTurns] : Vec{-std::sin(angle), -std::cos(angle)};    // towards the ascent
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
  if (dc->bounds.enabled && width > 0) {
    // The text's cells: along the baseline over its width, from the descent to the ascent.
    double left = origin.x, top = origin.y, right = origin.x, bottom = origin.y;
    for (const double along : {0.0, static_cast<double>(width)})
      for (const double up : {-static_cast<double>(rf->descent), static_cast<double>(rf->ascent)}) {
        const double px = origin.x + u.x * along + v.x * up, py = origin.y + u.y * along + v.y * up;
        left = std::min(left, px), right = std::max(right, px);
        top = std::min(top, py), bottom = std::max(bottom, py);
      }
    AddBounds(dc, RoundGdi(std::floor(left)), RoundGdi(std::floor(top)), RoundGdi(std::ceil(right)),
              RoundGdi(std::ceil(bottom)));
  }

  // The clip in device pixels: the surface, narrowed by the caller's rectangle.
  const bool raster = dc->raster();
  PixelRect clip{-static_cast<int>(kCoordLimit), -static_cast<int>(kCoordLimit), static_cast<int>(kCoordLimit),
                 static_cast<int>(kCoordLimit), false, false};
  if (raster) clip = PixelRect{0, 0, dc->pixelWidth, dc->pixelHeight, false, false};
  const bool clipped = rect && (options & ETO_CLIPPED);
  cairo_t* cr = dc->cr;
  // Upright or quarter-turned text on a raster surface writes its pixels itself: cairo's state
  // is saved only for what goes through cairo.
  bool saved = !raster || clipped || !axisAligned;
  if (saved) cairo_save(cr);
  if (clipped) {
    POINT a = ToDevice(dc, rect->left, rect->top), b = ToDevice(dc, rect->right, rect->bottom);
    cairo_rectangle(cr, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    cairo_clip(cr);
    clip.left = std::max<int>(clip.left, std::min(a.x, b.x));
    clip.top = std::max<int>(clip.top, std::min(a.y, b.y));
    clip.right = std::min<int>(clip.right, std::max(a.x, b.x));
    clip.bottom = std::min<int>(clip.bottom, std::max(a.y, b.y));
  }
  const PixelRect* bandClip = clipped ? &clip : nullptr;
  PixelRect plain{};  // pixels that now hold the background colour
  if (rect && (options & ETO_OPAQUE)) {
    POINT a = ToDevice(dc, rect->left, rect->top), b = ToDevice(dc, rect->right, rect->bottom);
    plain = PixelRect{std::min<int>(a.x, b.x), std::min<int>(a.y, b.y), std::max<int>(a.x, b.x),
                      std::max<int>(a.y, b.y), false, false};
    FillDeviceRect(dc, plain, PATCOPY, dc->st.bkColor, false);
  }
  if (dc->st.bkMode == OPAQUE && width > 0 && !(rect && (options & ETO_OPAQUE)))
    plain = FillBand(dc, origin, u, v, 0, static_cast<double>(width), rf->ascent, rf->descent, dc->st.bkColor,
                     axisAligned, bandClip);
  if (!raster || !Intersect(&plain, clip)) plain = PixelRect{};

  if (count > 0 && !(raster && DrawGlyphsToRaster(dc, rf, origin, u, glyphs, advances, clip, plain))) {
    if (!saved) {
      cairo_save(cr);
      saved = true;
    }
    DrawGlyphsWithCairo(dc, rf, origin, u, glyphs, advances);
  }

  if (rf->underline) {
    DecorLine d = UnderlineOf(rf);
    FillBand(dc, origin, u, v, 0, static_cast<double>(width), d.offset + d.thickness / 2,
             -(d.offset - d.thickness / 2), dc->st.textColor, axisAligned, bandClip);
  }
  if (rf->strikeOut) {
    DecorLine d = StrikeOutOf(rf);
    FillBand(dc, origin, u, v, 0, static_cast<double>(width), d.offset + d.thickness / 2,
             -(d.offset - d.thickness / 2), dc->st.textColor, axisAligned, bandClip);
  }
  if (saved) {
    cairo_restore(cr);
    cairo_new_path(cr);
  }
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
