// GDI objects: the handle registry, stock objects, pens, brushes, fonts and bitmaps, and their
// selection into device contexts.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi_internal.h"
#include "platform/win32/kernel.h"

namespace quellor::gdi {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// Handles are numbers handed out once, so a stale handle never reaches a newer object that
// happens to live at the same address.
std::unordered_map<uintptr_t, Object*>& Live() {
  static auto* live = new std::unordered_map<uintptr_t, Object*>();  // outlives static users
  return *live;
}
uintptr_t g_nextHandle = 0x10000;

// Every GDI call looks its handles up, most of them the same DC again and again. Each thread
// keeps its last look-ups; they stay good while no handle of their kind has been unregistered
// since (handles are never reused, so a new registration cannot make one wrong), which the
// epoch of that kind tells. By kind: a print makes and deletes a brush and a font or two, and
// that must not send every look-up of its DC back to the table.
constexpr int kKinds = 8;  // Kind values are the OBJ_ codes, all below 8
std::atomic<uint64_t> g_unregisterEpochs[kKinds];
std::atomic<uint64_t>& UnregisterEpoch(Kind kind) { return g_unregisterEpochs[static_cast<unsigned>(kind) % kKinds]; }
struct RecentLookup {
  uintptr_t handle = 0;
  Object* object = nullptr;
  uint64_t epoch = 0;
  Kind kind = Kind::Dc;  // kept here: the object may be gone by the next look-up
};
constexpr int kRecentLookups = 4;
thread_local RecentLookup t_recent[kRecentLookups];

// Reference counts and the bitmap's one-DC rule of objects that DCs of several threads may
// share; taken before the registry's lock when both are held.
std::mutex& SelectionMutex() {
  static std::mutex m;
  return m;
}

std::atomic<uint64_t> g_fontSerial{1};

// Largest bitmap we agree to make: cairo's image limit on each side, and a bound on memory.
constexpr int kMaxBitmapSide = 32767;
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

void Destroy(Object* o) {
  Unregister(o);
  delete o;
}

struct Stock {
  Brush brushes[6];
  Pen pens[3];
  Brush dcBrush;
  Pen dcPen;
  Font fonts[8];  // OEM_FIXED_FONT (10) .. DEFAULT_GUI_FONT (17)
  Bitmap bitmap;

  Stock() {
    const COLORREF brushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                    RGB(64, 64, 64),    RGB(0, 0, 0),       0};
    for (int i = 0; i < 6; ++i) {
      brushes[i].color = brushColors[i];
      brushes[i].style = i == NULL_BRUSH ? BS_NULL : BS_SOLID;
      Adopt(&brushes[i]);
    }
    pens[0].color = RGB(255, 255, 255);
    pens[1].color = RGB(0, 0, 0);
    pens[2].style = PS_NULL;
    for (Pen& p : pens) Adopt(&p);
    dcBrush.dcBrush = true;
    Adopt(&dcBrush);
    dcPen.dcPen = true;
    Adopt(&dcPen);
    struct FontDef {
      const char* face;
      int height;
      int weight;
      int pitch;
    };
    const FontDef defs[8] = {
        {"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN},          // OEM_FIXED_FONT
        {"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN},           // ANSI_FIXED_FONT
        {"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS},   // ANSI_VAR_FONT
        {"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS},            // SYSTEM_FONT
        {"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS},            // DEVICE_DEFAULT_FONT
        {nullptr, 0, 0, 0},                                            // DEFAULT_PALETTE
        {"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN},          // SYSTEM_FIXED_FONT
        {"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS},   // DEFAULT_GUI_FONT
    };
    for (int i = 0; i < 8; ++i) {
      if (!defs[i].face) continue;
      Font& f = fonts[i];
      f.lf.lfHeight = defs[i].height;
      f.lf.lfWeight = defs[i].weight;
      f.lf.lfCharSet = ANSI_CHARSET;
      f.lf.lfPitchAndFamily = static_cast<BYTE>(defs[i].pitch);
      std::strncpy(f.lf.lfFaceName, defs[i].face, LF_FACESIZE - 1);
      f.serial = g_fontSerial++;
      f.deviceSize = true;
      Adopt(&f);
    }
    bitmap.width = bitmap.height = 1;
    bitmap.bitsPixel = 1;
    bitmap.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    Adopt(&bitmap);
  }
  static void Adopt(Object* o) {
    o->stock = true;
    Register(o);
  }
};

Stock& Stocks() {
  static Stock* s = new Stock();  // never destroyed: handles may be used until process end
  return *s;
}

}  // namespace

Bitmap::~Bitmap() {
  if (surface) cairo_surface_destroy(surface);
}

void Register(Object* o) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const uintptr_t h = g_nextHandle;
  g_nextHandle += 4;
  o->handle = reinterpret_cast<void*>(h);
  Live().emplace(h, o);
  // A new object is mostly selected and deleted by the thread that made it, right after.
  t_recent[(h >> 2) % kRecentLookups] =
      RecentLookup{h, o, UnregisterEpoch(o->kind).load(std::memory_order_relaxed), o->kind};
}

void Unregister(Object* o) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Live().erase(reinterpret_cast<uintptr_t>(o->handle));
  UnregisterEpoch(o->kind).fetch_add(1, std::memory_order_release);
}

Object* Find(const void* handle) {
  if (!handle) return nullptr;
  const auto h = reinterpret_cast<uintptr_t>(handle);
  RecentLookup& recent = t_recent[(h >> 2) % kRecentLookups];
  if (recent.handle == h && recent.epoch == UnregisterEpoch(recent.kind).load(std::memory_order_acquire))
    return recent.object;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Live().find(h);
  if (it == Live().end()) return nullptr;
  recent = RecentLookup{h, it->second, UnregisterEpoch(it->second->kind).load(std::memory_order_relaxed),
                        it->second->kind};
  return it->second;
}

std::unique_lock<std::mutex> LockSelections() { return std::unique_lock<std::mutex>(SelectionMutex()); }

Dc* FindDc(HDC hdc) {
  Stocks();  // the stock objects exist before any DC refers to them
  Dc* dc = FindAs<Dc>(hdc, Kind::Dc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

void Acquire(Object* o) {
  if (o && !o->stock) ++o->selections;
}

void Release(Object* o) {
  if (!o || o->stock) return;
  if (--o->selections <= 0) {
    o->selections = 0;
    if (o->deletePending) Destroy(o);
  }
}

void AcquireState(DcState& s) {
  Acquire(s.pen);
  Acquire(s.brush);
  Acquire(s.font);
  Acquire(s.bitmap);
}

void ReleaseState(DcState& s) {
  Release(s.pen);
  Release(s.brush);
  Release(s.font);
  Release(s.bitmap);
}

Pen* StockPen(int index) { return &Stocks().pens[index - WHITE_PEN]; }
Brush* StockBrush(int index) { return &Stocks().brushes[index]; }
Font* StockFont(int index) { return &Stocks().fonts[index - OEM_FIXED_FONT]; }
Bitmap* StockBitmap() { return &Stocks().bitmap; }

void InitialiseDcState(Dc* dc) {
  dc->st = DcState();
  dc->st.pen = StockPen(BLACK_PEN);
  dc->st.brush = StockBrush(WHITE_BRUSH);
  dc->st.font = StockFont(SYSTEM_FONT);
  dc->st.bitmap = dc->type == DcType::Memory ? StockBitmap() : nullptr;
}

Bitmap* NewBitmap(int width, int height, int bitsPixel) {
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      int64_t{width} * height > kMaxBitmapPixels)
    return nullptr;
  // A monochrome bitmap gets its surface when it is first selected (RealizeBitmap).
  cairo_surface_t* s = nullptr;
  if (bitsPixel != 1 && !(s = NewPixelSurface(width, height))) return nullptr;
  auto* b = new Bitmap();
  b->width = width;
  b->height = height;
  b->bitsPixel = bitsPixel;
  b->surface = s;
  Register(b);
  return b;
}

}  // namespace quellor::gdi

using namespace quellor::gdi;

namespace {

LONG BitmapStride(const Bitmap* b) { return ((b->width * b->bitsPixel + 15) / 16) * 2; }

// The first n bytes of bits in GetBitmapBits' layout written into the bitmap's surface.
void WriteSurfaceBits(Bitmap* b, const unsigned char* in, int64_t n) {
  const LONG stride = BitmapStride(b);
  cairo_surface_flush(b->surface);
  unsigned char* data = cairo_image_surface_get_data(b->surface);
  const int sstride = cairo_image_surface_get_stride(b->surface);
  for (int y = 0; y < b->height; ++y) {
    const int64_t rowStart = int64_t{y} * stride;
    if (rowStart >= n) break;
    auto* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * sstride);
    if (b->bitsPixel == 1 && rowStart + stride <= n) {
      // A whole monochrome row: without a test per pixel, four pixels a copy from a table.
      static const auto kQuads = [] {
        struct Quads {
          uint32_t v[16][4];
        } q{};
        for (int n = 0; n < 16; ++n)
          for (int k = 0; k < 4; ++k) q.v[n][k] = (n & (8 >> k)) ? 0xFFFFFFu : 0u;
        return q;
      }();
      const unsigned char* row = in + rowStart;
      int x = 0;
      for (; x + 8 <= b->width; x += 8) {
        const unsigned bits = row[x >> 3];
        std::memcpy(px + x, kQuads.v[bits >> 4], sizeof kQuads.v[0]);
        std::memcpy(px + x + 4, kQuads.v[bits & 15], sizeof kQuads.v[0]);
      }
      for (; x < b->width; ++x)
        px[x] = (0u - ((static_cast<uint32_t>(row[x >> 3]) >> (7 - (x & 7))) & 1u)) & 0xFFFFFFu;
      continue;
    }
    for (int x = 0; x < b->width; ++x) {
      if (b->bitsPixel == 1) {
        const int64_t at = rowStart + (x >> 3);
        if (at >= n) break;
        px[x] = (in[at] & (0x80 >> (x & 7))) ? 0xFFFFFFu : 0u;
      } else {
        const int64_t at = rowStart + int64_t{x} * 4;
        if (at + 3 > n) break;
        px[x] = static_cast<uint32_t>(in[at]) | (static_cast<uint32_t>(in[at + 1]) << 8) |
                (static_cast<uint32_t>(in[at + 2]) << 16);
      }
    }
  }
  cairo_surface_mark_dirty(b->surface);
}

}  // namespace

namespace quellor::gdi {

bool RealizeBitmap(Bitmap* b) {
  if (b->surface) return true;
  b->surface = NewPixelSurface(b->width, b->height);
  if (!b->surface) return false;
  if (!b->rows.empty()) WriteSurfaceBits(b, b->rows.data(), static_cast<int64_t>(b->rows.size()));
  std::vector<uint8_t>().swap(b->rows);
  return true;
}

}  // namespace quellor::gdi

HGDIOBJ WINAPI GetStockObject(int i) {
  Stock& s = Stocks();
  if (i >= WHITE_BRUSH && i <= NULL_BRUSH) return HandleOf(&s.brushes[i]);
  if (i >= WHITE_PEN && i <= NULL_PEN) return HandleOf(&s.pens[i - WHITE_PEN]);
  if (i == DC_BRUSH) return HandleOf(&s.dcBrush);
  if (i == DC_PEN) return HandleOf(&s.dcPen);
  if (i >= OEM_FIXED_FONT && i <= DEFAULT_GUI_FONT && i != DEFAULT_PALETTE)
    return HandleOf(&s.fonts[i - OEM_FIXED_FONT]);
  return nullptr;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  Stocks();
  Object* o = Find(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (o->kind == Kind::Dc) return static_cast<Dc*>(o)->type == DcType::Memory ? OBJ_MEMDC : OBJ_DC;
  return static_cast<DWORD>(o->kind);
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Dc* dc = FindDc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return HandleOf(dc->st.pen);
    case OBJ_BRUSH: return HandleOf(dc->st.brush);
    case OBJ_FONT: return HandleOf(dc->st.font);
    case OBJ_BITMAP: return HandleOf(dc->st.bitmap);
    default: return nullptr;
  }
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = FindDc(hdc);
  // Found and taken under the lock, so that a deletion on another thread comes before or after.
  auto lock = LockSelections();
  Object* o = Find(h);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Object* previous = nullptr;
  switch (o->kind) {
    case Kind::Pen:
      previous = dc->st.pen;
      dc->st.pen = static_cast<Pen*>(o);
      break;
    case Kind::Brush:
      previous = dc->st.brush;
      dc->st.brush = static_cast<Brush*>(o);
      break;
    case Kind::Font:
      previous = dc->st.font;
      dc->st.font = static_cast<Font*>(o);
      break;
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      if (dc->type != DcType::Memory) return nullptr;
      if (!b->stock && b->selectedIn && b->selectedIn != dc) return nullptr;  // one DC at a time
      if (!RealizeBitmap(b)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      previous = dc->st.bitmap;
      if (previous != b) {
        // The stock bitmap sits in every new memory DC at once: it has no owner to note.
        if (dc->st.bitmap && !dc->st.bitmap->stock) dc->st.bitmap->selectedIn = nullptr;
        dc->st.bitmap = b;
        if (!b->stock) b->selectedIn = dc;
        AttachSurface(dc, b->surface);
      }
      break;
    }
    case Kind::Dc:
      return nullptr;
  }
  HGDIOBJ previousHandle = HandleOf(previous);
  if (previous == o) return previousHandle;
  Acquire(o);
  Release(previous);  // may free a pending deletion; only its handle number is returned
  return previousHandle;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  Stocks();
  auto lock = LockSelections();
  Object* o = Find(ho);
  if (!o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  if (o->selections > 0) {
    o->deletePending = true;
    return TRUE;
  }
  Destroy(o);
  return TRUE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  Stocks();
  Object* o = Find(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto copyOut = [&](const void* data, int size) -> int {
    if (!pv) return size;
    if (c <= 0) return 0;
    int n = std::min(c, size);
    std::memcpy(pv, data, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmWidthBytes = BitmapStride(b);
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
      bm.bmBits = nullptr;
      if (pv && c < static_cast<int>(sizeof(BITMAP))) return 0;
      return copyOut(&bm, sizeof bm);
    }
    case Kind::Font:
      return copyOut(&static_cast<Font*>(o)->lf, sizeof(LOGFONTA));
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o);
      LOGPEN lp{static_cast<UINT>(p->style), {p->width, 0}, p->color};
      return copyOut(&lp, sizeof lp);
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o);
      LOGBRUSH lb{b->style, b->color, 0};
      return copyOut(&lb, sizeof lb);
    }
    case Kind::Dc:
      break;
  }
  return 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto* b = new Brush();
  b->color = color & 0x00FFFFFF;
  Register(b);
  return HandleOf<HBRUSH>(b);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return nullptr;
  if (plbrush->lbStyle == BS_NULL) {
    auto* b = new Brush();
    b->style = BS_NULL;
    Register(b);
    return HandleOf<HBRUSH>(b);
  }
  if (plbrush->lbStyle != BS_SOLID) return nullptr;  // hatches and patterns are not needed
  return CreateSolidBrush(plbrush->lbColor);
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  int style = iStyle & PS_STYLE_MASK;
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto* p = new Pen();
  p->style = style;
  p->width = std::max(cWidth, 0);
  p->color = color & 0x00FFFFFF;
  Register(p);
  return HandleOf<HPEN>(p);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) return nullptr;
  auto* f = new Font();
  f->lf = *lplf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';  // a name that fills the field is cut to 31
  f->serial = g_fontSerial++;
  Register(f);
  return HandleOf<HFONT>(f);
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic != 0);
  lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const void* lpBits) {
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (nWidth == 0 || nHeight == 0) nWidth = nHeight = 1, nBitCount = 1, lpBits = nullptr;
  Bitmap* b = NewBitmap(nWidth, nHeight, static_cast<int>(nBitCount));
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpBits) SetBitmapBits(HandleOf<HBITMAP>(b), static_cast<DWORD>(BitmapStride(b) * b->height), lpBits);
  return HandleOf<HBITMAP>(b);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Dc* dc = FindDc(hdc);
  if (!dc) return nullptr;
  if (cx == 0 || cy == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  int bpp = (dc->type == DcType::Memory && dc->st.bitmap && dc->st.bitmap->bitsPixel == 1) ? 1 : 32;
  Bitmap* b = NewBitmap(cx, cy, bpp);
  if (!b) SetLastError(ERROR_INVALID_PARAMETER);
  return HandleOf<HBITMAP>(b);
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  Stocks();
  auto* b = FindAs<Bitmap>(hbit, Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const LONG stride = BitmapStride(b);
  const LONG total = stride * b->height;
  if (!lpvBits) return total;
  if (cb <= 0) return 0;
  if (!b->surface) {  // monochrome rows, never selected
    const size_t n = static_cast<size_t>(std::min(cb, total));
    if (b->rows.empty())
      std::memset(lpvBits, 0, n);
    else
      std::memcpy(lpvBits, b->rows.data(), n);
    return static_cast<LONG>(n);
  }
  cairo_surface_flush(b->surface);
  const unsigned char* data = cairo_image_surface_get_data(b->surface);
  const int sstride = cairo_image_surface_get_stride(b->surface);
  auto* out = static_cast<unsigned char*>(lpvBits);
  const LONG rows = std::min<LONG>(b->height, cb / stride);
  const LONG rest = cb - rows * stride;  // a part row at the end
  std::vector<unsigned char> row(static_cast<size_t>(stride));
  for (LONG y = 0; y < b->height && y <= rows; ++y) {
    const LONG bytes = y < rows ? stride : rest;
    if (bytes <= 0) break;
    auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * sstride);
    if (b->bitsPixel == 1 && bytes == stride) {
      // A whole monochrome row, written in place: eight pixels make a byte.
      unsigned char* to = out + static_cast<size_t>(y) * stride;
      std::memset(to, 0, static_cast<size_t>(stride));
      int x = 0;
#if defined(__SSE2__)
      // Bit 7 of each pixel moved to its sign; the sign masks come lowest pixel first.
      static constexpr unsigned char kReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
      for (; x + 8 <= b->width; x += 8) {
        const __m128i a = _mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x)), 24);
        const __m128i c = _mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x + 4)), 24);
        const int high = _mm_movemask_ps(_mm_castsi128_ps(a)), low = _mm_movemask_ps(_mm_castsi128_ps(c));
        to[x >> 3] = static_cast<unsigned char>((kReversed[high] << 4) | kReversed[low]);
      }
#endif
      for (; x < b->width; ++x)
        if ((px[x] & 0xFF) >= 0x80) to[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
      continue;
    }
    std::fill(row.begin(), row.end(), 0);
    if (b->bitsPixel == 1) {
      for (int x = 0; x < b->width; ++x)
        if ((px[x] & 0xFF) >= 0x80) row[static_cast<size_t>(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
    } else {
      for (int x = 0; x < b->width; ++x) {
        row[static_cast<size_t>(x) * 4 + 0] = static_cast<unsigned char>(px[x] & 0xFF);
        row[static_cast<size_t>(x) * 4 + 1] = static_cast<unsigned char>((px[x] >> 8) & 0xFF);
        row[static_cast<size_t>(x) * 4 + 2] = static_cast<unsigned char>((px[x] >> 16) & 0xFF);
      }
    }
    std::memcpy(out + static_cast<size_t>(y) * stride, row.data(), static_cast<size_t>(bytes));
  }
  return std::min(cb, total);
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
  Stocks();
  auto* b = FindAs<Bitmap>(hbm, Kind::Bitmap);
  if (!b || !pvBits || b->stock) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const LONG stride = BitmapStride(b);
  const int64_t total = int64_t{stride} * b->height;
  const int64_t n = std::min<int64_t>(cb, total);
  if (!b->surface) {  // monochrome rows, never selected
    try {
      if (b->rows.empty()) b->rows.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(b->rows.data(), pvBits, static_cast<size_t>(n));
    // The bits past the last pixel of a row stay 0, as a surface gives them back.
    if (b->width % 16) {
      const int usedBytes = (b->width + 7) / 8;
      const auto lastMask = static_cast<uint8_t>(0xFF << ((8 - b->width % 8) % 8));
      for (int64_t at = 0; at < n; at += stride) {
        uint8_t* row = b->rows.data() + at;
        row[usedBytes - 1] &= lastMask;
        if (usedBytes < stride) row[usedBytes] = 0;
      }
    }
    return static_cast<LONG>(n);
  }
  WriteSurfaceBits(b, static_cast<const unsigned char*>(pvBits), n);
  return static_cast<LONG>(n);
}
