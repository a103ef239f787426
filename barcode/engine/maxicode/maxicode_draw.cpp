// MaxiCode build and drawing: hexagon stamps laid onto a monochrome canvas, the bullseye on
// top, and the canvas copied onto the page. The stamp and the bullseye of each resolution are
// drawn once and kept.
#include "barcode/engine/maxicode/maxicode_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <mutex>
#include <vector>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/maxicode/maxicode_encoder.h"
#include "barcode/frontend/CbcHDC.h"
#include "common/log.h"

namespace {

constexpr int kLargeCanvas = 1200;

struct StampRect {
  int x, y, w, h;
};
constexpr StampRect kStamp300[] = {{4, 1, 3, 1}, {3, 2, 5, 1}, {2, 3, 7, 1}, {1, 4, 9, 4},
                                   {2, 8, 7, 1}, {3, 9, 5, 1}, {4, 10, 3, 1}};
constexpr StampRect kStamp300Turned[] = {{4, 1, 4, 1}, {3, 2, 6, 1}, {2, 3, 8, 1}, {1, 4, 10, 3},
                                         {2, 7, 8, 1}, {3, 8, 6, 1}, {4, 9, 4, 1}};
constexpr StampRect kStamp200[] = {{3, 1, 2, 1}, {2, 2, 4, 1}, {1, 3, 6, 3}, {2, 6, 4, 1},
                                   {3, 7, 2, 1}};
constexpr StampRect kStamp200Turned[] = {{3, 1, 3, 1}, {2, 2, 5, 1}, {1, 3, 7, 2}, {2, 5, 5, 1},
                                         {3, 6, 3, 1}};
constexpr POINT kHexagonLarge[] = {{18, 0},  {22, 0},  {37, 12}, {37, 28},
                                   {22, 40}, {18, 40}, {3, 28},  {3, 12}};
constexpr POINT kHexagonLargeTurned[] = {{0, 18},  {12, 3},  {28, 3},  {40, 18},
                                         {40, 22}, {28, 37}, {12, 37}, {0, 22}};

// A monochrome bitmap selected into a memory DC; both go with the object.
class MonoCanvas {
 public:
  MonoCanvas(HDC reference, int width, int height) {
    dc_ = CreateCompatibleDC(reference);
    bitmap_ = (width > 0 && height > 0) ? CreateBitmap(width, height, 1, 1, nullptr) : nullptr;
    if (dc_ && bitmap_) {
      previous_ = SelectObject(dc_, bitmap_);
      ok_ = previous_ != nullptr && PatBlt(dc_, 0, 0, width, height, WHITENESS);
    }
  }
  ~MonoCanvas() {
    if (dc_ && previous_) SelectObject(dc_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  MonoCanvas(const MonoCanvas&) = delete;
  MonoCanvas& operator=(const MonoCanvas&) = delete;
  bool ok() const { return ok_; }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  bool ok_ = false;
};

template <size_t N>
bool FillRects(HDC dc, const StampRect (&rects)[N]) {
  for (const StampRect& r : rects)
    if (!PatBlt(dc, r.x, r.y, r.w, r.h, BLACKNESS)) return false;
  return true;
}

// Brush and pen of one colour selected into a DC, restored and deleted with the object.
class SolidTools {
 public:
  SolidTools(HDC dc, COLORREF color) : dc_(dc) {
    brush_ = CreateSolidBrush(color);
    pen_ = CreatePen(PS_SOLID, 1, color);
    if (brush_ && pen_) {
      oldBrush_ = SelectObject(dc_, brush_);
      oldPen_ = SelectObject(dc_, pen_);
    }
  }
  ~SolidTools() {
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (brush_) DeleteObject(brush_);
    if (pen_) DeleteObject(pen_);
  }
  SolidTools(const SolidTools&) = delete;
  SolidTools& operator=(const SolidTools&) = delete;
  bool ok() const { return oldBrush_ && oldPen_; }

 private:
  HDC dc_;
  HBRUSH brush_ = nullptr;
  HPEN pen_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
  HGDIOBJ oldPen_ = nullptr;
};

// A monochrome image as rows of 64-bit words, the leftmost pixel in the top bit; 1 is dark.
// Each row has one spare word, so that a shifted copy may spill into it.
struct BitImage {
  int width = 0, height = 0, words = 0;
  std::vector<uint64_t> bits;

  void Reset(int w, int h) {
    width = w;
    height = h;
    words = (w + 63) / 64 + 1;
    bits.assign(static_cast<size_t>(words) * static_cast<size_t>(h), 0);
  }
  uint64_t* Row(int y) { return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(words); }
  const uint64_t* Row(int y) const {
    return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(words);
  }
  bool Dark(int x, int y) const { return (Row(y)[x / 64] >> (63 - x % 64)) & 1; }
  void Set(int x, int y, bool dark) {
    const uint64_t bit = uint64_t{1} << (63 - x % 64);
    if (dark) Row(y)[x / 64] |= bit;
    else Row(y)[x / 64] &= ~bit;
  }

  // Reads the dark pixels of a monochrome bitmap (its bits: 1 white, rows padded to 16 bits).
  bool ReadBitmap(HBITMAP bitmap, int w, int h) {
    const LONG stride = (w + 15) / 16 * 2;
    std::vector<unsigned char> raw(static_cast<size_t>(stride) * static_cast<size_t>(h));
    if (GetBitmapBits(bitmap, static_cast<LONG>(raw.size()), raw.data()) != static_cast<LONG>(raw.size()))
      return false;
    Reset(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!(raw[static_cast<size_t>(y * stride + x / 8)] & (0x80 >> (x % 8)))) Set(x, y, true);
    return true;
  }

  // `dark` laid on with its top-left at (x, y): its dark pixels darken; where `cover` is given,
  // the pixels it covers take the colour of `dark`, light ones included.
  void Lay(const BitImage& dark, const BitImage* cover, int x, int y) {
    const bool inside = x >= 0 && y >= 0 && x + dark.width <= width && y + dark.height <= height;
    if (!inside) {
      for (int sy = 0; sy < dark.height; ++sy)
        for (int sx = 0; sx < dark.width; ++sx) {
          const int tx = x + sx, ty = y + sy;
          if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
          if (cover ? cover->Dark(sx, sy) : dark.Dark(sx, sy)) Set(tx, ty, dark.Dark(sx, sy));
        }
      return;
    }
    const int first = x / 64, shift = x % 64;
    const int sourceWords = (dark.width + 63) / 64;
    if (sourceWords == 1 && !cover) {
      // A hexagon stamp: one word a row, split over two words of the canvas ((v << 1) << (63 -
      // shift) is v << (64 - shift), and 0 for shift 0).
      uint64_t* out = Row(y) + first;
      for (int sy = 0; sy < dark.height; ++sy, out += words) {
        const uint64_t v = dark.bits[static_cast<size_t>(sy) * static_cast<size_t>(dark.words)];
        out[0] |= v >> shift;
        out[1] |= (v << 1) << (63 - shift);
      }
      return;
    }
    for (int sy = 0; sy < dark.height; ++sy) {
      uint64_t* out = Row(y + sy) + first;
      const uint64_t* in = dark.Row(sy);
      const uint64_t* keep = cover ? cover->Row(sy) : nullptr;
      for (int k = 0; k < sourceWords; ++k) {
        const uint64_t high = shift ? in[k] >> shift : in[k];
        const uint64_t low = shift ? in[k] << (64 - shift) : 0;
        if (keep) {
          const uint64_t coverHigh = shift ? keep[k] >> shift : keep[k];
          const uint64_t coverLow = shift ? keep[k] << (64 - shift) : 0;
          out[k] = (out[k] & ~coverHigh) | high;
          out[k + 1] = (out[k + 1] & ~coverLow) | low;
        } else {
          out[k] |= high;
          out[k + 1] |= low;
        }
      }
    }
  }

  // Turns the rows, where they lie, into those of a top-down 1-bit DIB `words * 64` pixels wide:
  // 1 dark, the leftmost pixel in the top bit of the first byte. The image is spent: only Reset
  // makes it one again.
  uint8_t* ToDibInPlace() {
    for (uint64_t& word : bits) word = __builtin_bswap64(word);  // the highest byte first in memory
    return reinterpret_cast<uint8_t*>(bits.data());
  }
};

// A stamp whose dark pixels lie inside the module's width, its rows as multipliers: a bit at a
// module's last pixel times row sy's multiplier is that row for the module.
struct StampRows {
  bool ok = false;
  int height = 0;
  uint64_t multiplier[64] = {};
};

StampRows RowsOf(const BitImage& stamp, int moduleWidth) {
  StampRows rows;
  if (moduleWidth > 64 || stamp.width > moduleWidth || stamp.height > 64) return rows;
  // Rows need not be one run (the large hexagon's outline leaves gaps): stamps of a row lie a
  // module's width apart, so their products never meet.
  for (int sy = 0; sy < stamp.height; ++sy) rows.multiplier[sy] = stamp.Row(sy)[0] >> (64 - moduleWidth);
  rows.height = stamp.height;
  rows.ok = true;
  return rows;
}

// Lays the stamps of one module row whose module c starts at canvas column left + c * step, all
// at canvas row top; false, with nothing laid, when one of them would leave the canvas. The
// stamps of one row never overlap, so the products carry nothing into each other.
bool LayModuleRow(BitImage* canvas, const StampRows& rows, const unsigned char* cells, int moduleWidth,
                  int moduleHeight, int top, int left, int step) {
  if (top < 0 || top + moduleHeight > canvas->height || canvas->words > 32) return false;
  uint64_t ends[32] = {};  // a bit at the last pixel of every dark module
  bool any = false;
  for (int c = 0; c < 30; ++c) {
    if (cells[c] != maxi::kDark) continue;
    const int x = left + c * step;
    if (x < 0 || x + moduleWidth > canvas->width) return false;
    const int q = x + moduleWidth - 1;
    ends[q / 64] |= uint64_t{1} << (63 - q % 64);
    any = true;
  }
  if (!any) return true;
  for (int sy = 0; sy < rows.height; ++sy) {
    const uint64_t m = rows.multiplier[sy];
    if (m == 0) continue;
    uint64_t* out = canvas->Row(top + sy);
    for (int k = 0; k < canvas->words; ++k) {
      if (!ends[k]) continue;
      const unsigned __int128 product = static_cast<unsigned __int128>(ends[k]) * m;
      out[k] |= static_cast<uint64_t>(product);
      // What runs past the word's leftmost pixel goes on in the word before (never before
      // the first: every run starts inside the canvas).
      if (k > 0) out[k - 1] |= static_cast<uint64_t>(product >> 64);
    }
  }
  return true;
}

// Renders through a monochrome memory bitmap of w x h and reads the result back.
template <typename Paint>
bool Render(HDC reference, int w, int h, BitImage* image, Paint paint) {
  MonoCanvas canvas(reference, w, h);
  if (!canvas.ok() || !paint(canvas.dc())) return false;
  HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(canvas.dc(), OBJ_BITMAP));
  return bitmap && image->ReadBitmap(bitmap, w, h);
}

// The hexagon stamp and the bullseye of each resolution mode, made once: every symbol of a
// mode lays the same ones.
struct MaxiArt {
  bool haveStamp[3][2] = {};
  BitImage stamp[3][2];  // by mode - 1 and turned
  int bullseyePitch[3] = {-1, -1, -1};
  BitImage bullseye[3], bullseyeCover[3];
  // The canvas of the last draw, kept for the next draw.
  BitImage canvas;
};

std::mutex g_artLock;
MaxiArt g_art;
std::atomic<bool> g_rowLaying{true};

constexpr int kBullseyeDiameter[3] = {61, 92, 366};

const BitImage* Stamp(HDC reference, int mode, bool turned, int w, int h) {
  BitImage& image = g_art.stamp[mode - 1][turned];
  if (g_art.haveStamp[mode - 1][turned]) return &image;
  const bool ok = Render(reference, w, h, &image, [&](HDC dc) {
    if (mode == 2) return turned ? FillRects(dc, kStamp300Turned) : FillRects(dc, kStamp300);
    if (mode == 1) return turned ? FillRects(dc, kStamp200Turned) : FillRects(dc, kStamp200);
    SolidTools black(dc, RGB(0, 0, 0));
    return black.ok() && Polygon(dc, turned ? kHexagonLargeTurned : kHexagonLarge, 8) != FALSE;
  });
  g_art.haveStamp[mode - 1][turned] = ok;
  return ok ? &image : nullptr;
}

// Six rings, alternately dark and light, centred at (c, c) of a square of side 2c.
bool DrawBullseye(HDC dc, int c, int diameter, int step, bool outerOnly) {
  for (int i = 0; i < (outerOnly ? 1 : 6); ++i) {
    SolidTools tools(dc, i % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const int inset = i * step;
    if (!tools.ok() || !Ellipse(dc, c - diameter / 2 + inset, c - diameter / 2 + inset,
                                c + diameter / 2 - inset, c + diameter / 2 - inset))
      return false;
  }
  return true;
}

// The bullseye of a mode with its centre at (BullseyeCentre, BullseyeCentre).
int BullseyeCentre(int mode) { return kBullseyeDiameter[mode - 1] / 2 + 1; }

bool Bullseye(HDC reference, int mode, int pitch, const BitImage** dark, const BitImage** cover) {
  const int i = mode - 1;
  if (g_art.bullseyePitch[i] != pitch) {
    const int d = kBullseyeDiameter[i], c = BullseyeCentre(mode), side = 2 * c;
    const int step = (d - pitch) / 10;
    g_art.bullseyePitch[i] = -1;
    if (!Render(reference, side, side, &g_art.bullseye[i],
                [&](HDC dc) { return DrawBullseye(dc, c, d, step, false); }) ||
        !Render(reference, side, side, &g_art.bullseyeCover[i],
                [&](HDC dc) { return DrawBullseye(dc, c, d, step, true); }))
      return false;
    g_art.bullseyePitch[i] = pitch;
  }
  *dark = &g_art.bullseye[i];
  *cover = &g_art.bullseyeCover[i];
  return true;
}

}  // namespace

void SetMaxiRowLaying(bool on) { g_rowLaying.store(on, std::memory_order_relaxed); }

void ComputeMaxiGeometry(int xResolution, int yResolution, MaxiGeometry* g) {
  const int64_t x = xResolution, y = yResolution;
  g->width = static_cast<int>((x * 1004 / 29 + 500) / 1000);
  const double v = static_cast<double>(y * 1004 / 29);
  g->height = static_cast<int>((2.0 * v / std::sqrt(3.0) + 500.0) / 1000.0);
  g->pitch = static_cast<int>((1.5 * v / std::sqrt(3.0) + 500.0) / 1000.0);
  const double span = 32.0 * g->pitch;
  if (span < 0.905f * static_cast<double>(y)) {
    ++g->height;
    ++g->pitch;
  } else if (span > 1.015f * static_cast<double>(y)) {
    --g->height;
    --g->pitch;
  }
  g->halfWidth = g->width / 2;
  g->symbolHeight = 32 * g->pitch + g->height;
}

int CBarcodeObject::GetMaxiResolutionMode(HDC dc, MaxiGeometry* g) {
  const int xResolution = GetDeviceDpi(dc, 'X'), yResolution = GetDeviceDpi(dc, 'Y');
  ComputeMaxiGeometry(xResolution, yResolution, g);
  if (g->width == 10 && g->height == 12) {
    m_width = 300;
    m_height = g->symbolHeight;
    return 2;
  }
  if (g->width == 7 && g->height == 8) {
    m_width = 210;
    m_height = g->symbolHeight;
    return 1;
  }
  *g = MaxiGeometry{40, 48, 36, 20, 32 * 36 + 48};
  m_width = static_cast<int>(int64_t{xResolution} * 1050 / 1000);
  m_height = static_cast<int>(int64_t{yResolution} * 1001 / 1000);
  return 3;
}

void CBarcodeObject::SizeMaxiCode(CbcHDC* surface) {
  MaxiGeometry g;
  GetMaxiResolutionMode(surface->GetHDC(), &g);
}

void CBarcodeObject::BuildMaxiCode(const SymbolParams& params, const char* data) {
  m_error = 0;
  m_params = params;
  m_type = params.barCodeType;
  m_rotation = params.rotation;
  if (params.rotation < 0 || params.rotation > 3) m_error = kErrRotation;
  m_data.Assign(data ? data : "");
  const int result = maxi::EncodeMaxiMessage(m_data.CStr(), m_maxiGrid);
  if (result != 0) m_error = result;
}

void CBarcodeObject::DrawMaxiCode(CbcHDC* surface, int x, int y, int anchor) {
  HDC dc = surface->GetHDC();
  MaxiGeometry g;
  const int mode = GetMaxiResolutionMode(dc, &g);
  ComputeAnchorOrigin(x, y, anchor);
  const int rotation = m_rotation;
  if (rotation < 0 || rotation > 3) return;
  const bool turned = rotation == 1 || rotation == 3;
  const int W = g.width, H = g.height, P = g.pitch;

  // Turned symbols are drawn on a turned canvas, so that nothing is cut at its edges.
  int canvasWidth = turned ? m_height : m_width, canvasHeight = turned ? m_width : m_height;
  if (mode == 3) canvasWidth = canvasHeight = kLargeCanvas;
  const int stampWidth = turned ? H : W, stampHeight = turned ? W : H;

  // The art, the canvas and its bitmap are shared by every draw: one draw at a time.
  std::lock_guard<std::mutex> lock(g_artLock);
  const BitImage* stamp = Stamp(dc, mode, turned, stampWidth, stampHeight);
  const BitImage* bullseye = nullptr;
  const BitImage* bullseyeCover = nullptr;
  if (!stamp || !Bullseye(dc, mode, P, &bullseye, &bullseyeCover)) {
    m_drawError = kErrBitmap;
    return;
  }
  BitImage& canvas = g_art.canvas;
  canvas.Reset(canvasWidth, canvasHeight);

  const int w = canvasWidth, ht = canvasHeight;
  // Unturned, the stamps of a module row share their canvas rows: a row at a time, each stamp
  // row for all of them at once.
  const StampRows rows = turned || !g_rowLaying.load(std::memory_order_relaxed) ? StampRows{} : RowsOf(*stamp, W);
  for (int r = 0; r < 33; ++r) {
    const int o = (r % 2) ? g.halfWidth : 0;
    if (rows.ok && LayModuleRow(&canvas, rows, m_maxiGrid[r], W, H, rotation == 0 ? r * P : (ht - H) - r * P,
                                rotation == 0 ? o : (w - W) - o, rotation == 0 ? W : -W))
      continue;
    for (int c = 0; c < 30; ++c) {
      if (m_maxiGrid[r][c] != maxi::kDark) continue;
      int px = 0, py = 0;
      switch (rotation) {
        case 0: px = c * W + o; py = r * P; break;
        case 1: px = r * P; py = (ht - W) - c * W - o; break;
        case 2: px = (w - W) - c * W - o; py = (ht - H) - r * P; break;
        default: px = (w - H) - r * P; py = c * W + o; break;
      }
      canvas.Lay(*stamp, nullptr, px, py);
    }
  }

  // Bullseye, centred on module (16, 14).
  int cx = 0, cy = 0;
  switch (rotation) {
    case 0: cx = 14 * W + (W + 1) / 2; cy = 16 * P + (H + 1) / 2; break;
    case 1: cx = (H + 1) / 2 + 16 * P; cy = ht - 14 * W - (W + 1) / 2; break;
    case 2: cx = w - 14 * W - (W + 1) / 2; cy = ht - 16 * P - (H + 1) / 2; break;
    default: cx = w - 16 * P - (H + 1) / 2; cy = 14 * W + (W + 1) / 2; break;
  }
  if (LogWouldWrite(7)) LogLine(7, "M %d %d\n", cx, cy);
  const int c0 = BullseyeCentre(mode);
  canvas.Lay(*bullseye, bullseyeCover, cx - c0, cy - c0);

  // The copy reads the canvas's own words; the spare word of each row lies beyond the box copied.
  const int dibWidth = canvas.words * 64;
  const uint8_t* canvasBits = canvas.ToDibInPlace();

  // The canvas is already turned; only the destination box turns. Dark canvas pixels take the
  // symbol colour, light ones white; a monochrome bitmap takes them black and white.
  const int ox = m_originX, oy = m_originY, sw = m_width, sh = m_height;
  int dx = ox, dy = oy, dw = sw, dh = sh;
  switch (rotation) {
    case 1: dy = oy - sw; dw = sh; dh = sw; break;
    case 2: dx = ox - sw; dy = oy - sh; break;
    case 3: dx = ox - sh; dw = sh; dh = sw; break;
    default: break;
  }
  COLORREF dark = static_cast<COLORREF>(m_params.color) & 0x00FFFFFF;
  BITMAP target{};
  HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
  if (selected && GetObjectA(selected, sizeof target, &target) == static_cast<int>(sizeof target) &&
      target.bmBitsPixel == 1)
    dark = RGB(0, 0, 0);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } dib{};
  dib.header.biSize = sizeof dib.header;
  dib.header.biWidth = dibWidth;
  dib.header.biHeight = -canvasHeight;  // top-down
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 1;
  dib.header.biCompression = BI_RGB;
  dib.colors[0] = RGBQUAD{255, 255, 255, 0};
  dib.colors[1] = RGBQUAD{GetBValue(dark), GetGValue(dark), GetRValue(dark), 0};
  if (!StretchDIBits(dc, dx, dy, dw, dh, 0, 0, canvasWidth, canvasHeight, canvasBits,
                     reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS, SRCCOPY)) {
    if (LogWouldWrite(1)) LogLine(1, "StretchBlt failed, errno = %d\n", static_cast<int>(GetLastError()));
    m_drawError = kErrInvalidSurface;
  }
}