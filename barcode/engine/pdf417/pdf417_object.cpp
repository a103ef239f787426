// Build and draw of the PDF417 family in the symbol object.
#include <cstring>
#include <memory>
#include <new>

#include "barcode/engine/bar_batch.h"
#include "barcode/engine/barcode_object.h"
#include "barcode/engine/pdf417/pdf417_symbol.h"
#include "barcode/frontend/CbcHDC.h"
#include "common/log.h"

namespace {

pdf417::Variant VariantOf(int32_t type) {
  if (type == kTypePdf417Truncated) return pdf417::Variant::kTruncated;
  if (type == kTypeMicroPdf417) return pdf417::Variant::kMicro;
  return pdf417::Variant::kFull;
}

// True when row holds a bar run of exactly [start, end): bars there, spaces (or the edge) on
// both sides.
bool SameRun(const uint8_t* row, int width, int start, int end) {
  if (start > 0 && row[start - 1]) return false;
  if (end < width && row[end]) return false;
  for (int i = start; i < end; ++i)
    if (!row[i]) return false;
  return true;
}

// Draws module rows (1 a bar), each rowHeight high, one rectangle per run of bars; a run that
// recurs unchanged in the rows below (the start and stop patterns) is drawn once, as tall as
// all of them, which paints the same pixels with fewer calls.
void DrawModuleRows(CBarcodeObject* symbol, CbcHDC* surface, const uint8_t* modules, int rows,
                    int width, int module, int rowHeight) {
  for (int row = 0; row < rows; ++row) {
    const uint8_t* line = modules + static_cast<size_t>(row) * width;
    int i = 0;
    while (i < width) {
      if (!line[i]) {
        ++i;
        continue;
      }
      int end = i;
      while (end < width && line[end]) ++end;
      if (row == 0 || !SameRun(line - width, width, i, end)) {
        int last = row + 1;
        while (last < rows && SameRun(modules + static_cast<size_t>(last) * width, width, i, end)) ++last;
        symbol->DrawBar(surface, i * module, row * rowHeight, (end - i) * module,
                        (last - row) * rowHeight);
      }
      i = end;
    }
  }
}

}  // namespace

void CBarcodeObject::BuildPdf417(const SymbolParams& params, const char* data) {
  m_error = 0;
  m_textFont = nullptr;
  m_params = params;
  m_type = params.barCodeType;
  m_rotation = params.rotation;
  const char* bytes = data ? data : "";
  m_data.Assign(bytes);
  if (m_rotation < 0 || m_rotation > 3) {
    m_error = kErrRotation;
    return;
  }
  if (params.pdfSecurity < 0 || params.pdfSecurity > 8) {
    m_error = kErrPdfSecurity;
    return;
  }
  if (params.moduleWidth < 1) {  // nothing would be drawn
    m_error = kErrModuleWidth;
    return;
  }
  const int length = static_cast<int>(std::strlen(bytes));
  if (LogLevel() == 42 && LogWouldWrite(42))
    LogLine(42, "PDF 417 input data: \"%*.*s\"\n", length, length, bytes);

  m_pdf417.reset(new (std::nothrow) pdf417::Symbol);
  if (!m_pdf417) {
    m_error = kErrDataTooLong;
    return;
  }
  const int error = pdf417::BuildSymbol(reinterpret_cast<const unsigned char*>(bytes), length,
                                        VariantOf(m_type), params.pdfSecurity, params.forcedRow,
                                        params.forcedCol, m_pdf417.get());
  if (error) {
    m_error = error;
    m_pdf417.reset();
    return;
  }
  const int m = params.moduleWidth;
  m_moduleWidth = m;
  m_barHeight = (m_type == kTypeMicroPdf417 ? 2 : 3) * m;
  m_rowCount = m_pdf417->Rows();
  m_width = m_pdf417->RowModules() * m;
  m_height = m_pdf417->Rows() * m_barHeight;
  m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 0;
}

void CBarcodeObject::DrawPdf417(CbcHDC* surface, int x, int y, int anchor) {
  if (!m_pdf417) return;
  HBRUSH brush = surface->CreateSolidBrush(static_cast<COLORREF>(m_params.color));
  HGDIOBJ previous = brush ? surface->SelectObject(brush) : nullptr;
  ComputeAnchorOrigin(x, y, anchor);
  const int rows = m_pdf417->Rows(), width = m_pdf417->RowModules();
  std::unique_ptr<uint8_t[]> modules(new (std::nothrow) uint8_t[static_cast<size_t>(rows) * width]);
  if (!modules) {
    m_drawError = kErrDataTooLong;
  } else {
    for (int row = 0; row < rows; ++row) m_pdf417->WriteRow(row, modules.get() + static_cast<size_t>(row) * width);
    // The bars go to the surface together, while the brush is selected.
    CBarBatch bars(surface, PATCOPY);
    m_barBatch = &bars;
    DrawModuleRows(this, surface, modules.get(), rows, width, m_moduleWidth, m_barHeight);
    m_barBatch = nullptr;
    if (!bars.Flush()) m_drawError = kErrInvalidSurface;
  }
  if (brush) {
    surface->SelectObject(static_cast<HBRUSH>(previous));
    surface->DeleteObject(brush);
  }
}
