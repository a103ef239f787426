#include "barcode/engine/engine.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "barcode/frontend/CbcHDC.h"

namespace {

// Map mode that a surface may report and that is treated like MM_TEXT.
constexpr int kMapModeUnscaled = 42;

// What a handle of the internal engine points at: the record first, so that the handle is also
// the record's address, then what the last build of the symbol left for the front end.
struct InternalSymbol {
  SymbolParams params;
  int32_t refusal = kRefusalCharacter;
};
static_assert(offsetof(InternalSymbol, params) == 0);

InternalSymbol* SymbolFromHandle(SymbolHandle handle) {
  return reinterpret_cast<InternalSymbol*>(handle);
}

SymbolParams* ParamsFromHandle(SymbolHandle handle) { return &SymbolFromHandle(handle)->params; }

// Keeps the cause of a refusal with the handle, where the print step asks for it.
int BuildError(SymbolHandle handle, const CBarcodeObject& symbol) {
  SymbolFromHandle(handle)->refusal = symbol.m_refusal;
  return symbol.m_error;
}

int Abs(int v) { return v < 0 ? -v : v; }

// The record's sizes in device units for one call; puts the caller's values back on leaving
// and restores the surface's saved state.
class ScaledCall {
 public:
  ScaledCall(CbcHDC* surface, SymbolParams* params)
      : surface_(surface), params_(params), moduleWidth_(params->moduleWidth),
        barHeight_(params->barHeight), fontHeight_(params->fontHeight) {
    savedDc_ = surface_->SaveDC();
    int mapMode = surface_->GetMapMode();
    if (mapMode == MM_TEXT || mapMode == kMapModeUnscaled) return;
    SIZE viewport{}, window{};
    surface_->GetViewportExt(&viewport);
    surface_->GetWindowExt(&window);
    vx_ = viewport.cx;
    vy_ = viewport.cy;
    wx_ = window.cx ? window.cx : 1;
    wy_ = window.cy ? window.cy : 1;
    if (vx_ == 0) vx_ = 1;
    if (vy_ == 0) vy_ = 1;
    const bool turned = params_->rotation == 1 || params_->rotation == 3;
    if (!turned) {
      params_->moduleWidth = MulDiv(params_->moduleWidth, vx_, wx_);
      params_->barHeight = MulDiv(params_->barHeight, vy_, wy_);
    } else {
      params_->moduleWidth = MulDiv(params_->moduleWidth, vy_, wy_);
      params_->barHeight = MulDiv(params_->barHeight, vx_, wx_);
    }
    if (params_->fontHeight > 0) {
      params_->fontHeight = Abs(turned ? MulDiv(params_->fontHeight, vx_, wx_)
                                       : MulDiv(params_->fontHeight, vy_, wy_));
    }
    params_->moduleWidth = params_->moduleWidth == 0 ? 1 : Abs(params_->moduleWidth);
    params_->barHeight = params_->barHeight == 0 ? 1 : Abs(params_->barHeight);
    scaled_ = true;
  }

  ~ScaledCall() {
    RestoreRecord();
    surface_->RestoreDC(savedDc_);
  }

  // Called once the position is converted; from here on the surface counts in pixels.
  void SwitchToPixels() {
    if (scaled_) surface_->SetMapMode(MM_TEXT);
  }

  void RestoreRecord() {
    params_->moduleWidth = moduleWidth_;
    params_->barHeight = barHeight_;
    params_->fontHeight = fontHeight_;
  }

  bool scaled() const { return scaled_; }
  // Device size back to logical units, along the symbol's own axes.
  void ToLogical(int* width, int* height) const {
    if (!scaled_) return;
    const bool turned = params_->rotation == 1 || params_->rotation == 3;
    if (!turned) {
      *width = Abs(MulDiv(*width, wx_, vx_));
      *height = Abs(MulDiv(*height, wy_, vy_));
    } else {
      *width = Abs(MulDiv(*width, wy_, vy_));
      *height = Abs(MulDiv(*height, wx_, vx_));
    }
  }

 private:
  CbcHDC* surface_;
  SymbolParams* params_;
  int moduleWidth_, barHeight_, fontHeight_;
  int savedDc_ = 0;
  bool scaled_ = false;
  int vx_ = 1, vy_ = 1, wx_ = 1, wy_ = 1;
};

}  // namespace

int InternalEngineSupports(int engineType) {
  return (engineType >= 1 && engineType <= 28) || (engineType >= 80 && engineType <= 90) ? 1 : 0;
}

SymbolHandle InternalEngineCreateFrom(const SymbolParams& params) {
  InternalSymbol* symbol = new (std::nothrow) InternalSymbol{params};
  return reinterpret_cast<SymbolHandle>(symbol);
}

SymbolHandle InternalEngineCreate(int type, int rotation, int color, int moduleWidth, int barHeight,
                                  int textPosition, const char* fontFace, int fontHeight,
                                  int textStyle, int supplement, int ratio, int checkSum,
                                  int pdfSecurity, int forcedRow, int forcedCol, int ads, int adb,
                                  int dmm, int dme, int dmf, int dmc, int qrMode, int qrVersion,
                                  int qrErrorLevel, int qrFnc1, int qrKanji) {
  return InternalEngineCreateFrom(MakeSymbolParams(
      type, rotation, color, moduleWidth, barHeight, textPosition, fontFace, fontHeight, textStyle,
      supplement, ratio, checkSum, pdfSecurity, forcedRow, forcedCol, ads, adb, dmm, dme, dmf, dmc,
      qrMode, qrVersion, qrErrorLevel, qrFnc1, qrKanji));
}

int InternalEngineFree(SymbolHandle handle) {
  if (!handle) return 0;
  delete SymbolFromHandle(handle);
  return 1;
}

SymbolExtent InternalEngineMeasureExtent(CbcHDC* surface, SymbolHandle handle, const char* data,
                                         const char* text) {
  if (!surface || !surface->IsValid()) return {kErrInvalidSurface, 0, 0};
  if (!handle) return {kErrBadType, 0, 0};
  SymbolParams* params = ParamsFromHandle(handle);
  ScaledCall call(surface, params);
  call.SwitchToPixels();
  CBarcodeObject symbol(*params, data ? data : "", text ? text : "");
  if (symbol.m_error) return {BuildError(handle, symbol), 0, 0};
  symbol.LayoutHumanReadable(surface);
  SIZE size{};
  symbol.GetSymbolSize(&size, true);
  call.RestoreRecord();
  int width = size.cx, height = size.cy;
  call.ToLogical(&width, &height);
  symbol.ReleaseTextFont(surface);
  return {kEngineOk, width, height};
}

int32_t InternalEngineMeasure(CbcHDC* surface, SymbolHandle handle, const char* data,
                              const char* text) {
  const SymbolExtent e = InternalEngineMeasureExtent(surface, handle, data, text);
  if (e.error) return e.error;
  if (e.width < 0 || e.width > 0xFFFF) return kErrTooMuchData;
  if (e.height < 0 || e.height > 0x7FFF) return kErrBarHeight;
  return static_cast<int32_t>((static_cast<uint32_t>(e.height) << 16) |
                              (static_cast<uint32_t>(e.width) & 0xFFFF));
}

int InternalEngineDraw(CbcHDC* surface, int x, int y, int anchor, SymbolHandle handle,
                       const char* data, const char* text) {
  if (!surface || !surface->IsValid()) return kErrInvalidSurface;
  if (!handle) return kErrBadType;
  SymbolParams* params = ParamsFromHandle(handle);
  ScaledCall call(surface, params);
  if (call.scaled()) {
    POINT position{x, y};
    surface->LPtoDP(&position, 1);
    x = position.x;
    y = position.y;
  }
  call.SwitchToPixels();
  CBarcodeObject symbol(*params, data ? data : "", text ? text : "");
  if (anchor < 0 || anchor > 24) symbol.m_error = kErrAnchor;
  if (symbol.m_error) return BuildError(handle, symbol);
  symbol.m_fixedResolution = 0;
  symbol.Draw(surface, x, y, anchor);
  symbol.ReleaseTextFont(surface);
  return symbol.m_drawError;
}

int InternalEngineRefusal(SymbolHandle handle) {
  return handle ? SymbolFromHandle(handle)->refusal : kRefusalCharacter;
}

int InternalEngineCopyToClipboard(int xResolution, int yResolution, SymbolHandle handle,
                                  const char* data, const char* text) {
  if (!handle) return kErrBadType;
  SymbolParams* params = ParamsFromHandle(handle);
  // No bitmap has a negative resolution.
  if (xResolution < 0 || yResolution < 0) return kErrBitmap;
  CBarcodeObject symbol(*params, data ? data : "", text ? text : "");
  if (symbol.m_error) return BuildError(handle, symbol);
  HBITMAP bitmap = symbol.RenderToBitmap(xResolution, yResolution);
  if (!bitmap) return symbol.m_drawError == kErrNoFont ? kErrNoFont : kErrBitmap;
  if (!OpenClipboard(GetDesktopWindow())) {
    DeleteObject(bitmap);
    return kErrClipboard;
  }
  EmptyClipboard();
  HANDLE placed = SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  if (!placed) {
    DeleteObject(bitmap);
    return kErrClipboard;
  }
  return 0;
}
