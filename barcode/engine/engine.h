// The six operations of the internal symbol engine. Sizes are device units of the surface
// after scaling; data and text are zero-terminated byte strings.
#pragma once

#include <cstdint>
#include <cstring>

#include "barcode/engine/barcode_object.h"

class CbcHDC;

// The record of InternalEngineCreate's arguments. Inline, so that a caller in this library
// fills the record in place of passing the long list.
inline SymbolParams MakeSymbolParams(int type, int rotation, int color, int moduleWidth,
                                     int barHeight, int textPosition, const char* fontFace,
                                     int fontHeight, int textStyle, int supplement, int ratio,
                                     int checkSum, int pdfSecurity, int forcedRow, int forcedCol,
                                     int ads, int adb, int dmm, int dme, int dmf, int dmc,
                                     int qrMode, int qrVersion, int qrErrorLevel, int qrFnc1,
                                     int qrKanji) {
  SymbolParams p{};  // a field added to the record later starts at 0, as the engine's own records do
  p.barCodeType = type;
  p.rotation = rotation;
  p.color = color;
  p.moduleWidth = moduleWidth;
  p.barHeight = barHeight;
  p.textPosition = textPosition;
  // As strncpy would, without its code (only this call would fetch it on a cold page).
  const size_t faceLength = fontFace ? strnlen(fontFace, sizeof(p.fontFace) - 1) : 0;
  if (faceLength) std::memcpy(p.fontFace, fontFace, faceLength);
  std::memset(p.fontFace + faceLength, 0, sizeof(p.fontFace) - faceLength);
  p.fontHeight = fontHeight;
  p.textStyle = textStyle;
  p.supplement = supplement;
  p.ratio = ratio;
  p.checkSum = checkSum;
  p.pdfSecurity = pdfSecurity;
  p.forcedRow = forcedRow;
  p.forcedCol = forcedCol;
  p.ADS = ads;
  p.ADB = adb;
  p.DMM = dmm;
  p.DME = dme;
  p.DMF = dmf;
  p.DMC = dmc;
  p.qrMode = qrMode;
  p.qrVersion = qrVersion;
  p.qrErrorLevel = qrErrorLevel;
  p.qrFnc1 = qrFnc1;
  p.qrKanji = qrKanji;
  return p;
}

int InternalEngineSupports(int engineType);
// A handle for a copy of the record; 0 when there is no memory for it.
SymbolHandle InternalEngineCreateFrom(const SymbolParams& params);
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
