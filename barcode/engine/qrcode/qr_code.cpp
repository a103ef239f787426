// The QR Code symbol: the build and draw entries of the symbol object, the codes of the data,
// and painting the matrix with its quiet zone in four rotations.
#include "barcode/engine/qrcode/qr_code.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "barcode/engine/bar_batch.h"
#include "barcode/engine/barcode_object.h"
#include "barcode/engine/qrcode/qr_tables.h"
#include "barcode/frontend/CbcHDC.h"

namespace {

constexpr DWORD kPatCopy = 0x00F00021;
// The symbol with its quiet zone must stay within what a measure can report.
constexpr int kMaxSide = 0x7FFF;
constexpr int kMaxQuietZone = 0x3FFF;

// The last symbol generated: one print builds the same symbol for fitting, measuring and
// drawing, and the mask choice is the costly part. Keyed by everything the matrix depends on.
struct LastSymbol {
  bool valid = false;
  std::string data;
  int mode = 0, level = 0, version = 0, fnc1 = 0, kanji = 0;
  CQREncoder encoder;
  CQRMatrix matrix;
};

// Made on first use and freed when the library is unloaded (or the process ends). The lock has
// no destructor of its own: a print that another thread runs while the process ends still finds
// it, and then builds its symbol afresh.
std::mutex g_lastLock;
static_assert(std::is_trivially_destructible_v<std::mutex>);
LastSymbol* g_last = nullptr;

struct FreeLastSymbol {
  ~FreeLastSymbol() {
    std::lock_guard<std::mutex> guard(g_lastLock);
    delete g_last;
    g_last = nullptr;
  }
} g_freeLastSymbol;

bool SameInputs(const LastSymbol& last, const CQRCode& code) {
  return last.valid && last.mode == code.m_encoder.m_mode && last.level == code.m_encoder.m_level &&
         last.version == code.m_version && last.fnc1 == code.m_encoder.m_fnc1 &&
         last.kanji == code.m_kanji && last.data.size() == static_cast<size_t>(code.m_data.Length()) &&
         std::memcmp(last.data.data(), code.m_data.CStr(), last.data.size()) == 0;
}

void CopyEncoder(const CQREncoder& from, CQREncoder* to) {
  to->m_version = from.m_version;
  to->m_level = from.m_level;
  to->m_mode = from.m_mode;
  to->m_fnc1 = from.m_fnc1;
  to->m_applicationIndicator = from.m_applicationIndicator;
  to->m_result = from.m_result;
  to->m_modules = from.m_modules;
  const int n = from.m_codewords.GetSize();
  to->m_codewords.SetSize(n, -1);
  for (int i = 0; i < n; ++i) to->m_codewords.SetAt(i, from.m_codewords.GetAt(i));
}

}  // namespace

CQRCode::CQRCode(const char* data, int mode, int level, int moduleSize, int quietZone, int version,
                 int fnc1, int kanji, int rotation)
    : m_data(data ? data : ""), m_kanji(kanji != 0 ? 1 : 0), m_quietZone(quietZone),
      m_rotation(rotation), m_moduleSize(moduleSize), m_version(version < 1 ? 1 : version) {
  m_encoder.m_mode = mode;
  m_encoder.m_level = level;
  m_encoder.m_fnc1 = fnc1;
}

void CQRCode::SplitKanjiPairs(CIntArray* codes) const {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_data.CStr());
  const int n = m_data.Length();
  codes->SetSize(0, 0);
  for (int i = 0; i < n; ++i) {
    const int b1 = bytes[i];
    if (m_kanji && i + 1 < n) {
      const int pair = b1 * 256 + bytes[i + 1];
      if (IsQrKanjiCode(pair)) {
        codes->Add(pair);
        ++i;
        continue;
      }
    }
    codes->Add(b1);
  }
}

int CQRCode::Generate() {
  {
    std::lock_guard<std::mutex> guard(g_lastLock);
    if (g_last && SameInputs(*g_last, *this)) {
      CopyEncoder(g_last->encoder, &m_encoder);
      m_matrix.CopyFrom(g_last->matrix);
      m_modules = m_encoder.m_modules;
      m_error = 0;
      if (static_cast<long long>(m_modules) * m_moduleSize + 2LL * m_quietZone > kMaxSide)
        return m_error = kErrQrModuleSize;
      return 0;
    }
  }
  CIntArray codes;
  SplitKanjiPairs(&codes);
  if (codes.Failed()) return m_error = kErrDataTooLong;
  m_error = m_encoder.Encode(codes, m_version);
  if (m_error != 0) return m_error;
  m_modules = m_encoder.m_modules;
  if (static_cast<long long>(m_modules) * m_moduleSize + 2LL * m_quietZone > kMaxSide)
    return m_error = kErrQrModuleSize;
  m_matrix.Init(m_modules, m_modules);
  m_matrix.Build(m_encoder.m_version, m_encoder.m_codewords, m_encoder.m_level);

  std::lock_guard<std::mutex> guard(g_lastLock);
  if (!g_last) g_last = new (std::nothrow) LastSymbol;
  if (!g_last) return 0;  // kept for the next build only when there is room
  LastSymbol& last = *g_last;
  last.valid = true;
  last.data.assign(m_data.CStr(), static_cast<size_t>(m_data.Length()));
  last.mode = m_encoder.m_mode;
  last.level = m_encoder.m_level;
  last.version = m_version;
  last.fnc1 = m_encoder.m_fnc1;
  last.kanji = m_kanji;
  CopyEncoder(m_encoder, &last.encoder);
  last.matrix.CopyFrom(m_matrix);
  return 0;
}

void CQRCode::Paint(CbcHDC* surface, int x, int y) {
  // A rectangle in the symbol's own axes onto the page, turned as the symbol is.
  bool ok = true;
  CBarBatch* batch = nullptr;
  auto fill = [&](int sx, int sy, int sw, int sh) {
    int left, top, width, height;
    switch (m_rotation) {
      case 0: left = x + sx; top = y + sy; width = sw; height = sh; break;
      case 1: left = x + sy; top = y - sx - sw; width = sh; height = sw; break;
      case 2: left = x - sx - sw; top = y - sy - sh; width = sw; height = sh; break;
      default: left = x - sy - sh; top = y + sx; width = sh; height = sw; break;
    }
    if (!(batch ? batch->Add(left, top, width, height) : surface->PatBlt(left, top, width, height, kPatCopy)))
      ok = false;
  };

  HBRUSH black = surface->CreateSolidBrush(m_dark);
  HBRUSH white = surface->CreateSolidBrush(m_light);
  HGDIOBJ previous = white ? surface->SelectObject(white) : nullptr;
  const int m = m_moduleSize, q = m_quietZone, w = m_matrix.Width();
  fill(0, 0, Side(), Side());
  if (black) surface->SelectObject(black);
  // Each run of dark modules in a row as one rectangle, and all of them to the surface together
  // while the dark brush is selected: the same pixels in fewer calls.
  CBarBatch dark(surface, kPatCopy);
  batch = &dark;
  for (int r = 0; r < m_matrix.Height(); ++r) {
    for (int c = 0; c < w;) {
      if (!m_matrix.IsDark(c, r)) {
        ++c;
        continue;
      }
      int end = c + 1;
      while (end < w && m_matrix.IsDark(end, r)) ++end;
      fill(q + c * m, q + r * m, (end - c) * m, m);
      c = end;
    }
  }
  batch = nullptr;
  if (!dark.Flush()) ok = false;
  if (previous) surface->SelectObject(static_cast<HBRUSH>(previous));
  if (black) surface->DeleteObject(black);
  if (white) surface->DeleteObject(white);
  if (!ok) m_error = kErrInvalidSurface;
}

int CBarcodeObject::BuildQRCode(const SymbolParams& params, const char* data) {
  m_params = params;
  m_type = params.barCodeType;
  m_rotation = params.rotation;
  m_data.Assign(data ? data : "");
  m_error = 0;
  m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 0;

  if (params.rotation < 0 || params.rotation > 3) m_error = kErrRotation;
  else if (params.qrMode < kQrAlphanumeric || params.qrMode > kQrMixed) m_error = kErrQrMode;
  else if (params.qrVersion < 0 || params.qrVersion > qrtables::kMaxVersion) m_error = kErrQrVersion;
  else if (params.qrErrorLevel < kQrLevelL || params.qrErrorLevel > kQrLevelH) m_error = kErrQrLevel;
  else if (params.moduleWidth < 1 || params.moduleWidth > kMaxSide) m_error = kErrQrModuleSize;
  else if (params.DMM < 0 || params.DMM > kMaxQuietZone) m_error = kErrQrQuietZone;
  if (m_error != 0) return 0;

  delete m_qrCode;
  m_qrCode = new (std::nothrow)
      CQRCode(m_data.CStr(), params.qrMode, params.qrErrorLevel, params.moduleWidth, params.DMM,
              params.qrVersion, params.qrFnc1, params.qrKanji, params.rotation);
  if (!m_qrCode) {
    m_error = kErrDataTooLong;
    return 0;
  }
  const int r = m_qrCode->Generate();
  if (r != 0) {
    m_error = r;
    return 0;
  }
  m_width = m_height = m_qrCode->Side();
  m_moduleWidth = params.moduleWidth;
  return 1;
}

void CBarcodeObject::DrawQRCode(CbcHDC* surface, int x, int y, int anchor) {
  HBRUSH brush = surface->CreateSolidBrush(static_cast<COLORREF>(m_params.color));
  HGDIOBJ previous = brush ? surface->SelectObject(brush) : nullptr;
  ComputeAnchorOrigin(x, y, anchor);
  if (m_qrCode && m_error == 0) {
    m_qrCode->m_error = 0;
    m_qrCode->Paint(surface, m_originX, m_originY);
    if (m_qrCode->m_error != 0) m_drawError = m_qrCode->m_error;
  }
  if (brush) {
    surface->SelectObject(static_cast<HBRUSH>(previous));
    surface->DeleteObject(brush);
  }
}
