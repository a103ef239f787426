// Internals of the GDI stand-in: the objects behind the handles, the handle registry and the
// helpers that the gdi_*.cpp files share. Not installed, not for code outside platform/.
#pragma once

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/spooler.h"
#include "platform/win32/types.h"

// Nothing of this leaves libplatform.so.
#pragma GCC visibility push(hidden)

namespace quellor::gdi {

enum class Kind : uint8_t {
  Pen = OBJ_PEN,
  Brush = OBJ_BRUSH,
  Dc = OBJ_DC,
  Font = OBJ_FONT,
  Bitmap = OBJ_BITMAP,
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Kind kind;
  void* handle = nullptr;  // given by Register; never reused within a process
  bool stock = false;
  int selections = 0;          // DC states (current or saved) that hold the object
  bool deletePending = false;  // DeleteObject came while it was selected
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;  // the stock DC_PEN: takes the DC's pen colour
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  bool dcBrush = false;  // the stock DC_BRUSH: takes the DC's brush colour
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTA lf{};
  uint64_t serial = 0;     // identifies the font in realisation caches
  bool deviceSize = false;  // stock fonts: height in pixels at 96 dpi, whatever the map mode
};

struct Dc;

// Every bitmap is drawn on as an RGB24 cairo image; a monochrome one only ever holds black and
// white. A monochrome bitmap keeps its pixels as 1-bit rows until it is first selected into a
// DC, so that one made only to hold bits (a clipboard image) never takes 32 bits a pixel.
struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override;
  int width = 0;
  int height = 0;
  int bitsPixel = 1;
  cairo_surface_t* surface = nullptr;  // null while `rows` hold the pixels
  std::vector<uint8_t> rows;           // GetBitmapBits' layout (1 white), all black when empty
  Dc* selectedIn = nullptr;  // the memory DC whose current state holds it
};

// Everything a font needs to be drawn and measured at one size on one device.
struct FaceInfo;
struct RealFont {
  uint64_t serial = 0;
  double keyScaleX = 0, keyScaleY = 0;
  int keyDpiY = 0;
  LOGFONTA keyFont{};  // the description it was realized from
  FaceInfo* face = nullptr;
  bool syntheticBold = false;
  bool syntheticItalic = false;
  double ppemY = 0;  // em height in device pixels
  double ppemX = 0;  // em width in device pixels (differs when lfWidth is given)
  int ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
  int aveCharWidth = 0, maxCharWidth = 0;
  double escapement = 0;  // radians, counter-clockwise on the device
  int quarterTurns = 0;    // the escapement in quarter turns (0-3); -1 when it is none of them
  bool underline = false, strikeOut = false;
  int quality = DEFAULT_QUALITY;
};

struct DcState {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  int graphicsMode = GM_COMPATIBLE;
  XFORM xform{1, 0, 0, 1, 0, 0};
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  POINT currentPos{0, 0};  // logical
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  Bitmap* bitmap = nullptr;  // memory DCs only
};

enum class DcType { Image, Document, Memory, Screen, Printer, Info };

struct Dc : Object {
  Dc() : Object(Kind::Dc) {}
  ~Dc() override;

  DcType type = DcType::Image;
  // Device description (GetDeviceCaps).
  int dpiX = 96, dpiY = 96;
  int horzRes = 0, vertRes = 0;    // printable area in pixels
  int physWidth = 0, physHeight = 0;
  int physOffsetX = 0, physOffsetY = 0;
  int technology = DT_RASDISPLAY;
  int bitsPixel = 32;

  // Drawing target: owned for image/document/printer DCs; a memory DC draws on its bitmap.
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool ownsSurface = false;
  double deviceToUserX = 1.0, deviceToUserY = 1.0;  // PDF/SVG surfaces work in points

  DcState st;
  std::vector<DcState> saved;
  RealFont realFont;  // cache for the selected font
  RealFont realFontBefore;  // the one it replaced, for a new font of the same description

  // Documents and printers.
  bool isSvg = false;
  std::string outputPath;  // PDF/SVG file being written
  FILE* outputFile = nullptr;  // a printer's PDF, while it is written
  std::string writePath;   // where it is written: a file beside targetPath until it is whole
  // The file the document becomes: outputPath, or the file a link there names.
  std::string targetPath;
  // The target's folder takes no new file: the whole document is written over the target.
  bool overwriteInPlace = false;
  bool targetSpoiled = false;  // the overwrite began: a failure leaves the target incomplete
  bool spoolFailed = false;    // the failure was the spool file's, in the folder for temporary files
  int writeError = 0;      // errno of the first write that failed
  std::string printerName;  // CUPS destination; empty for "FILE:"
  std::string printerInstance;  // a CUPS instance of it, or empty
  // What the job asks of the queue: the saved options, those the print dialog chose, and those
  // of the DEVMODE, each beating the ones before.
  QuellorPrintOptions savedOptions, dialogOptions, modeOptions;
  QuellorPrintOptions ownDefaults;  // the printer's own options with their defaults
  std::string filePath;     // the path of a "FILE:" printer
  bool printToFile = false;
  bool inDoc = false, inPage = false;
  bool tempOutput = false;
  int pagesStarted = 0;
  int copies = 1;  // a file gets each page this many times (DEVMODE's dmCopies)
  std::string docName;

  // The pixels of an image surface, noted when it is attached: bars and text write them
  // directly, and asking cairo on every call costs more than a narrow bar.
  uint32_t* pixels = nullptr;  // null unless the surface is an image
  int pixelStride = 0;         // in pixels
  int pixelWidth = 0, pixelHeight = 0;

  // What a page surface of its own is known to hold: one value over a rectangle (left by a fill
  // that blanked most of the page), except where anything was written since. Lets a batch of
  // bars write whole rows, spaces included, where the result is the same pixel for pixel.
  struct Blank {
    bool known = false;
    int left = 0, top = 0, right = 0, bottom = 0;  // half-open
    uint32_t value = 0;
    std::vector<std::array<int, 4>> written;  // left, top, right, bottom; boxes that hold all writes
  } blank;

  // The bounding rectangle of what was drawn (SetBoundsRect), in device pixels, half-open.
  struct Bounds {
    bool enabled = false;
    bool set = false;
    long left = 0, top = 0, right = 0, bottom = 0;
  } bounds;

  bool monochrome() const { return type == DcType::Memory && st.bitmap && st.bitmap->bitsPixel == 1; }
  bool raster() const { return pixels != nullptr; }  // pixels can be read and written directly
};

// ---- registry (gdi_objects.cpp)
void Register(Object* o);
void Unregister(Object* o);
Object* Find(const void* handle);
Dc* FindDc(HDC hdc);
// The handle of an object (NULL for none), typed as the caller needs.
template <class H = HGDIOBJ>
H HandleOf(const Object* o) {
  return o ? static_cast<H>(o->handle) : nullptr;
}
template <class T>
T* FindAs(const void* handle, Kind kind) {
  Object* o = Find(handle);
  return (o && o->kind == kind) ? static_cast<T*>(o) : nullptr;
}
// Selection references: a state that holds an object takes one; the last release of a pending
// deletion frees the object. Objects may be selected in DCs of several threads: the counts, the
// pending deletions and the bitmaps' DCs change only under this lock.
std::unique_lock<std::mutex> LockSelections();
void Acquire(Object* o);
void Release(Object* o);
void AcquireState(DcState& s);
void ReleaseState(DcState& s);
Pen* StockPen(int index);
Brush* StockBrush(int index);
Font* StockFont(int index);
Bitmap* StockBitmap();
void InitialiseDcState(Dc* dc);
Bitmap* NewBitmap(int width, int height, int bitsPixel);  // black, registered
// Gives a monochrome bitmap kept as rows its surface; false when there is no memory for it.
bool RealizeBitmap(Bitmap* b);

// ---- pixel memory (gdi_pixel_memory.cpp)
// An RGB24 image surface with every pixel 0, on memory the calling thread's last freed one
// left where it fits; null when there is no memory.
cairo_surface_t* NewPixelSurface(int width, int height);

// ---- mapping (gdi_mapping.cpp)
void LogicalToDevice(const Dc* dc, double x, double y, double* dx, double* dy);
void DeviceToLogical(const Dc* dc, double dx, double dy, double* x, double* y);
// Scale of logical to device sizes along x and y (absolute values, world transform ignored).
double DeviceScaleX(const Dc* dc);
double DeviceScaleY(const Dc* dc);
// Rounds to the nearest whole unit (halves up), saturating far outside any real coordinate so
// that extreme arguments never overflow.
inline long RoundGdi(double v) {
  if (!(v > -1e15)) return v != v ? 0 : -1000000000000000L;
  if (!(v < 1e15)) return 1000000000000000L;
  return static_cast<long>(std::floor(v + 0.5));
}
// Device coordinates stay within +-2^29, so sums and differences of two fit in an int.
constexpr long kCoordLimit = 1L << 29;
inline LONG ClampCoord(long v) {
  return static_cast<LONG>(v < -kCoordLimit ? -kCoordLimit : (v > kCoordLimit ? kCoordLimit : v));
}
inline LONG ClampLong(long v) {
  return static_cast<LONG>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}
// Logical coordinates arrive as doubles so that x + width cannot overflow on the way.
POINT ToDevice(const Dc* dc, double x, double y);
// The same for whole logical units (also sums of two ints): without scaling or a world
// transform, mapping is a shift, and the common case skips the divisions.
inline bool MapsByShift(const Dc* dc) {
  const DcState& s = dc->st;
  return !(s.graphicsMode == GM_ADVANCED || s.windowExt.cx != s.viewportExt.cx ||
           s.windowExt.cy != s.viewportExt.cy || s.windowExt.cx == 0 || s.windowExt.cy == 0);
}
inline POINT ShiftToDevice(const Dc* dc, long x, long y) {
  const DcState& s = dc->st;
  return POINT{ClampCoord(x - s.windowOrg.x + s.viewportOrg.x), ClampCoord(y - s.windowOrg.y + s.viewportOrg.y)};
}
inline POINT ToDeviceWhole(const Dc* dc, long x, long y) {
  return MapsByShift(dc) ? ShiftToDevice(dc, x, y) : ToDevice(dc, static_cast<double>(x), static_cast<double>(y));
}

// ---- drawing helpers (gdi_draw.cpp)
// A device-space rectangle in GDI's rule: start and extent, a negative extent mirrored so that
// the start pixel stays inside. Returns the half-open pixel range.
struct PixelRect {
  int left, top, right, bottom;  // half-open
  bool flipX, flipY;
};
PixelRect DeviceRect(int x, int y, int w, int h);
uint32_t ToPixel(COLORREF c);   // COLORREF -> cairo RGB24 pixel
COLORREF FromPixel(uint32_t p);
COLORREF ToMono(COLORREF c);    // nearest of black and white
COLORREF EffectiveColor(const Dc* dc, COLORREF c);  // monochrome DCs see black or white
void SetSourceColor(Dc* dc, COLORREF c);
void PrepareCairo(Dc* dc);       // identity device transform, no antialiasing
void AttachSurface(Dc* dc, cairo_surface_t* s);  // (re)creates the cairo context
bool CanDraw(const Dc* dc);      // refuse drawing on information contexts
bool HasTarget(const Dc* dc);    // a surface exists (screens have none: drawing is a no-op)
BOOL FillDeviceRect(Dc* dc, const PixelRect& r, DWORD rop, COLORREF pattern, bool patternNull);
// Takes a drawn device rectangle (half-open, unclipped) into the bounds when they are gathered.
void AddBounds(Dc* dc, long left, long top, long right, long bottom);
inline void NoteBounds(Dc* dc, long left, long top, long right, long bottom) {
  if (dc->bounds.enabled) AddBounds(dc, left, top, right, bottom);
}
// Every write to a surface's pixels notes where it wrote; one that cannot say forgets all.
void NoteWritten(Dc* dc, int left, int top, int right, int bottom);
inline void ForgetBlank(Dc* dc) { dc->blank.known = false; }

// ---- fonts (gdi_fonts.cpp)
// Largest em, in device pixels and in surface units alike: far beyond any real font, and
// within what FreeType can size (a larger one would put cairo's shared face in error).
constexpr double kMaxPpem = 16384;
const RealFont* Realize(Dc* dc);
// Per-glyph values of a text run: short runs (all of a barcode's text) stay on the stack, so
// that drawing them calls no allocator.
template <class T>
class RunArray {
 public:
  explicit RunArray(size_t n) : size_(n), data_(n <= kInline ? inline_ : (heap_ = std::make_unique<T[]>(n)).get()) {}
  RunArray(const RunArray&) = delete;
  RunArray& operator=(const RunArray&) = delete;
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  static constexpr size_t kInline = 64;
  size_t size_;
  std::unique_ptr<T[]> heap_;
  T* data_;
  T inline_[kInline];
};
// Advances (device pixels, already rounded) and glyph indices of a Windows-1252 text, `count`
// of each.
bool LayoutText(Dc* dc, const RealFont* rf, const char* text, int count, unsigned* glyphs, int* advances);
// The width of a Windows-1252 text in device pixels: the sum of LayoutText's advances.
long TextAdvance(const RealFont* rf, const char* text, int count);
cairo_font_face_t* CairoFace(const RealFont* rf);
uint32_t Cp1252ToUnicode(unsigned char c);
void GlyphBounds(const RealFont* rf, unsigned ch, int* a, int* b, int* c);  // device pixels
struct DecorLine { double offset; double thickness; };  // offset from baseline, up positive
DecorLine UnderlineOf(const RealFont* rf);
DecorLine StrikeOutOf(const RealFont* rf);

// ---- font matches kept between processes (gdi_font_matches.cpp); the caller holds the font lock
struct FontFile {
  std::string path;
  int index = 0;  // face in the file
};
// The face file that fontconfig gave an earlier process for this request, while nothing that
// fontconfig reads has changed since.
bool RecallFontMatch(const std::string& key, FontFile* out);
void ForgetFontMatch(const std::string& key);  // its file no longer opens
// A match that this process's fontconfig (started) made, for later processes.
void RememberFontMatch(const std::string& key, const FontFile& file);

// ---- glyph masks for raster text (rendered in gdi_fonts.cpp, kept in gdi_glyph_cache.cpp)
struct GlyphMask {
  int left = 0, top = 0;  // first pixel relative to the glyph origin on the baseline, y down
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // rows of `width` values, 0 (none) to 255 (full)
  double inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;  // the outline's exact box
  // Per row, the columns from the first to past the last covered pixel (0, 0 for none), so
  // that blending skips the empty margins.
  std::vector<uint16_t> rowFirst, rowEnd;
};
// Renders a glyph as cairo's FreeType backend draws it, turned by the font's escapement (a
// whole number of quarter turns); crisp masks (no antialiasing) hold only 0 and 255.
bool RenderGlyphMask(const RealFont* rf, unsigned glyph, bool crisp, GlyphMask* out);
// Larger ems are drawn through cairo: their masks would crowd the cache out.
constexpr double kMaxCachedPpem = 256;
// Each byte of x times a / 255, rounded as pixman rounds, two channels at a time.
inline uint32_t MulBytes(uint32_t x, uint32_t a) {
  uint32_t rb = (x & 0x00FF00FFu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}
// The pixel that colour `color` at coverage a (0 to 255) makes over `background` (OVER).
inline uint32_t TintOver(uint32_t color, uint32_t background, uint32_t a) {
  return MulBytes(color, a) + MulBytes(background, 255 - a);
}
// Text of one colour over one background.
struct GlyphTint {
  uint32_t color, background;
};
struct GlyphMaskSet {
  explicit GlyphMaskSet(size_t glyphs) : masks(glyphs), tinted(glyphs) {}
  std::shared_ptr<const void> keepAlive;  // the masks stay valid while this is held
  RunArray<const GlyphMask*> masks;       // one per glyph of the run
  RunArray<const uint32_t*> tinted;       // with a tint: each mask's pixels over its background
  bool haveTinted = false;                // (not when the strike holds too many tints)
};
// The masks of a run's glyphs (and, given a tint, their tinted pixels), made on first use and
// shared by later runs in every DC. `out` has room for every glyph.
bool LookUpGlyphMasks(const RealFont* rf, bool crisp, const unsigned* glyphs, const GlyphTint* tint,
                      GlyphMaskSet* out);

// ---- printer (gdi_printer.cpp)
void AbortPrinterDc(Dc* dc);
bool FinishDocumentSurface(Dc* dc);

// ---- print spooler (print_spooler.cpp)
QuellorSpoolStatus LookUpPrinter(const std::string& printer, const std::string& instance, QuellorPrintQueue& queue,
                                 std::string& reason);
QuellorSpoolStatus SubmitPrintJob(const QuellorPrintJob& job, std::string& reason);

}  // namespace quellor::gdi

#pragma GCC visibility pop
