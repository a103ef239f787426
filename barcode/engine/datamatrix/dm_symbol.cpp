// Data Matrix symbol: size choice, padding, Reed-Solomon blocks and interleaving, the module
// matrix with its region frames, and the symbol object's build and draw entries.
#include "barcode/engine/datamatrix/dm_symbol.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "barcode/engine/bar_batch.h"
#include "barcode/engine/barcode_object.h"
#include "barcode/engine/datamatrix/dm_tables.h"
#include "barcode/engine/reed_solomon.h"
#include "barcode/frontend/CbcHDC.h"
#include "common/log.h"

namespace {

constexpr DWORD kPatCopy = 0x00F00021;
// A symbol side may not pass what the measure result can report.
constexpr int64_t kMaxSideDevice = 0x7FFF;

// The placement depends on the size alone: worked out once per size.
const std::vector<int>& PlacementOfSize(int index) {
  static std::once_flag once[kDataMatrixSizeCount];
  static std::vector<int> placements[kDataMatrixSizeCount];
  std::call_once(once[index], [index] {
    const DataMatrixSize& s = kDataMatrixSizes[index];
    const int rows = s.regionRows * s.regionsVertical, columns = s.regionColumns * s.regionsHorizontal;
    placements[index].resize(static_cast<size_t>(rows) * columns);
    PlaceCodewords(placements[index].data(), rows, columns);
  });
  return placements[index];
}

}  // namespace

bool ComputeDataMatrixEcc(int* block, int dataCount, int checkCount) {
  return ReedSolomonEncode(DataMatrixField(), 1, block, dataCount, block + dataCount, checkCount);
}

CDataMatrix::CDataMatrix(const char* data, int length, int encodation, int format, int quietZone,
                         int moduleSize, int rotation)
    : m_moduleSize(moduleSize), m_encodationOption(encodation), m_formatOption(format),
      m_quietZone(quietZone), m_text(data, length), m_readCopy(data, length) {
  m_rotation = rotation;
}

CDataMatrix::~CDataMatrix() = default;

bool CDataMatrix::Generate() {
  m_error = 0;
  m_length = m_readCopy.Length();
  if (m_length == 0) {
    m_error = kErrNoData;
    return false;
  }
  if (!m_characters.SetSize(m_length, -1)) {
    m_error = kErrDataTooLong;
    return false;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_readCopy.CStr());
  int* chars = m_characters.GetData();
  for (int i = 0; i < m_length; ++i) chars[i] = bytes[i];
  if (!EncodeSymbol()) {
    if (m_error == 0) m_error = kErrDataTooLong;
    return false;
  }
  return true;
}

bool CDataMatrix::EncodeSymbol() {
  m_modules.clear();
  m_sizeIndex = -1;
  m_count = 0;
  m_position = 0;
  m_pending = 0;
  m_overflow = false;
  if (!m_codewords.SetSize(std::min(kMaxCodewords, 2 * m_length + 16), -1)) return false;
  bool ok = true;
  switch (m_encodationOption) {
    case kDmAscii: ok = EncodeAscii(m_length); m_currentEncodation = kDmAscii; break;
    case kDmC40:
    case kDmText:
      ok = EncodeC40Text(m_encodationOption == kDmText, true, false);
      m_currentEncodation = m_encodationOption;
      break;
    case kDmBase256: ok = EncodeBase256(false); m_currentEncodation = kDmBase256; break;
    case kDmNone:
      for (int i = 0; i < m_length && ok; ++i) ok = Put(m_characters.GetAt(i));
      m_currentEncodation = kDmNone;
      break;
    default: ok = EncodeCodewords(); break;
  }
  if (LogLevel() == 42 && LogWouldWrite(42)) TraceCodewords();
  if (!ok || m_overflow) return false;
  if (!ChooseSize()) return false;
  if (m_codewords.GetSize() < m_dataCodewords && !m_codewords.SetSize(m_dataCodewords, -1)) {
    m_sizeIndex = -1;
    return false;
  }
  Pad();
  return true;
}

bool CDataMatrix::BuildMatrix() {
  if (!m_modules.empty()) return true;
  if (!HasSize()) return false;
  CIntArray stream;
  if (!BuildStream(&stream)) return false;
  BuildModuleMatrix(stream);
  return !m_modules.empty();
}

bool CDataMatrix::ChooseSize() {
  int* cw = m_codewords.GetData();
  const bool c40Text = m_currentEncodation == kDmC40 || m_currentEncodation == kDmText;
  int row = 0;
  if (m_formatOption >= 0 && m_formatOption < kDataMatrixSizeCount &&
      kDataMatrixSizes[m_formatOption].dataCodewords >= m_count)
    row = m_formatOption;
  while (m_count > kDataMatrixSizes[row].dataCodewords) {
    // C40/Text one codeword over: the closing unlatch may go when the symbol ends with the data.
    if (c40Text && kDataMatrixSizes[row].dataCodewords == m_count - 1) {
      if (m_pending == 1 && m_count >= 2 && cw[m_count - 2] == kDmUnlatch) {
        cw[m_count - 2] = cw[m_count - 1];
        --m_count;
        break;
      }
      if (m_pending == 0 && cw[m_count - 1] == kDmUnlatch) {
        --m_count;
        break;
      }
    }
    if (++row >= kDataMatrixSizeCount) return false;
  }
  if (c40Text && m_pending == 0 && m_count == kDataMatrixSizes[row].dataCodewords &&
      cw[m_count - 1] == kDmUnlatch)
    cw[m_count - 1] = kDmPad;

  const DataMatrixSize& s = kDataMatrixSizes[row];
  m_sizeIndex = row;
  m_rows = s.rows;
  m_regionRows = s.regionRows;
  m_regionColumns = s.regionColumns;
  m_regions = s.regionsHorizontal * s.regionsVertical;
  m_mappingRows = s.regionRows * s.regionsVertical;
  m_mappingColumns = s.regionColumns * s.regionsHorizontal;
  m_dataCodewords = s.dataCodewords;
  m_checkPerBlock = s.checkPerBlock;
  m_blocks = s.blocks;
  m_dataPerBlock = (s.dataCodewords + s.blocks - 1) / s.blocks;
  m_columnsCount = s.columns;
  return true;
}

void CDataMatrix::Pad() {
  int* cw = m_codewords.GetData();
  for (int i = m_count; i < m_dataCodewords; ++i) {
    if (i == m_count) {
      cw[i] = kDmPad;
    } else {
      const int p = i + 1;
      int r = kDmPad + ((149 * p) % 253) + 1;
      cw[i] = r > 254 ? r - 254 : r;
    }
  }
}

bool CDataMatrix::BuildStream(CIntArray* stream) const {
  const int blocks = m_blocks, check = m_checkPerBlock;
  const int* cw = m_codewords.GetData();
  int block[10][255];
  int length[10];
  for (int b = 0; b < blocks; ++b) {
    const int data = (m_dataCodewords - b + blocks - 1) / blocks;
    for (int j = 0; j < data; ++j) block[b][j] = cw[j * blocks + b];
    if (!ComputeDataMatrixEcc(block[b], data, check)) return false;
    length[b] = data + check;
  }
  if (!stream->SetSize(m_dataCodewords + blocks * check, -1)) return false;
  int* out = stream->GetData();
  int n = 0;
  for (int j = 0; j < length[0]; ++j) {
    for (int b = 0; b < blocks; ++b) {
      if (j < length[b]) out[n++] = block[b][j];
    }
  }
  return n == stream->GetSize();
}

void CDataMatrix::DrawRegionFrame(int top, int left, int height, int width) {
  const size_t columns = static_cast<size_t>(m_columnsCount);
  uint8_t* topRow = &m_modules[static_cast<size_t>(top) * columns + static_cast<size_t>(left)];
  uint8_t* bottomRow = topRow + static_cast<size_t>(height - 1) * columns;
  for (int x = 0; x < width; ++x) {
    bottomRow[x] = 1;
    if (x % 2 == 0) topRow[x] = 1;
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = topRow + static_cast<size_t>(y) * columns;
    row[0] = 1;
    if (y % 2 == 1) row[width - 1] = 1;
  }
}

void CDataMatrix::BuildModuleMatrix(const CIntArray& stream) {
  const DataMatrixSize& s = kDataMatrixSizes[m_sizeIndex];
  try {
    m_modules.assign(static_cast<size_t>(s.rows) * static_cast<size_t>(s.columns), 0);
  } catch (const std::bad_alloc&) {
    m_modules.clear();
    return;
  }
  for (int v = 0; v < s.regionsVertical; ++v) {
    for (int h = 0; h < s.regionsHorizontal; ++h) {
      DrawRegionFrame(v * (m_regionRows + 2), h * (m_regionColumns + 2), m_regionRows + 2,
                      m_regionColumns + 2);
    }
  }
  const std::vector<int>& mapping = PlacementOfSize(m_sizeIndex);
  const int* words = stream.GetData();
  const int wordCount = stream.GetSize();
  for (int r = 0; r < m_mappingRows; ++r) {
    uint8_t* row = &m_modules[static_cast<size_t>(r + 1 + 2 * (r / m_regionRows)) * static_cast<size_t>(s.columns)];
    const int* entries = &mapping[static_cast<size_t>(r) * m_mappingColumns];
    for (int c = 0; c < m_mappingColumns; ++c) {
      const int entry = entries[c];
      bool dark = entry == 1;
      if (entry >= 10) {
        const int k = entry / 10 - 1, bit = entry % 10;
        dark = k < wordCount && ((words[k] >> (8 - bit)) & 1);
      }
      if (dark) row[c + 1 + 2 * (c / m_regionColumns)] = 1;
    }
  }
}

bool CDataMatrix::Module(int row, int column) {
  if (!BuildMatrix() || row < 0 || row >= m_rows || column < 0 || column >= m_columnsCount) return false;
  return m_modules[static_cast<size_t>(row) * static_cast<size_t>(m_columnsCount) + static_cast<size_t>(column)] != 0;
}

void CDataMatrix::Paint(CbcHDC* surface, CBarcodeObject* symbol) {
  surface->SetBkColor(m_background);
  if (m_length == 0 || !BuildMatrix()) return;
  if (m_rotation < 0 || m_rotation > 3) {
    m_error = kErrRotation;
    return;
  }
  const int m = m_moduleSize, x0 = m_originX, y0 = m_originY;
  const int rows = m_rows, columns = m_columnsCount;
  // Each fill costs the surface far more than the module grid: the dark modules go out as
  // rectangles of a greedy cover, each a run along a row grown down while the rows below hold it
  // (a module may be filled twice). Per module: how many dark modules run from it to the right
  // (0 when light), and whether a fill has covered it.
  std::vector<int16_t> run(static_cast<size_t>(rows) * columns);
  std::vector<unsigned char> covered(run.size());
  for (int r = 0; r < rows; ++r) {
    const size_t line = static_cast<size_t>(r) * columns;
    for (int c = columns - 1; c >= 0; --c) {
      const size_t at = line + c;
      run[at] = m_modules[at] ? static_cast<int16_t>(c + 1 < columns ? run[at + 1] + 1 : 1) : 0;
    }
  }
  // The rectangles go to the surface together.
  CBarBatch fills(surface, kPatCopy);
  bool refused = false;
  for (int r = 0; r < rows; ++r) {
    const size_t line = static_cast<size_t>(r) * columns;
    for (int c = 0; c < columns; ++c) {
      if (!run[line + c] || covered[line + c]) continue;
      const int length = run[line + c];
      int bottom = r + 1;
      for (size_t below = line + columns + c; bottom < rows && run[below] >= length; below += columns) {
        std::memset(&covered[below], 1, static_cast<size_t>(length));
        ++bottom;
      }
      const int x = c * m, y = r * m, w = length * m, h = (bottom - r) * m;
      int left, top, width = w, height = h;
      switch (m_rotation) {
        case 0: left = x0 + x; top = y0 + y; break;
        case 1: left = x0 + y; top = y0 - x - w; width = h; height = w; break;
        case 2: left = x0 - x - w; top = y0 - y - h; break;
        default: left = x0 - y - h; top = y0 + x; width = h; height = w; break;
      }
      if (!fills.Add(left, top, width, height)) refused = true;
      c += length - 1;
    }
  }
  if (!fills.Flush()) refused = true;
  if (refused && symbol) symbol->m_drawError = kErrInvalidSurface;
}

void CBarcodeObject::BuildDataMatrix(const SymbolParams& params, const char* data) {
  if (!data) data = "";
  m_error = 0;
  m_params = params;
  m_type = params.barCodeType;
  m_rotation = params.rotation;
  m_data.Assign(data);
  m_width = m_height = 0;
  if (params.rotation < 0 || params.rotation > 3) {
    m_error = kErrRotation;
    return;
  }
  if (params.DME < 0 || params.DME > 5) {
    m_error = kErrDmEncodation;
    return;
  }
  if (params.DMF < -1 || params.DMF > 29) {
    m_error = kErrDmFormat;
    return;
  }
  const int module = params.moduleWidth;
  if (module < 1 || module > kMaxSideDevice / 8) {
    m_error = kErrDmModuleSize;
    return;
  }
  delete m_dataMatrix;
  m_dataMatrix = new (std::nothrow) CDataMatrix(data, static_cast<int>(std::strlen(data)), params.DME,
                                                params.DMF, params.DMM, module, params.rotation);
  if (!m_dataMatrix) {
    m_error = kErrDataTooLong;
    return;
  }
  if (!m_dataMatrix->Generate() || m_dataMatrix->m_error) {
    m_error = m_dataMatrix->m_error ? m_dataMatrix->m_error : kErrDataTooLong;
    return;
  }
  const int64_t width = static_cast<int64_t>(m_dataMatrix->m_columnsCount) * module;
  const int64_t height = static_cast<int64_t>(m_dataMatrix->m_rows) * module;
  if (width > kMaxSideDevice || height > kMaxSideDevice) {
    m_error = kErrDmModuleSize;
    return;
  }
  // The symbol's own axes, whatever the rotation: the anchor rule and the bitmap renderer turn it.
  m_width = static_cast<int32_t>(width);
  m_height = static_cast<int32_t>(height);
  m_moduleWidth = module;
  m_barHeight = module;
}

void CBarcodeObject::DrawDataMatrix(CbcHDC* surface, int x, int y, int anchor) {
  HBRUSH brush = surface->CreateSolidBrush(static_cast<COLORREF>(m_params.color));
  HGDIOBJ previous = brush ? surface->SelectObject(brush) : nullptr;
  ComputeAnchorOrigin(x, y, anchor);
  if (m_dataMatrix) {
    m_dataMatrix->m_originX = m_originX;
    m_dataMatrix->m_originY = m_originY;
    m_dataMatrix->Paint(surface, this);
    if (m_dataMatrix->m_error) m_error = m_dataMatrix->m_error;
  }
  if (brush) {
    surface->SelectObject(static_cast<HBRUSH>(previous));
    surface->DeleteObject(brush);
  }
}
