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

// Where the modules of one size go, worked out once per size: the fixed dark modules (region
// frames, the fixed corner) as rows of bits, and for bit b (0 the most significant) of codeword
// k the bit of the symbol that carries it.
struct SizeLayout {
  std::vector<uint64_t> fixed;
  std::vector<uint16_t> bitOf;  // k * 8 + b; kNotPlaced when the sweep left it out
};
constexpr uint16_t kNotPlaced = 0xFFFF;

int WordsPerRow(int columns) { return (columns + 63) / 64; }

inline void SetModule(uint64_t* bits, int words, int row, int column) {
  bits[static_cast<size_t>(row) * words + static_cast<size_t>(column >> 6)] |= uint64_t{1} << (column & 63);
}

const SizeLayout& LayoutOfSize(int index) {
  static std::once_flag once[kDataMatrixSizeCount];
  static SizeLayout layouts[kDataMatrixSizeCount];
  std::call_once(once[index], [index] {
    const DataMatrixSize& s = kDataMatrixSizes[index];
    const int rows = s.regionRows * s.regionsVertical, columns = s.regionColumns * s.regionsHorizontal;
    const int words = WordsPerRow(s.columns);
    SizeLayout& layout = layouts[index];
    layout.fixed.assign(static_cast<size_t>(s.rows) * words, 0);
    // Each region's frame: solid left and bottom edges, alternating top and right edges.
    for (int v = 0; v < s.regionsVertical; ++v) {
      for (int h = 0; h < s.regionsHorizontal; ++h) {
        const int top = v * (s.regionRows + 2), left = h * (s.regionColumns + 2);
        const int height = s.regionRows + 2, width = s.regionColumns + 2;
        for (int x = 0; x < width; ++x) {
          SetModule(layout.fixed.data(), words, top + height - 1, left + x);
          if (x % 2 == 0) SetModule(layout.fixed.data(), words, top, left + x);
        }
        for (int y = 0; y < height; ++y) {
          SetModule(layout.fixed.data(), words, top + y, left);
          if (y % 2 == 1) SetModule(layout.fixed.data(), words, top + y, left + width - 1);
        }
      }
    }
    std::vector<int> mapping(static_cast<size_t>(rows) * columns);
    PlaceCodewords(mapping.data(), rows, columns);
    const int total = s.dataCodewords + s.blocks * s.checkPerBlock;
    layout.bitOf.assign(static_cast<size_t>(total) * 8, kNotPlaced);
    for (int r = 0; r < rows; ++r) {
      const int row = r + 1 + 2 * (r / s.regionRows);
      for (int c = 0; c < columns; ++c) {
        const int column = c + 1 + 2 * (c / s.regionColumns);
        const int entry = mapping[static_cast<size_t>(r) * columns + c];
        if (entry == 1) {
          SetModule(layout.fixed.data(), words, row, column);
        } else if (entry >= 10 && entry / 10 - 1 < total) {
          layout.bitOf[static_cast<size_t>(entry / 10 - 1) * 8 + static_cast<size_t>(entry % 10 - 1)] =
              static_cast<uint16_t>(row * words * 64 + column);
        }
      }
    }
  });
  return layouts[index];
}

// Dark modules from `column` on in a row of bits, up to `columns`.
int RunFrom(const uint64_t* row, int column, int columns) {
  int end = column;
  while (end < columns) {
    const uint64_t gaps = ~row[end >> 6] >> (end & 63);
    if (gaps) {
      end += __builtin_ctzll(gaps);
      break;
    }
    end = (end | 63) + 1;
  }
  return (end < columns ? end : columns) - column;
}

// The first dark module from `from` on that no fill has covered, or columns when none is.
int NextOpen(const uint64_t* dark, const uint64_t* covered, int from, int columns) {
  while (from < columns) {
    const uint64_t open = (dark[from >> 6] & ~covered[from >> 6]) >> (from & 63);
    if (open) return std::min(from + __builtin_ctzll(open), columns);
    from = (from | 63) + 1;
  }
  return columns;
}

// Bits [column, column + length) of a row, one word at a time.
template <typename Visit>
void ForWordsOf(int column, int length, Visit visit) {
  while (length > 0) {
    const int shift = column & 63, n = std::min(length, 64 - shift);
    const uint64_t mask = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << shift;
    visit(column >> 6, mask);
    column += n;
    length -= n;
  }
}

}  // namespace

bool ComputeDataMatrixEcc(int* block, int dataCount, int checkCount) {
  return ReedSolomonEncode(DataMatrixField(), 1, block, dataCount, block + dataCount, checkCount);
}

CDataMatrix::CDataMatrix(const char* data, int length, int encodation, int format, int quietZone,
                         int moduleSize, int rotation)
    : m_moduleSize(moduleSize), m_encodationOption(encodation), m_formatOption(format),
      m_quietZone(quietZone), m_length(length > 0 ? length : 0) {
  m_rotation = rotation;
  // The encoder reads the data as characters; they are taken straight from the caller's bytes.
  if (m_length > 0 && m_characters.SetSize(m_length, -1)) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    int* chars = m_characters.GetData();
    for (int i = 0; i < m_length; ++i) chars[i] = bytes[i];
  }
}

CDataMatrix::~CDataMatrix() = default;

bool CDataMatrix::Generate() {
  m_error = 0;
  if (m_length == 0) {
    m_error = kErrNoData;
    return false;
  }
  if (m_characters.GetSize() != m_length) {
    m_error = kErrDataTooLong;
    return false;
  }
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
  int stream[kMaxStreamWords];
  const int count = BuildStream(stream);
  if (count == 0) return false;
  BuildModuleMatrix(stream, count);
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

int CDataMatrix::BuildStream(int* out) const {
  const int blocks = m_blocks, check = m_checkPerBlock;
  const int total = m_dataCodewords + blocks * check;
  if (total > kMaxStreamWords) return 0;
  const int* cw = m_codewords.GetData();
  if (blocks == 1) {
    // One block is the stream itself: its data, then its check words.
    std::copy(cw, cw + m_dataCodewords, out);
    return ComputeDataMatrixEcc(out, m_dataCodewords, check) ? total : 0;
  }
  int block[10][255];
  int length[10];
  for (int b = 0; b < blocks; ++b) {
    const int data = (m_dataCodewords - b + blocks - 1) / blocks;
    for (int j = 0; j < data; ++j) block[b][j] = cw[j * blocks + b];
    if (!ComputeDataMatrixEcc(block[b], data, check)) return 0;
    length[b] = data + check;
  }
  int n = 0;
  for (int j = 0; j < length[0]; ++j) {
    for (int b = 0; b < blocks; ++b) {
      if (j < length[b]) out[n++] = block[b][j];
    }
  }
  return n == total ? total : 0;
}

void CDataMatrix::BuildModuleMatrix(const int* words, int count) {
  const SizeLayout& layout = LayoutOfSize(m_sizeIndex);
  try {
    m_modules = layout.fixed;
  } catch (const std::bad_alloc&) {
    m_modules.clear();
    return;
  }
  uint64_t* bits = m_modules.data();
  const uint16_t* bitOf = layout.bitOf.data();
  const int placed = std::min(count, static_cast<int>(layout.bitOf.size() / 8));
  for (int k = 0; k < placed; ++k, bitOf += 8) {
    for (int b = 0; b < 8; ++b) {
      const unsigned at = bitOf[b];
      if (((words[k] << b) & 0x80) && at != kNotPlaced) bits[at >> 6] |= uint64_t{1} << (at & 63);
    }
  }
}

bool CDataMatrix::Module(int row, int column) {
  if (!BuildMatrix() || row < 0 || row >= m_rows || column < 0 || column >= m_columnsCount) return false;
  const size_t at = static_cast<size_t>(row) * WordsPerRow(m_columnsCount) + static_cast<size_t>(column >> 6);
  return (m_modules[at] >> (column & 63)) & 1;
}

void CDataMatrix::Paint(CbcHDC* surface, CBarcodeObject* symbol) {
  surface->SetBkColor(m_background);
  if (m_length == 0 || !BuildMatrix()) return;
  if (m_rotation < 0 || m_rotation > 3) {
    m_error = kErrRotation;
    return;
  }
  const int m = m_moduleSize, x0 = m_originX, y0 = m_originY, rotation = m_rotation;
  const int rows = m_rows, columns = m_columnsCount, words = WordsPerRow(columns);
  // The rectangles go to the surface together.
  CBarBatch fills(surface, kPatCopy);
  bool refused = false;
  // A rectangle of `length` modules from column c of row r, `height` rows tall.
  const auto fill = [&](int c, int r, int length, int tall) {
    const int x = c * m, y = r * m, w = length * m, h = tall * m;
    int left, top, width = w, height = h;
    switch (rotation) {
      case 0: left = x0 + x; top = y0 + y; break;
      case 1: left = x0 + y; top = y0 - x - w; width = h; height = w; break;
      case 2: left = x0 - x - w; top = y0 - y - h; break;
      default: left = x0 - y - h; top = y0 + x; width = h; height = w; break;
    }
    if (!fills.Add(left, top, width, height)) refused = true;
  };
  // Each fill costs the surface far more than the module grid: the dark modules go out as
  // rectangles of a greedy cover, each a run along a row grown down while the rows below hold it
  // (a module may be filled twice). The modules a fill has covered, as rows of bits.
  // Only the symbol's own rows are cleared: a print meets a stack its host's page has evicted.
  uint64_t covered[kMaxRows * kMaxWordsPerRow];
  std::fill_n(covered, static_cast<size_t>(rows) * words, uint64_t{0});
  const uint64_t* dark = m_modules.data();
  if (words == 1) {
    // Up to 64 columns (nearly every symbol printed): a row is one word, a run one mask.
    for (int r = 0; r < rows; ++r) {
      const uint64_t line = dark[r];
      for (uint64_t open = line & ~covered[r]; open;) {
        const int c = __builtin_ctzll(open);
        const uint64_t rest = ~(line >> c);
        const int length = rest ? __builtin_ctzll(rest) : 64 - c;
        const uint64_t mask = (length == 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1) << c;
        int bottom = r + 1;
        for (; bottom < rows && (dark[bottom] & mask) == mask; ++bottom) covered[bottom] |= mask;
        fill(c, r, length, bottom - r);
        open &= ~mask;
      }
    }
  } else {
    for (int r = 0; r < rows; ++r) {
      const uint64_t* line = dark + static_cast<size_t>(r) * words;
      const uint64_t* done = covered + static_cast<size_t>(r) * words;
      for (int c = NextOpen(line, done, 0, columns), length = 0; c < columns; c = NextOpen(line, done, c + length, columns)) {
        length = RunFrom(line, c, columns);
        // The run's bits, word by word.
        const int firstWord = c >> 6;
        int spanned = 0;
        uint64_t masks[kMaxWordsPerRow];
        ForWordsOf(c, length, [&](int, uint64_t mask) { masks[spanned++] = mask; });
        int bottom = r + 1;
        for (; bottom < rows; ++bottom) {
          const uint64_t* below = dark + static_cast<size_t>(bottom) * words + firstWord;
          bool holds = true;
          for (int k = 0; k < spanned; ++k) holds = holds && (below[k] & masks[k]) == masks[k];
          if (!holds) break;
          uint64_t* cover = covered + static_cast<size_t>(bottom) * words + firstWord;
          for (int k = 0; k < spanned; ++k) cover[k] |= masks[k];
        }
        fill(c, r, length, bottom - r);
      }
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
