// Data Matrix ECC 200: encodation of the data into codewords, size choice, error correction,
// module placement and drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "barcode/engine/int_array.h"
#include "platform/win32.h"

class CbcHDC;
class CBarcodeObject;

// Base of the matrix symbols drawn by the engine.
class DMBasisBarCode {
 public:
  virtual ~DMBasisBarCode() = default;
  virtual void Paint(CbcHDC* /*surface*/, CBarcodeObject* /*symbol*/) {}

  COLORREF m_background = 0xFFFFFF;
  int32_t m_error = 0;
  int32_t m_rotation = 0;
};

// Encodations (DME values and the encoder's current encodation).
enum DataMatrixEncodation : int {
  kDmAscii = 0,
  kDmC40 = 1,
  kDmText = 2,
  kDmBase256 = 3,
  kDmNone = 4,
  kDmAuto = 5,
};

class CDataMatrix : public DMBasisBarCode {
 public:
  // The data as bytes (no terminator needed), the DME, DMF and DMM values, the module size in
  // device units and the rotation.
  CDataMatrix(const char* data, int length, int encodation, int format, int quietZone,
              int moduleSize, int rotation);
  ~CDataMatrix() override;
  CDataMatrix(const CDataMatrix&) = delete;
  CDataMatrix& operator=(const CDataMatrix&) = delete;

  void Paint(CbcHDC* surface, CBarcodeObject* symbol) override;

  // Builds the module matrix; on failure m_error holds the engine error.
  bool Generate();
  bool EncodeSymbol();

  // Encoders: each appends at the output position and advances the input position. False when
  // the codeword array is full.
  bool EncodeAscii(int count);
  bool EncodeC40Text(bool text, bool latch, bool stop);
  bool EncodeBase256(bool check);
  bool EncodeCodewords();
  int LookAhead(int encodation, int position) const;

  // A size holds the codewords: the module matrix can be built.
  bool HasSize() const { return m_sizeIndex >= 0; }
  // Error correction, interleaving and placement; done once, on the first paint (a measure
  // needs only the size).
  bool BuildMatrix();
  // Dark module at symbol row r, column c (row 0 at the top).
  bool Module(int row, int column);

  // Data codewords of the encodation (before the size choice and padding) and their count.
  const CIntArray& Codewords() const { return m_codewords; }
  int CodewordCount() const { return m_count; }

  static constexpr int kMaxCodewords = 6000;
  // The largest symbol: its side, 64-bit words of one of its rows, data and check words.
  static constexpr int kMaxRows = 144;
  static constexpr int kMaxWordsPerRow = 3;
  static constexpr int kMaxStreamWords = 1558 + 10 * 62;

  // Symbol geometry.
  int m_rows = 0, m_columnsCount = 0;
  int m_regionRows = 0, m_regionColumns = 0;
  int m_regions = 0;
  int m_mappingRows = 0, m_mappingColumns = 0;
  int m_dataCodewords = 0, m_dataPerBlock = 0, m_checkPerBlock = 0, m_blocks = 0;
  int m_sizeIndex = -1;

  int m_originX = 0, m_originY = 0;
  int32_t m_moduleSize = 8;
  int32_t m_encodationOption = kDmAuto;
  int32_t m_formatOption = -1;
  int32_t m_quietZone = 0;
  int m_currentEncodation = kDmAscii;
  int m_pending = 0;

 private:
  bool Put(int value);
  int C40Values(int c, bool text, int* values) const;
  bool ChooseSize();
  void Pad();
  // Data and check words in placement order; their count, 0 when they cannot be made.
  int BuildStream(int* out) const;
  void BuildModuleMatrix(const int* words, int count);
  void TraceCodewords() const;

  int m_length = 0;     // characters of the data
  CIntArray m_characters;
  CIntArray m_codewords;
  int m_count = 0;      // output position
  int m_position = 0;   // input position
  bool m_overflow = false;
  // The modules as rows of bits (column c in word c / 64, bit c % 64), 1 where dark; empty until
  // built. Bits in one block: a print meets memory its host's page has evicted, and every line
  // it touches is fetched again.
  std::vector<uint64_t> m_modules;
};

// Check codewords of one block (data first, then check words written behind it).
bool ComputeDataMatrixEcc(int* block, int dataCount, int checkCount);

// ECC 200 placement: fills `mapping` (rows x columns) with 10 x codeword number (1-based) + bit
// number (1 = most significant), or 1 / 0 for the dark / light fixed corner modules.
void PlaceCodewords(int* mapping, int rows, int columns);
