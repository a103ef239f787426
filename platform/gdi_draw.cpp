// Drawing: pattern fills, blits between DCs, polygons, ellipses, rectangles, lines and pixels.
// Raster surfaces are written pixel by pixel with GDI's raster operations; PDF and SVG surfaces
// get the nearest cairo drawing.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cpu_cache.h"
#include "platform/gdi_internal.h"
#include "platform/win32/kernel.h"

namespace quellor::gdi {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOutside = 0xFF000000;  // a source pixel beyond its surface

inline uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
inline bool RopUsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }

// Ternary raster operation on 24-bit pixels: bit i of the code is the result for
// pattern = bit 2, source = bit 1, destination = bit 0 of i.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return kWhite;
    case 0xF0: return p;
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x55: return ~d & kWhite;
    case 0x5A: return p ^ d;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (code & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & kWhite;
}

struct Raster {
  uint32_t* data;
  int stride;  // in pixels
  int width, height;
};

Raster BeginRaster(Dc* dc) {
  cairo_surface_flush(dc->surface);
  return Raster{dc->pixels, dc->pixelStride, dc->pixelWidth, dc->pixelHeight};
}

void EndRaster(Dc* dc, int x, int y, int w, int h) {
  cairo_surface_mark_dirty_rectangle(dc->surface, x, y, w, h);
  NoteWritten(dc, x, y, x + w, y + h);
}

bool Clip(const Raster& r, PixelRect* pr) {
  pr->left = std::max(pr->left, 0);
  pr->top = std::max(pr->top, 0);
  pr->right = std::min(pr->right, r.width);
  pr->bottom = std::min(pr->bottom, r.height);
  return pr->left < pr->right && pr->top < pr->bottom;
}

COLORREF BrushColor(const Dc* dc, const Brush* b) {
  return b->dcBrush ? dc->st.dcBrushColor : b->color;
}

COLORREF PenColor(const Dc* dc, const Pen* p) { return p->dcPen ? dc->st.dcPenColor : p->color; }

bool BrushNull(const Brush* b) { return !b || b->style == BS_NULL; }
bool PenNull(const Pen* p) { return !p || p->style == PS_NULL; }

double PenWidthDevice(const Dc* dc, const Pen* p) {
  if (p->width <= 1) return 1.0;
  return std::clamp(std::round(p->width * DeviceScaleX(dc)), 1.0, 1048576.0);
}

void DevicePath(Dc* dc, const std::vector<POINT>& pts, double offset) {
  cairo_new_path(dc->cr);
  for (size_t i = 0; i < pts.size(); ++i) {
    const double x = pts[i].x + offset, y = pts[i].y + offset;
    if (i == 0)
      cairo_move_to(dc->cr, x, y);
    else
      cairo_line_to(dc->cr, x, y);
  }
}

void FillCurrentPath(Dc* dc, COLORREF color, cairo_fill_rule_t rule) {
  SetSourceColor(dc, color);
  cairo_set_fill_rule(dc->cr, rule);
  cairo_fill(dc->cr);
  cairo_set_fill_rule(dc->cr, CAIRO_FILL_RULE_WINDING);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// The device rectangle of a logical rectangle given by two corners, normalised.
PixelRect NormalisedDeviceRect(const Dc* dc, int left, int top, int right, int bottom) {
  POINT a = ToDevice(dc, left, top), b = ToDevice(dc, right, bottom);
  return PixelRect{std::min<int>(a.x, b.x), std::min<int>(a.y, b.y), std::max<int>(a.x, b.x),
                   std::max<int>(a.y, b.y), false, false};
}

bool DrawableDc(HDC hdc, Dc** out) {
  Dc* dc = FindDc(hdc);
  if (!dc || !CanDraw(dc)) return false;
  *out = dc;
  return true;
}

}  // namespace

PixelRect DeviceRect(int x, int y, int w, int h) {
  PixelRect r{};
  if (w >= 0) {
    r.left = x, r.right = x + w, r.flipX = false;
  } else {
    r.left = x + w + 1, r.right = x + 1, r.flipX = true;
  }
  if (h >= 0) {
    r.top = y, r.bottom = y + h, r.flipY = false;
  } else {
    r.top = y + h + 1, r.bottom = y + 1, r.flipY = true;
  }
  return r;
}

uint32_t ToPixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

COLORREF FromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

COLORREF ToMono(COLORREF c) {
  const int luma = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
  return luma >= 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

COLORREF EffectiveColor(const Dc* dc, COLORREF c) { return dc->monochrome() ? ToMono(c) : c; }

void SetSourceColor(Dc* dc, COLORREF c) {
  ForgetBlank(dc);  // cairo is about to draw: where, it does not say
  c = EffectiveColor(dc, c);
  cairo_set_source_rgb(dc->cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void PrepareCairo(Dc* dc) {
  cairo_identity_matrix(dc->cr);
  cairo_scale(dc->cr, dc->deviceToUserX, dc->deviceToUserY);
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
}

namespace {

// Bars and modules up to 16 pixels wide, in one loop for every width: each row is covered by
// stores of four pixels that may overlap (they write the same value twice), or by single pixels
// below four. One small loop, not one per width: a host's page evicts the code between two
// prints, and every loop a print runs is fetched again.
[[gnu::always_inline]] inline void FillNarrow(uint32_t* first, ptrdiff_t stride, int width, int rows, uint32_t v) {
#if defined(__SSE2__)
  if (width >= 4) {
    const __m128i q = _mm_set1_epi32(static_cast<int>(v));
    const ptrdiff_t last = width - 4;  // the store that ends the row
    if (width <= 8) {
      int y = 0;
      for (; y + 2 <= rows; y += 2, first += 2 * stride) {  // two rows a turn: the loop costs as much as a row
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + last), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + stride), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + stride + last), q);
      }
      if (y < rows) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + last), q);
      }
    } else {
      for (int y = 0; y < rows; ++y, first += stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + 4), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + last - 4), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + last), q);
      }
    }
    return;
  }
  if (width == 1) {
    for (int y = 0; y < rows; ++y, first += stride) *first = v;
    return;
  }
  // Two pixels from the start and one at the end.
  const uint64_t two = uint64_t{v} << 32 | v;
  const ptrdiff_t end = width - 1;
  for (int y = 0; y < rows; ++y, first += stride) {
    std::memcpy(first, &two, sizeof two);
    first[end] = v;
  }
#else
  for (int y = 0; y < rows; ++y, first += stride)
    for (int x = 0; x < width; ++x) first[x] = v;
#endif
}

// A row of n pixels of one value, four at a time where the target has 16-byte stores; long
// rows (text cells, bearer bars) go to the C library's vector fill.
inline void FillRow(uint32_t* p, int n, uint32_t v) {
  if (n >= 64) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "a pixel is one wchar_t");
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(v), static_cast<size_t>(n));
    return;
  }
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi32(static_cast<int>(v));
  for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), q);
#endif
  for (; n > 0; --n) *p++ = v;
}

// Bars are narrow and tall: a generic fill pays its set-up on every row of a bar of a few
// pixels, so narrow widths get a loop of their own.
void FillSolid(uint32_t* first, ptrdiff_t stride, int width, int rows, uint32_t v) {
  if (width <= 0) return;
  if (width <= 16) return FillNarrow(first, stride, width, rows, v);
  for (int y = 0; y < rows; ++y, first += stride) FillRow(first, width, v);
}

inline bool IsSolid(uint8_t code) { return code == 0xF0 || code == 0x00 || code == 0xFF; }
inline uint32_t SolidValue(uint8_t code, uint32_t p) { return code == 0xF0 ? p : (code == 0xFF ? kWhite : 0); }

// True when every pixel of r still holds the value a blanking fill left there.
bool StillBlank(const Dc* dc, const PixelRect& r) {
  const Dc::Blank& b = dc->blank;
  if (!b.known || r.left < b.left || r.top < b.top || r.right > b.right || r.bottom > b.bottom) return false;
  for (const std::array<int, 4>& w : b.written)
    if (r.left < w[2] && w[0] < r.right && r.top < w[3] && w[1] < r.bottom) return false;
  return true;
}

// The cache figure a program set (QuellorSetCacheBytes); 0: the machine's.
std::atomic<size_t> g_cacheBytes{0};
// Batches of bars this thread wrote past the cache.
thread_local unsigned long t_streamedBatches = 0;

#if defined(__SSE2__)
// A surface larger than what one core holds of the last-level cache is, as a rule, not in it.
size_t CoreCacheBytes() {
  size_t bytes = g_cacheBytes.load(std::memory_order_relaxed);
  if (bytes == 0) {
    static const size_t machine = LastLevelCacheBytes();
    bytes = machine;
  }
  return std::min(bytes, kOneCoreCacheBytes);
}

// Bars of a linear symbol, as a rule: rectangles 64 rows tall on average (rows as the device
// counts them when the mapping is a shift).
bool TallBars(const POLYPATBLT* rects, DWORD count) {
  constexpr int64_t kMinRows = 64;
  int64_t rows = 0;
  for (DWORD i = 0; i < count; ++i) rows += std::abs(int64_t{rects[i].nHeight});
  return rows >= kMinRows * count;
}

// Solid rectangles of one colour on a surface known to hold one value under all of them, and
// too large for the cache. Bars are narrow: filled one by one, every cache line they touch is
// first read from memory. Here each row of a band (rows that the same rectangles cover) is
// built once, spaces included, and written whole; the whole 64-byte lines go past the cache,
// so they are never read. The spaces get the value they already hold: the pixels are the same.
void FillRowsStreamed(const Raster& ras, const std::vector<PixelRect>& rects, const PixelRect& bounds, uint32_t v,
                      uint32_t space) {
  struct Edge {
    int y;
    int index;  // the rectangle starts here (>= 0) or ends here (-1 - index)
  };
  thread_local std::vector<Edge> edges;
  thread_local std::vector<int> cover;
  thread_local std::vector<uint32_t> row;
  edges.clear();
  for (size_t i = 0; i < rects.size(); ++i) {
    edges.push_back(Edge{rects[i].top, static_cast<int>(i)});
    edges.push_back(Edge{rects[i].bottom, -1 - static_cast<int>(i)});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y < b.y; });
  const int width = bounds.right - bounds.left;
  cover.assign(static_cast<size_t>(width), 0);
  row.resize(static_cast<size_t>(width));
  for (size_t k = 0; k < edges.size();) {
    const int y = edges[k].y;
    for (; k < edges.size() && edges[k].y == y; ++k) {
      const bool starts = edges[k].index >= 0;
      const PixelRect& r = rects[static_cast<size_t>(starts ? edges[k].index : -1 - edges[k].index)];
      int* c = cover.data() + (r.left - bounds.left);
      for (int x = 0; x < r.right - r.left; ++x) c[x] += starts ? 1 : -1;
    }
    if (k == edges.size()) break;
    int covered = 0;
    for (int x = 0; x < width; ++x) {
      const bool bar = cover[static_cast<size_t>(x)] != 0;
      row[static_cast<size_t>(x)] = bar ? v : space;
      covered += bar;
    }
    if (covered * 4 < width) {
      // A few bars (guard bars beside a text): the lines stay in the cache for what comes next.
      for (int x = 0; x < width;) {
        while (x < width && !cover[static_cast<size_t>(x)]) ++x;
        const int from = x;
        while (x < width && cover[static_cast<size_t>(x)]) ++x;
        if (from < x)
          FillSolid(ras.data + static_cast<size_t>(y) * ras.stride + bounds.left + from, ras.stride, x - from,
                    edges[k].y - y, v);
      }
      continue;
    }
    for (int y1 = y; y1 < edges[k].y; ++y1) {
      uint32_t* p = ras.data + static_cast<size_t>(y1) * ras.stride + bounds.left;
      uint32_t* const end = p + width;
      const uint32_t* from = row.data();
      for (; p < end && (reinterpret_cast<uintptr_t>(p) & 63); ++p, ++from) *p = *from;
      for (; end - p >= 16; p += 16, from += 16) {
        __m128i* d = reinterpret_cast<__m128i*>(p);
        const __m128i* s = reinterpret_cast<const __m128i*>(from);
        _mm_stream_si128(d, _mm_loadu_si128(s));
        _mm_stream_si128(d + 1, _mm_loadu_si128(s + 1));
        _mm_stream_si128(d + 2, _mm_loadu_si128(s + 2));
        _mm_stream_si128(d + 3, _mm_loadu_si128(s + 3));
      }
      for (; p < end; ++p, ++from) *p = *from;
    }
  }
  _mm_sfence();  // the streamed lines reach memory before anyone reads the surface
}
#endif

// The pixels of r (inside the surface) through a raster operation with the pattern colour p.
void FillPixels(const Raster& ras, const PixelRect& r, uint8_t code, uint32_t p) {
  uint32_t* first = ras.data + static_cast<size_t>(r.top) * ras.stride + r.left;
  const int width = r.right - r.left, rows = r.bottom - r.top;
  if (code == 0xF0 || code == 0x00 || code == 0xFF) {
    FillSolid(first, ras.stride, width, rows, code == 0xF0 ? p : (code == 0xFF ? kWhite : 0));
  } else {
    for (int y = 0; y < rows; ++y) {
      uint32_t* row = first + static_cast<size_t>(y) * ras.stride;
      for (int x = 0; x < width; ++x) row[x] = Rop3(code, p, 0, row[x] & kWhite);
    }
  }
}

}  // namespace

BOOL FillDeviceRect(Dc* dc, const PixelRect& rect, DWORD rop, COLORREF pattern, bool patternNull) {
  const uint8_t code = RopCode(rop);
  const bool usesPattern = ((code >> 4) ^ code) & 0x0F;
  if (usesPattern && patternNull) return TRUE;  // a hollow brush paints nothing
  if (!HasTarget(dc)) return TRUE;
  NoteBounds(dc, rect.left, rect.top, rect.right, rect.bottom);
  PixelRect r = rect;
  const uint32_t p = ToPixel(EffectiveColor(dc, pattern));
  if (dc->raster()) {
    Raster ras = BeginRaster(dc);
    if (!Clip(ras, &r)) return TRUE;
    // Rows that already hold the value are left alone: on a page larger than the cache, writing
    // them would fetch every line. A text's opaque cell below its bars reaches into the last
    // rows of the bars; the rows under those are still blank.
    PixelRect fill = r;
    if (IsSolid(code) && dc->blank.known && SolidValue(code, p) == dc->blank.value) {
      PixelRect rest = r;
      for (const std::array<int, 4>& w : dc->blank.written)
        if (w[0] <= rest.left && w[2] >= rest.right && w[1] <= rest.top && w[3] > rest.top)
          rest.top = std::min(w[3], rest.bottom);
      if (rest.top < rest.bottom && StillBlank(dc, rest)) fill.bottom = rest.top;
    }
    if (fill.top < fill.bottom) {
      FillPixels(ras, fill, code, p);
      EndRaster(dc, fill.left, fill.top, fill.right - fill.left, fill.bottom - fill.top);
    }
    if (IsSolid(code) && dc->ownsSurface &&
        2 * int64_t{r.right - r.left} * (r.bottom - r.top) >= int64_t{ras.width} * ras.height) {
      Dc::Blank& b = dc->blank;
      b.known = true;
      b.left = r.left, b.top = r.top, b.right = r.right, b.bottom = r.bottom;
      b.value = SolidValue(code, p);
      b.written.clear();
    }
    return TRUE;
  }
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  cairo_t* cr = dc->cr;
  cairo_new_path(cr);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  switch (code) {
    case 0x00: SetSourceColor(dc, RGB(0, 0, 0)); break;
    case 0xFF: SetSourceColor(dc, RGB(255, 255, 255)); break;
    case 0x55:
    case 0x5A:
      SetSourceColor(dc, code == 0x55 ? RGB(255, 255, 255) : pattern);
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      break;
    default: SetSourceColor(dc, pattern); break;
  }
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  return TRUE;
}

void AddBounds(Dc* dc, long left, long top, long right, long bottom) {
  if (left >= right || top >= bottom) return;
  Dc::Bounds& b = dc->bounds;
  if (!b.set) {
    b.set = true;
    b.left = left, b.top = top, b.right = right, b.bottom = bottom;
    return;
  }
  b.left = std::min(b.left, left);
  b.top = std::min(b.top, top);
  b.right = std::max(b.right, right);
  b.bottom = std::max(b.bottom, bottom);
}

void NoteWritten(Dc* dc, int left, int top, int right, int bottom) {
  Dc::Blank& b = dc->blank;
  if (!b.known || right <= b.left || b.right <= left || bottom <= b.top || b.bottom <= top) return;
  // A symbol's bars and texts lie side by side: one box for both keeps the list short, where it
  // claims little that was not written (a box larger than what was written only means less is
  // known).
  if (!b.written.empty()) {
    std::array<int, 4>& last = b.written.back();
    const std::array<int, 4> both{std::min(last[0], left), std::min(last[1], top), std::max(last[2], right),
                                  std::max(last[3], bottom)};
    const auto area = [](int l, int t, int r, int btm) { return int64_t{r - l} * (btm - t); };
    if (8 * (area(last[0], last[1], last[2], last[3]) + area(left, top, right, bottom)) >=
        7 * area(both[0], both[1], both[2], both[3])) {
      last = both;
      return;
    }
  }
  constexpr size_t kMaxWritten = 256;
  if (b.written.size() == kMaxWritten) {
    b.known = false;
    return;
  }
  b.written.push_back({left, top, right, bottom});
}

}  // namespace quellor::gdi

using namespace quellor::gdi;

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Dc* dc;
  if (!DrawableDc(hdc, &dc) || RopUsesSource(RopCode(rop))) return FALSE;
  const POINT a = ToDeviceWhole(dc, x, y);
  const POINT b = ToDeviceWhole(dc, long{x} + w, long{y} + h);
  const Brush* br = dc->st.brush;
  return FillDeviceRect(dc, DeviceRect(a.x, a.y, b.x - a.x, b.y - a.y), rop,
                        br ? BrushColor(dc, br) : 0, BrushNull(br));
}

BOOL WINAPI PolyPatBlt(HDC hdc, DWORD rop, const POLYPATBLT* rects, DWORD count, DWORD mode) {
  (void)mode;
  Dc* dc;
  if (!DrawableDc(hdc, &dc) || RopUsesSource(RopCode(rop)) || (count > 0 && !rects) || count > 0x7FFFFFFF)
    return FALSE;
  const Brush* current = dc->st.brush;
  // One pass over the batch: its brushes, and for rectangles of positive extent (bars and
  // modules always are) their logical bounds, so that the drawing pass needs no clip.
  const HBRUSH selected = HandleOf<HBRUSH>(current);
  bool oneBrush = true, positive = true;
  long minX = LONG_MAX, minY = LONG_MAX, maxX = LONG_MIN, maxY = LONG_MIN;
  for (DWORD i = 0; i < count; ++i) {
    const POLYPATBLT& r = rects[i];
    oneBrush &= !r.hBrush || r.hBrush == selected;
    positive &= r.nWidth > 0 && r.nHeight > 0;
    minX = std::min(minX, long{r.nXLeft});
    minY = std::min(minY, long{r.nYLeft});
    maxX = std::max(maxX, long{r.nXLeft} + r.nWidth);
    maxY = std::max(maxY, long{r.nYLeft} + r.nHeight);
  }
  if (!oneBrush || !dc->raster()) {
    // Each rectangle on its own, as PatBlt draws it.
    BOOL ok = TRUE;
    for (DWORD i = 0; i < count; ++i) {
      const POLYPATBLT& r = rects[i];
      HGDIOBJ previous = r.hBrush ? SelectObject(hdc, r.hBrush) : nullptr;
      if (r.hBrush && !previous) {
        ok = FALSE;
        continue;
      }
      if (!PatBlt(hdc, r.nXLeft, r.nYLeft, r.nWidth, r.nHeight, rop)) ok = FALSE;
      if (previous) SelectObject(hdc, previous);
    }
    return ok;
  }
  const uint8_t code = RopCode(rop);
  const bool usesPattern = ((code >> 4) ^ code) & 0x0F;
  if ((usesPattern && BrushNull(current)) || count == 0) return TRUE;
  if (dc->bounds.enabled) {
    for (DWORD i = 0; i < count; ++i) {
      const POLYPATBLT& r = rects[i];
      const POINT a = ToDeviceWhole(dc, r.nXLeft, r.nYLeft);
      const POINT b = ToDeviceWhole(dc, long{r.nXLeft} + r.nWidth, long{r.nYLeft} + r.nHeight);
      const PixelRect d = DeviceRect(a.x, a.y, b.x - a.x, b.y - a.y);
      AddBounds(dc, d.left, d.top, d.right, d.bottom);
    }
  }
  const uint32_t p = ToPixel(EffectiveColor(dc, current ? BrushColor(dc, current) : 0));
  // One flush before and one dirty mark after the pixels, for all rectangles.
  Raster ras = BeginRaster(dc);
  PixelRect bounds{ras.width, ras.height, 0, 0, false, false};
  // Decided once for the batch: the mapping (a shift, as a rule) and a solid fill.
  const bool shift = MapsByShift(dc);
  const bool solid = IsSolid(code);
  const uint32_t v = SolidValue(code, p);
  // A rectangle in device pixels, clipped to the surface (false when nothing is left) and taken
  // into the bounds.
  const auto place = [&](const POLYPATBLT& r, PixelRect* d) {
    const long x1 = long{r.nXLeft} + r.nWidth, y1 = long{r.nYLeft} + r.nHeight;
    const POINT a = shift ? ShiftToDevice(dc, r.nXLeft, r.nYLeft) : ToDeviceWhole(dc, r.nXLeft, r.nYLeft);
    const POINT b = shift ? ShiftToDevice(dc, x1, y1) : ToDeviceWhole(dc, x1, y1);
    *d = DeviceRect(a.x, a.y, b.x - a.x, b.y - a.y);
    if (!Clip(ras, d)) return false;
    bounds.left = std::min(bounds.left, d->left);
    bounds.top = std::min(bounds.top, d->top);
    bounds.right = std::max(bounds.right, d->right);
    bounds.bottom = std::max(bounds.bottom, d->bottom);
    return true;
  };
#if defined(__SSE2__)
  // Bars on a page too large for the cache, left blank where they go: rows written whole. Only
  // tall bars (linear symbols) pay for building the rows; and the lines leave the cache, so
  // modules drawn next to them (stacked and matrix symbols) would fetch them again.
  if (solid && shift && count > 1 && dc->blank.known &&
      size_t(ras.stride) * static_cast<size_t>(ras.height) * sizeof(uint32_t) > CoreCacheBytes() &&
      TallBars(rects, count)) {
    thread_local std::vector<PixelRect> inside;
    inside.clear();
    for (DWORD i = 0; i < count; ++i) {
      PixelRect d;
      if (place(rects[i], &d)) inside.push_back(d);
    }
    if (inside.empty()) return TRUE;
    if (StillBlank(dc, bounds)) {
      FillRowsStreamed(ras, inside, bounds, v, dc->blank.value);
      ++t_streamedBatches;
    } else {
      for (const PixelRect& d : inside)
        FillSolid(ras.data + static_cast<size_t>(d.top) * ras.stride + d.left, ras.stride, d.right - d.left,
                  d.bottom - d.top, v);
    }
    EndRaster(dc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return TRUE;
  }
#endif
  if (solid && shift && positive) {
    // The whole batch inside the surface (the rule for a symbol on its page): each rectangle is
    // its device rectangle as it stands, shifted, with no clip and no bounds of its own.
    const DcState& s = dc->st;
    const long dx = long{s.viewportOrg.x} - s.windowOrg.x, dy = long{s.viewportOrg.y} - s.windowOrg.y;
    if (minX + dx >= 0 && minY + dy >= 0 && maxX + dx <= ras.width && maxY + dy <= ras.height) {
      const ptrdiff_t stride = ras.stride;
      const ptrdiff_t origin = (dy * stride) + dx;
      for (DWORD i = 0; i < count; ++i) {
        const POLYPATBLT& r = rects[i];
        uint32_t* const first = ras.data + (origin + ptrdiff_t{r.nYLeft} * stride + r.nXLeft);
        // Modules and bars are narrow: their fill runs in this loop, not in a call per rectangle.
        if (r.nWidth <= 16)
          FillNarrow(first, stride, r.nWidth, r.nHeight, v);
        else
          FillSolid(first, stride, r.nWidth, r.nHeight, v);
      }
      EndRaster(dc, static_cast<int>(minX + dx), static_cast<int>(minY + dy), static_cast<int>(maxX - minX),
                static_cast<int>(maxY - minY));
      return TRUE;
    }
  }
  for (DWORD i = 0; i < count; ++i) {
    PixelRect d;
    if (!place(rects[i], &d)) continue;
    if (solid)
      FillSolid(ras.data + static_cast<size_t>(d.top) * ras.stride + d.left, ras.stride, d.right - d.left,
                d.bottom - d.top, v);
    else
      FillPixels(ras, d, code, p);
  }
  if (bounds.left < bounds.right)
    EndRaster(dc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  return TRUE;
}

UINT WINAPI SetBoundsRect(HDC hdc, const RECT* lprect, UINT flags) {
  Dc* dc = FindDc(hdc);
  if (!dc) return 0;
  Dc::Bounds& b = dc->bounds;
  const UINT previous = (b.set ? DCB_SET : DCB_RESET) | (b.enabled ? DCB_ENABLE : DCB_DISABLE);
  if (flags & DCB_RESET) b.set = false;
  if ((flags & DCB_ACCUMULATE) && lprect) {
    const POINT a = ToDevice(dc, lprect->left, lprect->top), c = ToDevice(dc, lprect->right, lprect->bottom);
    AddBounds(dc, std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y));
  }
  if (flags & DCB_ENABLE) b.enabled = true;
  if (flags & DCB_DISABLE) b.enabled = false;
  return previous;
}

UINT WINAPI GetBoundsRect(HDC hdc, LPRECT lprect, UINT flags) {
  Dc* dc = FindDc(hdc);
  if (!dc || !lprect) return 0;
  Dc::Bounds& b = dc->bounds;
  const UINT state = (b.set ? DCB_SET : DCB_RESET) | (b.enabled ? DCB_ENABLE : DCB_DISABLE);
  *lprect = RECT{0, 0, 0, 0};
  if (b.set) {
    double l, t, r, btm;
    DeviceToLogical(dc, static_cast<double>(b.left), static_cast<double>(b.top), &l, &t);
    DeviceToLogical(dc, static_cast<double>(b.right), static_cast<double>(b.bottom), &r, &btm);
    *lprect = RECT{ClampLong(RoundGdi(std::min(l, r))), ClampLong(RoundGdi(std::min(t, btm))),
                   ClampLong(RoundGdi(std::max(l, r))), ClampLong(RoundGdi(std::max(t, btm)))};
  }
  if (flags & DCB_RESET) b.set = false;
  return state;
}

size_t QuellorSetCacheBytes(size_t bytes) { return g_cacheBytes.exchange(bytes); }

unsigned long QuellorStreamedBarBatches(void) { return t_streamedBatches; }

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

namespace {

// Source pixels that make up destination pixel i of n, out of m source pixels.
struct Span {
  int first, last;  // half-open
};

// Only destination pixels from..to-1 are needed (the part inside the surface). Into `spans`,
// whose memory a caller may keep from call to call.
void FillSpans(std::vector<Span>& spans, int n, int m, bool flip, bool combine, int from, int to) {
  spans.resize(static_cast<size_t>(to - from));
  for (int i = from; i < to; ++i) {
    const int k = flip ? n - 1 - i : i;
    Span s;
    if (combine && m > n) {
      s.first = static_cast<int>(int64_t{k} * m / n);
      s.last = std::max(s.first + 1, static_cast<int>(int64_t{k + 1} * m / n));
    } else {
      s.first = std::min(m - 1, static_cast<int>((2 * int64_t{k} + 1) * m / (2 * int64_t{n})));
      s.last = s.first + 1;
    }
    spans[static_cast<size_t>(i - from)] = s;
  }
}

std::vector<Span> Spans(int n, int m, bool flip, bool combine, int from, int to) {
  std::vector<Span> spans;
  FillSpans(spans, n, m, flip, combine, from, to);
  return spans;
}

// The source rectangle as destination-format pixels (kOutside beyond the source surface).
std::vector<uint32_t> ReadSource(Dc* src, const PixelRect& sr, const Dc* dst) {
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  std::vector<uint32_t> out(static_cast<size_t>(sw) * sh, kOutside);
  Raster ras = BeginRaster(src);
  const bool monoToColour = src->monochrome() && !dst->monochrome();
  const bool colourToMono = !src->monochrome() && dst->monochrome();
  const uint32_t fg = ToPixel(dst->st.textColor), bg = ToPixel(dst->st.bkColor);
  const uint32_t srcBk = ToPixel(src->st.bkColor);
  for (int y = 0; y < sh; ++y) {
    const int sy = sr.top + y;
    if (sy < 0 || sy >= ras.height) continue;
    const uint32_t* row = ras.data + static_cast<size_t>(sy) * ras.stride;
    for (int x = 0; x < sw; ++x) {
      const int sx = sr.left + x;
      if (sx < 0 || sx >= ras.width) continue;
      uint32_t v = row[sx] & kWhite;
      if (monoToColour)
        v = v ? bg : fg;
      else if (colourToMono)
        v = v == srcBk ? kWhite : 0;
      out[static_cast<size_t>(y) * sw + x] = v;
    }
  }
  return out;
}

BOOL BlitToRaster(Dc* d, const PixelRect& dr, const std::vector<uint32_t>& src, int sw, int sh,
                  bool flipX, bool flipY, uint8_t code) {
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const int mode = d->st.stretchMode;
  const bool combine = mode == BLACKONWHITE || mode == WHITEONBLACK;
  const Brush* br = d->st.brush;
  const uint32_t p = BrushNull(br) ? 0 : ToPixel(EffectiveColor(d, BrushColor(d, br)));
  Raster ras = BeginRaster(d);
  PixelRect clip = dr;
  if (!Clip(ras, &clip)) return TRUE;
  const std::vector<Span> cols = Spans(dw, sw, flipX, combine, clip.left - dr.left, clip.right - dr.left);
  const std::vector<Span> rows = Spans(dh, sh, flipY, combine, clip.top - dr.top, clip.bottom - dr.top);
  for (int y = clip.top; y < clip.bottom; ++y) {
    const Span& rs = rows[static_cast<size_t>(y - clip.top)];
    uint32_t* out = ras.data + static_cast<size_t>(y) * ras.stride;
    for (int x = clip.left; x < clip.right; ++x) {
      const Span& cs = cols[static_cast<size_t>(x - clip.left)];
      uint32_t s = mode == WHITEONBLACK ? 0 : kWhite;
      bool any = false;
      for (int sy = rs.first; sy < rs.last; ++sy) {
        const uint32_t* srow = src.data() + static_cast<size_t>(sy) * sw;
        for (int sx = cs.first; sx < cs.last; ++sx) {
          const uint32_t v = srow[sx];
          if (v & kOutside) continue;
          if (!any) {
            s = v;
            any = true;
          } else if (mode == BLACKONWHITE) {
            s &= v;
          } else if (mode == WHITEONBLACK) {
            s |= v;
          }
        }
      }
      if (!any) continue;
      out[x] = Rop3(code, p, s, out[x] & kWhite);
    }
  }
  EndRaster(d, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  return TRUE;
}

// Vector surfaces cannot read their destination: the source is painted as an image, with the
// white (for AND-like operations) or black (OR-like) pixels left transparent, which is what
// those operations do on white paper.
BOOL BlitToVector(Dc* d, const PixelRect& dr, const std::vector<uint32_t>& src, int sw, int sh,
                  bool flipX, bool flipY, uint8_t code) {
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return FALSE;
  }
  cairo_surface_flush(img);
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
  const int stride = cairo_image_surface_get_stride(img) / 4;
  const bool invert = code == 0x33;                  // NOTSRCCOPY
  const bool dropWhite = code == 0x88 || code == 0xBB;  // SRCAND, MERGEPAINT
  const bool dropBlack = code == 0xEE || code == 0x66;  // SRCPAINT, SRCINVERT
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      uint32_t v = src[static_cast<size_t>(y) * sw + x];
      uint32_t px = 0;  // transparent
      if (!(v & kOutside)) {
        if (invert) v = ~v & kWhite;
        if (!(dropWhite && v == kWhite) && !(dropBlack && v == 0)) px = 0xFF000000u | v;
      }
      data[static_cast<size_t>(y) * stride + x] = px;
    }
  cairo_surface_mark_dirty(img);
  cairo_t* cr = d->cr;
  ForgetBlank(d);
  cairo_save(cr);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(img);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  const double w = dr.right - dr.left, h = dr.bottom - dr.top;
  // Pattern space is source pixels; map the destination box onto it, mirrored as asked.
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  cairo_matrix_translate(&m, flipX ? sw : 0, flipY ? sh : 0);
  cairo_matrix_scale(&m, (flipX ? -sw : sw) / w, (flipY ? -sh : sh) / h);
  cairo_matrix_translate(&m, -dr.left, -dr.top);
  cairo_pattern_set_matrix(pat, &m);
  cairo_set_source(cr, pat);
  cairo_new_path(cr);
  cairo_rectangle(cr, dr.left, dr.top, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pat);
  cairo_surface_destroy(img);
  return TRUE;
}

// A copy without stretching between two raster surfaces: row to row, with no intermediate
// copy of the source (the general path's copy costs more than the copy itself).
BOOL BlitSameSize(Dc* d, const PixelRect& dr, Dc* s, const PixelRect& sr, uint8_t code) {
  const Brush* br = d->st.brush;
  const uint32_t p = BrushNull(br) ? 0 : ToPixel(EffectiveColor(d, BrushColor(d, br)));
  const Raster src = BeginRaster(s);
  const Raster dst = BeginRaster(d);
  PixelRect clip = dr;
  if (!Clip(dst, &clip)) return TRUE;
  // Pixels whose source lies beyond the source surface stay as they are.
  const int dx = sr.left - dr.left, dy = sr.top - dr.top;
  clip.left = std::max(clip.left, -dx);
  clip.right = std::min(clip.right, src.width - dx);
  clip.top = std::max(clip.top, -dy);
  clip.bottom = std::min(clip.bottom, src.height - dy);
  if (clip.left >= clip.right || clip.top >= clip.bottom) return TRUE;
  const bool monoToColour = s->monochrome() && !d->monochrome();
  const bool colourToMono = !s->monochrome() && d->monochrome();
  const uint32_t fg = ToPixel(d->st.textColor), bg = ToPixel(d->st.bkColor);
  const uint32_t srcBk = ToPixel(s->st.bkColor);
  for (int y = clip.top; y < clip.bottom; ++y) {
    const uint32_t* in = src.data + static_cast<size_t>(y + dy) * src.stride + dx;
    uint32_t* out = dst.data + static_cast<size_t>(y) * dst.stride;
    if (monoToColour && code == 0xCC) {  // the common case, in a loop the compiler can widen
      const uint32_t change = fg ^ bg;  // from the text colour to the background colour
      for (int x = clip.left; x < clip.right; ++x) out[x] = fg ^ (change & (0u - ((in[x] & kWhite) != 0)));
      continue;
    }
    for (int x = clip.left; x < clip.right; ++x) {
      uint32_t v = in[x] & kWhite;
      if (monoToColour)
        v = v ? bg : fg;
      else if (colourToMono)
        v = v == srcBk ? kWhite : 0;
      out[x] = code == 0xCC ? v : Rop3(code, p, v, out[x] & kWhite);
    }
  }
  EndRaster(d, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  return TRUE;
}

}  // namespace

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
  Dc* d;
  if (!DrawableDc(hdcDest, &d)) return FALSE;
  const uint8_t code = RopCode(rop);
  if (!RopUsesSource(code)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
  Dc* s = FindDc(hdcSrc);
  if (!s) return FALSE;
  if (!s->raster()) {
    SetLastError(ERROR_INVALID_PARAMETER);  // PDF, SVG and screen pixels cannot be read
    return FALSE;
  }
  if (!HasTarget(d)) return TRUE;
  const POINT d0 = ToDevice(d, xDest, yDest), d1 = ToDevice(d, double(xDest) + wDest, double(yDest) + hDest);
  const POINT s0 = ToDevice(s, xSrc, ySrc), s1 = ToDevice(s, double(xSrc) + wSrc, double(ySrc) + hSrc);
  const PixelRect dr = DeviceRect(d0.x, d0.y, d1.x - d0.x, d1.y - d0.y);
  const PixelRect sr = DeviceRect(s0.x, s0.y, s1.x - s0.x, s1.y - s0.y);
  NoteBounds(d, dr.left, dr.top, dr.right, dr.bottom);
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return TRUE;
  if (int64_t{sw} * sh > (int64_t{1} << 28)) return FALSE;
  const bool flipX = dr.flipX != sr.flipX, flipY = dr.flipY != sr.flipY;
  if (dw == sw && dh == sh && !flipX && !flipY && s != d && d->raster())
    return BlitSameSize(d, dr, s, sr, code);
  const std::vector<uint32_t> src = ReadSource(s, sr, d);  // a copy: source and target may overlap
  if (d->raster()) return BlitToRaster(d, dr, src, sw, sh, flipX, flipY, code);
  return BlitToVector(d, dr, src, sw, sh, flipX, flipY, code);
}

namespace {

// A 1-bit image in the caller's memory: rows top-down, the leftmost pixel in the top bit of its
// byte.
struct BitRows {
  const uint8_t* bits;
  size_t stride;
  int width, height;
  bool Bit(int x, int y) const {
    return (bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
  }
};

// The eight pixels of a byte spread over eight bytes (0 or 1), the first pixel in the byte that
// comes first in memory.
const uint64_t* ByteSpread() {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the spread bytes are stored lowest first");
  static const struct Table {
    uint64_t v[256];
  } table = [] {
    Table t{};
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) t.v[b] |= uint64_t{1} << (8 * k);
    return t;
  }();
  return table.v;
}

// Per byte of the merged rows, 1: only 0 in it, 2: only 1, 0: both; eight bytes a step.
void OneValueBytes(const uint8_t* any1, const uint8_t* all1, int bytes, uint8_t* oneValue) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // 1 in each byte that is 0.
  const auto zeroBytes = [](uint64_t v) { return (~(((v & kLow7) + kLow7) | v | kLow7)) >> 7; };
  int j = 0;
  for (; j + 8 <= bytes; j += 8) {
    uint64_t a, l;
    std::memcpy(&a, any1 + j, 8);
    std::memcpy(&l, all1 + j, 8);
    const uint64_t v = zeroBytes(a) | (zeroBytes(~l) << 1);  // a byte of 0 has no 1: one at most
    std::memcpy(oneValue + j, &v, 8);
  }
  for (; j < bytes; ++j) oneValue[j] = any1[j] == 0 ? 1 : all1[j] == 0xFF ? 2 : 0;
}

// The general path's pixels (BlitToRaster over ReadSource) straight from the bits: per
// destination row the source rows of its span are merged once, each source pixel becomes the
// set of image values it holds (1: only 0, 2: only 1, 3: both), and each destination pixel takes
// the colour of the union over its column span. c0 and c1 are the two colours as the
// destination sees them.
BOOL BlitBitsToRaster(Dc* d, const PixelRect& dr, const BitRows& img, const PixelRect& sr, bool flipX, bool flipY,
                      uint8_t code, uint32_t c0, uint32_t c1) {
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int mode = d->st.stretchMode;
  const bool combine = mode == BLACKONWHITE || mode == WHITEONBLACK;
  const Brush* br = d->st.brush;
  const uint32_t p = BrushNull(br) ? 0 : ToPixel(EffectiveColor(d, BrushColor(d, br)));
  Raster ras = BeginRaster(d);
  PixelRect clip = dr;
  if (!Clip(ras, &clip)) return TRUE;
  // Kept per thread: a symbol's spans take over a kilobyte, and each block that size makes the
  // C library sweep the freed small blocks it holds, whose memory the host's page has evicted.
  thread_local std::vector<Span> keptCols, keptRows;
  std::vector<Span>& cols = keptCols;
  std::vector<Span>& rows = keptRows;
  FillSpans(cols, dw, sw, flipX, combine, clip.left - dr.left, clip.right - dr.left);
  FillSpans(rows, dh, sh, flipY, combine, clip.top - dr.top, clip.bottom - dr.top);
  // Image pixels; what lies beyond the image is not drawn.
  const auto cut = [](Span* s, int offset, int limit) {
    s->first = std::max(s->first + offset, 0);
    s->last = std::min(s->last + offset, limit);
  };
  int x0 = img.width, x1 = 0;
  bool pairs = true;  // no column span longer than two pixels
  for (Span& s : cols) {
    cut(&s, sr.left, img.width);
    if (s.first >= s.last) continue;
    x0 = std::min(x0, s.first);
    x1 = std::max(x1, s.last);
    pairs = pairs && s.last - s.first <= 2;
  }
  for (Span& s : rows) cut(&s, sr.top, img.height);
  if (x0 >= x1) return TRUE;
  const uint32_t value[4] = {0, c0, c1, mode == BLACKONWHITE ? (c0 & c1) : (mode == WHITEONBLACK ? (c0 | c1) : c0)};
  const int firstByte = x0 / 8, bytes = (x1 + 7) / 8 - firstByte, base = firstByte * 8;
  const int width = clip.right - clip.left;

  // Unstretched columns and at most one source row a destination row: the bits become pixels
  // directly.
  bool direct = !flipX && sw == dw && code == 0xCC;
  for (size_t i = 0; direct && i < rows.size(); ++i) direct = rows[i].last - rows[i].first <= 1;
  if (direct) {
    uint32_t quads[16][4];
    for (int n = 0; n < 16; ++n)
      for (int k = 0; k < 4; ++k) quads[n][k] = (n & (8 >> k)) ? c1 : c0;
    const int shift = sr.left - dr.left;  // the image column of device column x is x + shift
    const int from = std::max(clip.left, x0 - shift), to = std::min(clip.right, x1 - shift);
    if (from >= to) return TRUE;
    int top = clip.bottom, bottom = clip.top;
    for (int y = clip.top; y < clip.bottom; ++y) {
      const Span& rs = rows[static_cast<size_t>(y - clip.top)];
      if (rs.first >= rs.last) continue;
      top = std::min(top, y);
      bottom = y + 1;
      const uint8_t* in = img.bits + static_cast<size_t>(rs.first) * img.stride;
      uint32_t* out = ras.data + static_cast<size_t>(y) * ras.stride;
      const auto one = [&](int x) { out[x] = ((in[(x + shift) / 8] >> (7 - (x + shift) % 8)) & 1) ? c1 : c0; };
      int x = from;
      for (; x < to && (x + shift) % 8; ++x) one(x);
      for (; x + 8 <= to; x += 8) {
        const unsigned b = in[(x + shift) / 8];
        std::memcpy(out + x, quads[b >> 4], sizeof quads[0]);
        std::memcpy(out + x + 4, quads[b & 15], sizeof quads[0]);
      }
      for (; x < to; ++x) one(x);
    }
    if (top < bottom) EndRaster(d, from, top, to - from, bottom - top);
    return TRUE;
  }

  // Per destination column, the first and last image pixel of its span relative to `base`.
  struct Work {
    std::vector<int> first, last;
    std::vector<uint8_t> any1, all1, sets;
  };
  thread_local Work work;
  work.first.resize(static_cast<size_t>(width));
  work.last.resize(static_cast<size_t>(width));
  // Two of each: the merged rows in use and the next ones, to see whether they differ.
  work.any1.resize(static_cast<size_t>(bytes) * 2);
  work.all1.resize(static_cast<size_t>(bytes) * 2);
  work.sets.resize(static_cast<size_t>(bytes) * 8);
  // Plain pointers: the loops below would look the thread's storage up on every access.
  int* const first = work.first.data();
  int* const last = work.last.data();
  uint8_t* any1 = work.any1.data();
  uint8_t* all1 = work.all1.data();
  uint8_t* anyNext = any1 + bytes;
  uint8_t* allNext = all1 + bytes;
  uint8_t* const sets = work.sets.data();
  for (int i = 0; i < width; ++i) {
    const Span& s = cols[static_cast<size_t>(i)];
    first[i] = s.first < s.last ? s.first - base : -1;
    last[i] = s.last - 1 - base;
  }
  const uint64_t* spread = ByteSpread();
  Span merged{-1, -1};
  // Symbols are runs of one value: where a whole byte of the merged rows holds one value, the
  // columns whose span lies inside a run of such bytes are filled at once. Per byte of the
  // image, the first column whose span starts in it or later and the end of the columns whose
  // span ends in it or before (spans rise with the column unless mirrored).
  bool runs = pairs && code == 0xCC && !flipX;
  for (int i = 0; runs && i < width; ++i) runs = first[i] >= 0;
  thread_local std::vector<int> runStart, runEnd;
  thread_local std::vector<uint8_t> uniform;
  if (runs) {
    runStart.resize(static_cast<size_t>(bytes));
    runEnd.resize(static_cast<size_t>(bytes));
    uniform.resize(static_cast<size_t>(bytes) + 8);
    std::memset(uniform.data() + bytes, 0, 8);  // ends every run: a run's value is never 0
  }
  int* const runFrom = runStart.data();
  int* const runTo = runEnd.data();
  uint8_t* const oneValue = uniform.data();
  if (runs) {
    for (int j = 0, i = 0, e = 0; j < bytes; ++j) {
      while (i < width && first[i] < 8 * j) ++i;
      while (e < width && last[e] <= 8 * j + 7) ++e;
      runFrom[j] = i;
      runTo[j] = e;
    }
  }
  // In the runs path every column of a row is written from the merged rows alone: a row whose
  // merged rows hold what the last written row's held is a copy of that row. Symbols repeat
  // rows a lot.
  const uint32_t* written = nullptr;
  // Each pixel of bytes [from, to) of the merged rows as the set of values it holds.
  const auto spreadBytes = [&](int from, int to) {
    for (int j = from; j < to; ++j) {
      const uint64_t v = (spread[any1[j]] << 1) | spread[static_cast<uint8_t>(~all1[j])];
      std::memcpy(sets + static_cast<size_t>(j) * 8, &v, sizeof v);
    }
  };
  for (int y = clip.top; y < clip.bottom; ++y) {
    const Span& rs = rows[static_cast<size_t>(y - clip.top)];
    if (rs.first >= rs.last) continue;
    uint32_t* out = ras.data + static_cast<size_t>(y) * ras.stride + clip.left;
    if (rs.first != merged.first || rs.last != merged.last) {
      merged = rs;
      const uint8_t* in = img.bits + static_cast<size_t>(rs.first) * img.stride + firstByte;
      std::memcpy(anyNext, in, static_cast<size_t>(bytes));
      std::memcpy(allNext, in, static_cast<size_t>(bytes));
      for (int r = rs.first + 1; r < rs.last; ++r) {
        in = img.bits + static_cast<size_t>(r) * img.stride + firstByte;
        for (int j = 0; j < bytes; ++j) {
          anyNext[j] |= in[j];
          allNext[j] &= in[j];
        }
      }
      if (written && std::memcmp(anyNext, any1, static_cast<size_t>(bytes)) == 0 &&
          std::memcmp(allNext, all1, static_cast<size_t>(bytes)) == 0) {
        std::memcpy(out, written, static_cast<size_t>(width) * sizeof *out);
        written = out;
        continue;
      }
      std::swap(any1, anyNext);
      std::swap(all1, allNext);
      // The runs path spreads only the bytes that its pixels one by one read.
      if (runs)
        OneValueBytes(any1, all1, bytes, oneValue);
      else
        spreadBytes(0, bytes);
    } else if (written) {
      std::memcpy(out, written, static_cast<size_t>(width) * sizeof *out);
      written = out;
      continue;
    }
    if (runs) {
      int i = 0;
      for (int j = 0; j < bytes;) {
        const uint8_t u = oneValue[j];
        int k = j + 1;
        if (u) {  // the run's end, eight bytes a step
          const uint64_t same = u * 0x0101010101010101ull;
          for (;; k += 8) {
            uint64_t next;
            std::memcpy(&next, oneValue + k, sizeof next);
            if (next != same) {
              k += __builtin_ctzll(next ^ same) / 8;  // the lowest byte comes first in memory
              break;
            }
          }
        }
        const int from = runFrom[j], to = runTo[k - 1];
        if (u && from < to) {
          if (i < from) spreadBytes(first[i] / 8, last[from - 1] / 8 + 1);
          for (; i < from; ++i) out[i] = value[sets[first[i]] | sets[last[i]]];
          FillRow(out + from, to - from, value[u]);
          i = to;
        }
        j = k;
      }
      if (i < width) spreadBytes(first[i] / 8, last[width - 1] / 8 + 1);
      for (; i < width; ++i) out[i] = value[sets[first[i]] | sets[last[i]]];
      written = out;
      continue;
    }
    if (pairs && code == 0xCC) {  // the common case, without a test per pixel
      for (int i = 0; i < width; ++i)
        if (first[i] >= 0) out[i] = value[sets[first[i]] | sets[last[i]]];
      continue;
    }
    for (int i = 0; i < width; ++i) {
      const int a = first[i];
      if (a < 0) continue;
      const int b = last[i];
      unsigned c = sets[a] | sets[b];
      for (int k = a + 1; k < b; ++k) c |= sets[k];
      out[i] = code == 0xCC ? value[c] : Rop3(code, p, value[c], out[i] & kWhite);
    }
  }
  EndRaster(d, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  return TRUE;
}

}  // namespace

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                         const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  Dc* d;
  if (!DrawableDc(hdc, &d)) return 0;
  if (!lpBits || !lpbmi || iUsage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biSize < sizeof h || h.biPlanes != 1 || h.biBitCount != 1 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biHeight >= 0 || h.biHeight == INT32_MIN || int64_t{h.biWidth} * -int64_t{h.biHeight} > (int64_t{1} << 28)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BitRows img{static_cast<const uint8_t*>(lpBits), static_cast<size_t>((h.biWidth + 31) / 32 * 4),
                    static_cast<int>(h.biWidth), static_cast<int>(-h.biHeight)};
  const uint8_t code = RopCode(rop);
  if (!RopUsesSource(code)) return PatBlt(hdc, xDest, yDest, wDest, hDest, rop) ? img.height : 0;
  if (!HasTarget(d)) return img.height;
  const POINT d0 = ToDevice(d, xDest, yDest), d1 = ToDevice(d, double(xDest) + wDest, double(yDest) + hDest);
  const PixelRect dr = DeviceRect(d0.x, d0.y, d1.x - d0.x, d1.y - d0.y);
  NoteBounds(d, dr.left, dr.top, dr.right, dr.bottom);
  const PixelRect sr = DeviceRect(xSrc, ySrc, wSrc, hSrc);
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return img.height;
  if (int64_t{sw} * sh > (int64_t{1} << 28)) return 0;
  const bool flipX = dr.flipX != sr.flipX, flipY = dr.flipY != sr.flipY;
  const auto colour = [&](int i) {
    const RGBQUAD& q = lpbmi->bmiColors[i];
    return ToPixel(EffectiveColor(d, RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)));
  };
  const uint32_t c0 = colour(0), c1 = colour(1);
  if (d->raster()) return BlitBitsToRaster(d, dr, img, sr, flipX, flipY, code, c0, c1) ? img.height : 0;
  std::vector<uint32_t> src(static_cast<size_t>(sw) * sh, kOutside);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const int ix = sr.left + x, iy = sr.top + y;
      if (ix >= 0 && iy >= 0 && ix < img.width && iy < img.height)
        src[static_cast<size_t>(y) * sw + x] = img.Bit(ix, iy) ? c1 : c0;
    }
  return BlitToVector(d, dr, src, sw, sh, flipX, flipY, code) ? img.height : 0;
}

namespace {

BOOL DrawPolygon(Dc* dc, const POINT* apt, int cpt, bool closed) {
  if (!HasTarget(dc)) return TRUE;
  std::vector<POINT> pts(static_cast<size_t>(cpt));
  for (int i = 0; i < cpt; ++i) pts[static_cast<size_t>(i)] = ToDevice(dc, apt[i].x, apt[i].y);
  const Brush* br = dc->st.brush;
  if (closed && !BrushNull(br)) {
    DevicePath(dc, pts, 0.0);
    cairo_close_path(dc->cr);
    FillCurrentPath(dc, BrushColor(dc, br),
                    dc->st.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  }
  const Pen* pen = dc->st.pen;
  if (!PenNull(pen)) {
    // Pixel centres lie at +0.5: the outline covers the pixels its points name.
    DevicePath(dc, pts, 0.5);
    if (closed) cairo_close_path(dc->cr);
    SetSourceColor(dc, PenColor(dc, pen));
    cairo_set_line_width(dc->cr, PenWidthDevice(dc, pen));
    cairo_set_line_join(dc->cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(dc->cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(dc->cr);
  }
  cairo_new_path(dc->cr);
  return TRUE;
}

}  // namespace

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  Dc* dc;
  if (!DrawableDc(hdc, &dc) || !apt || cpt < 2) return FALSE;
  return DrawPolygon(dc, apt, cpt, true);
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  Dc* dc;
  if (!DrawableDc(hdc, &dc) || !apt || cpt < 2) return FALSE;
  return DrawPolygon(dc, apt, cpt, false);
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc;
  if (!DrawableDc(hdc, &dc)) return FALSE;
  if (!HasTarget(dc)) return TRUE;
  const PixelRect r = NormalisedDeviceRect(dc, left, top, right, bottom);
  NoteBounds(dc, r.left, r.top, r.right, r.bottom);
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  if (rx <= 0 || ry <= 0) return TRUE;
  const Pen* pen = dc->st.pen;
  const Brush* br = dc->st.brush;
  const double pw = PenNull(pen) ? 0.0 : PenWidthDevice(dc, pen);
  cairo_t* cr = dc->cr;
  if (pw > 0) {
    // The outline is the ring between the bounding ellipse and one a pen width inside it.
    cairo_new_path(cr);
    EllipsePath(cr, cx, cy, rx, ry);
    if (BrushNull(br)) EllipsePath(cr, cx, cy, rx - pw, ry - pw);
    FillCurrentPath(dc, PenColor(dc, pen), CAIRO_FILL_RULE_EVEN_ODD);
  }
  if (!BrushNull(br) && rx > pw && ry > pw) {
    cairo_new_path(cr);
    EllipsePath(cr, cx, cy, rx - pw, ry - pw);
    FillCurrentPath(dc, BrushColor(dc, br), CAIRO_FILL_RULE_WINDING);
  }
  cairo_new_path(cr);
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc;
  if (!DrawableDc(hdc, &dc)) return FALSE;
  PixelRect r = NormalisedDeviceRect(dc, left, top, right, bottom);
  const Pen* pen = dc->st.pen;
  const Brush* br = dc->st.brush;
  if (PenNull(pen)) {
    // Without a pen GDI fills one pixel less on the right and at the bottom.
    r.right -= 1;
    r.bottom -= 1;
    return FillDeviceRect(dc, r, PATCOPY, br ? BrushColor(dc, br) : 0, BrushNull(br));
  }
  const int pw = static_cast<int>(PenWidthDevice(dc, pen));
  const COLORREF pc = PenColor(dc, pen);
  if (BrushNull(br)) {
    FillDeviceRect(dc, PixelRect{r.left, r.top, r.right, r.top + pw, false, false}, PATCOPY, pc, false);
    FillDeviceRect(dc, PixelRect{r.left, r.bottom - pw, r.right, r.bottom, false, false}, PATCOPY, pc, false);
    FillDeviceRect(dc, PixelRect{r.left, r.top, r.left + pw, r.bottom, false, false}, PATCOPY, pc, false);
    FillDeviceRect(dc, PixelRect{r.right - pw, r.top, r.right, r.bottom, false, false}, PATCOPY, pc, false);
    return TRUE;
  }
  FillDeviceRect(dc, r, PATCOPY, pc, false);
  FillDeviceRect(dc, PixelRect{r.left + pw, r.top + pw, r.right - pw, r.bottom - pw, false, false},
                 PATCOPY, BrushColor(dc, br), false);
  return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  Dc* dc;
  if (!DrawableDc(hDC, &dc) || !lprc) return 0;
  const Brush* br = FindAs<Brush>(hbr, Kind::Brush);
  if (!br) return 0;
  const PixelRect r = NormalisedDeviceRect(dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
  return FillDeviceRect(dc, r, PATCOPY, BrushColor(dc, br), BrushNull(br)) ? 1 : 0;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Dc* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->st.currentPos;
  dc->st.currentPos = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  Dc* dc = FindDc(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->st.currentPos;
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Dc* dc;
  if (!DrawableDc(hdc, &dc)) return FALSE;
  const POINT from = dc->st.currentPos;
  dc->st.currentPos = POINT{x, y};
  const Pen* pen = dc->st.pen;
  if (!HasTarget(dc) || PenNull(pen)) return TRUE;
  const POINT a = ToDevice(dc, from.x, from.y), b = ToDevice(dc, x, y);
  if (a.x == b.x && a.y == b.y) return TRUE;
  // GDI leaves out the last pixel of a line.
  const double len = std::hypot(double(b.x - a.x), double(b.y - a.y));
  // The square cap reaches half a pixel beyond each end: stop one pixel short of the last.
  const double ex = b.x - (b.x - a.x) / len, ey = b.y - (b.y - a.y) / len;
  cairo_t* cr = dc->cr;
  cairo_new_path(cr);
  cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr, ex + 0.5, ey + 0.5);
  SetSourceColor(dc, PenColor(dc, pen));
  cairo_set_line_width(cr, PenWidthDevice(dc, pen));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_stroke(cr);
  return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Dc* dc;
  if (!DrawableDc(hdc, &dc)) return CLR_INVALID;
  const POINT p = ToDevice(dc, x, y);
  const COLORREF c = EffectiveColor(dc, color & 0x00FFFFFF);
  if (!HasTarget(dc)) return c;
  if (dc->raster()) {
    Raster ras = BeginRaster(dc);
    if (p.x < 0 || p.y < 0 || p.x >= ras.width || p.y >= ras.height) return CLR_INVALID;
    ras.data[static_cast<size_t>(p.y) * ras.stride + p.x] = ToPixel(c);
    EndRaster(dc, p.x, p.y, 1, 1);
    return c;
  }
  FillDeviceRect(dc, PixelRect{p.x, p.y, p.x + 1, p.y + 1, false, false}, PATCOPY, c, false);
  return c;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  Dc* dc = FindDc(hdc);
  if (!dc || !dc->raster()) return CLR_INVALID;
  const POINT p = ToDevice(dc, x, y);
  Raster ras = BeginRaster(dc);
  if (p.x < 0 || p.y < 0 || p.x >= ras.width || p.y >= ras.height) return CLR_INVALID;
  return FromPixel(ras.data[static_cast<size_t>(p.y) * ras.stride + p.x]);
}
