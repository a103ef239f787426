// The six operations of the internal symbol engine. Sizes are device units of the surface
// after scaling; data and text are zero-terminated byte strings.
#pragma once

#include <cstdint>

#include "barcode/engine/barcode_object.h"

class CbcHDC;

int InternalEngineSupports(int engineType);
SymbolHandle InternalEngineCreate(int type, int rotation, int color, int moduleWidth, int barHeight,
                                  int textPosition, const char* fontFace, int fontHeight,
                                  int textStyle, int supplement, int ratio, int checkSum,
                                  int pdfSecurity, int forcedRow, int forcedCol, int ads, int adb,
                                  int dmm, int dme, int dmf, int dmc, int qrMode, int qrVersion,
                                  int qrErrorLevel, int qrFnc1, int qrKanji);
int InternalEngineFree(SymbolHandle handle);
// (height << 16) | width with margins in logical units, or a negative error. A size that does
// not fit its 16 bits is an error, never a wrapped number.
int32_t InternalEngineMeasure(CbcHDC* surface, SymbolHandle handle, const char* data,
                              const char* text);
// The same size unpacked, without the 16-bit limits: for callers that need the width of a
// symbol whatever its height.
SymbolExtent InternalEngineMeasureExtent(CbcHDC* surface, SymbolHandle handle, const char* data,
                                         const char* text);
int InternalEngineDraw(CbcHDC* surface, int x, int y, int anchor, SymbolHandle handle,
                       const char* data, const char* text);
// Why the handle's last build was refused with kErrEncoding (EngineRefusal).
int InternalEngineRefusal(SymbolHandle handle);
int InternalEngineCopyToClipboard(int xResolution, int yResolution, SymbolHandle handle,
                                  const char* data, const char* text);
