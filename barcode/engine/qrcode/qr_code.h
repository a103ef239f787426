// QR Code (model 2, versions 1-40): data encoding, module matrix with masking, and drawing.
#pragma once

#include <cstdint>

#include "barcode/engine/bit_string.h"
#include "barcode/engine/buffer_object.h"
#include "barcode/engine/int_array.h"
#include "platform/win32.h"

class CbcHDC;

enum QrMode : int32_t {
  kQrAlphanumeric = 0,
  kQrByte = 1,
  kQrNumeric = 2,
  kQrKanji = 3,
  kQrMixed = 4,
};

enum QrLevel : int32_t { kQrLevelL = 0, kQrLevelM = 1, kQrLevelQ = 2, kQrLevelH = 3 };

// A Shift JIS double byte that QR Code's Kanji mode takes (first byte * 256 + second byte).
bool IsQrKanjiCode(int code);
bool IsQrAlphanumeric(int code);

// Segment encoders: each appends one segment (mode indicator, count, data) for up to count
// codes from start and answers the position after the codes it took. Numeric, alphanumeric and
// Kanji stop at the first code outside their set; byte takes all count codes (a paired Shift
// JIS code as its two bytes).
int EncodeNumericSegment(const CIntArray& codes, int start, int count, int version,
                         CBitString* bits);
// In an FNC1 symbol a single "%" stands for the field separator: with fnc1 set, a "%" of the
// data is written twice (and counted twice), so that it reads back as itself.
int EncodeAlphanumericSegment(const CIntArray& codes, int start, int count, int version,
                              CBitString* bits, bool fnc1 = false);
int EncodeByteSegment(const CIntArray& codes, int start, int count, int version, CBitString* bits);
int EncodeKanjiSegment(const CIntArray& codes, int start, int count, int version,
                       CBitString* bits);

// The BCH-coded version information (versions 7-40) and format information (level, mask).
int QrVersionInformation(int version);
int QrFormatInformation(int level, int mask);

// Check codewords of one block (Reed-Solomon over GF(256), 0x11D, roots alpha^0 ...).
bool ComputeQrEcc(const int* data, int dataCount, int* check, int checkCount);

class CQREncoder {
 public:
  // Sentinels of ScanRun: outside every code value and distinct.
  static constexpr int kScanLimit = 0x10000;
  static constexpr int kScanEnd = 0x10001;

  CQREncoder() = default;
  virtual ~CQREncoder() = default;

  int Encode(const CIntArray& codes, int requestedVersion);
  int BuildBitStream(const CIntArray& codes, CBitString* bits);
  int MakeCodewords(const CBitString& bits);
  // Writes the segments of the mixed mode for the version group of m_version.
  int EncodeMixedModes(const CIntArray& codes, CBitString* bits);
  int ScanRun(const CIntArray& codes, int start, int limit, bool alphanumeric) const;

  int32_t m_version = 1;
  int32_t m_level = kQrLevelM;
  int32_t m_mode = kQrMixed;
  int32_t m_fnc1 = 0;
  int32_t m_applicationIndicator = 0;
  CIntArray m_codewords;
  int32_t m_result = 0;
  int32_t m_modules = 21;

 private:
  int EncodeSingleMode(const CIntArray& codes, CBitString* bits);
  // The stream starts with an FNC1 indicator (first or second position).
  bool HasFnc1() const { return m_fnc1 == 1 || m_fnc1 == 2; }
};

// Cell values of the matrix; a module is dark when its value is odd.
enum QrCell : int32_t {
  kCellEmpty = 0,
  kCellData = 2,
  kCellFinder = 4,
  kCellAlignment = 8,
  kCellTiming = 16,
  kCellFormat = 32,
  kCellFormatReserved = 34,
  kCellVersion = 64,
};

class CQRMatrix {
 public:
  static constexpr int kMaxSide = 177;

  CQRMatrix() = default;
  virtual ~CQRMatrix() = default;

  void Init(int width, int height);
  // The sizes, cells in use and mask of another matrix.
  void CopyFrom(const CQRMatrix& other);
  void Build(int version, const CIntArray& codewords, int level);
  void PlaceFunctionPatterns(int version);
  void PlaceData(const CIntArray& codewords);
  int ChooseMask() const;
  void ApplyBestMask(int level);
  // Writes the format information of the level and mask and applies the mask to the matrix.
  void ApplyMaskWithFormat(int level, int mask);
  // The penalty score of the matrix with the mask applied (format areas as they are).
  int Penalty(int mask) const;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Cell(int x, int y) const { return m_grid[x][y]; }
  bool IsDark(int x, int y) const { return (m_grid[x][y] & 1) != 0; }
  int Mask() const { return m_mask; }

 private:
  void Set(int x, int y, int value) {
    if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_grid[x][y] = value;
  }
  bool IsSet(int x, int y) const { return m_grid[x][y] != kCellEmpty; }

  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_mask = 0;
  int32_t m_grid[kMaxSide][kMaxSide];  // the width x height cells in use are cleared by Init
};

class CQRCode {
 public:
  CQRCode(const char* data, int mode, int level, int moduleSize, int quietZone, int version,
          int fnc1, int kanji, int rotation);
  virtual ~CQRCode() = default;
  CQRCode(const CQRCode&) = delete;
  CQRCode& operator=(const CQRCode&) = delete;

  int Generate();
  // Codes of the data: bytes, with Kanji pairing on also Shift JIS double bytes.
  void SplitKanjiPairs(CIntArray* codes) const;
  // Draws the symbol with its top-left corner (in its own axes) at the origin, turned by the
  // rotation as every other symbol is.
  void Paint(CbcHDC* surface, int x, int y);
  // Side of the symbol with its quiet zone, device units.
  int Side() const { return m_modules * m_moduleSize + 2 * m_quietZone; }

  CBufferObject m_data;
  int32_t m_kanji = 0;
  int32_t m_error = 0;
  int32_t m_quietZone = 0;
  int32_t m_rotation = 0;
  int32_t m_modules = 21;
  int32_t m_moduleSize = 4;
  COLORREF m_dark = RGB(0, 0, 0);
  COLORREF m_light = RGB(255, 255, 255);
  int32_t m_version = 1;
  CQREncoder m_encoder;
  CQRMatrix m_matrix;
};
