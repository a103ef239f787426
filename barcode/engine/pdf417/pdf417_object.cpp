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

// Draws the rows (each rowHeight high) one rectangle per bar; a bar that recurs unchanged in
// the rows below (the start and stop patterns) is drawn once, as tall as all of them, which
// paints the same pixels with fewer calls. A bar stays open while the next row repeats it.
bool DrawBarRows(const BarPlacement& place, CBarBatch* bars, const pdf417::Symbol& pdf, int module, int rowHeight) {
  pdf417::BarRun runs[2][pdf417::kMaxRowRuns];
  int tops[2][pdf417::kMaxRowRuns];
  int open = 0, previousCount = 0;
  bool ok = true;
  const auto draw = [&](const pdf417::BarRun& run, int top, int bottom) {
    POLYPATBLT r;
    if (place.Place(run.start * module, top * rowHeight, (run.end - run.start) * module, (bottom - top) * rowHeight, &r) &&
        !bars->Add(r))
      ok = false;
  };
  const int rows = pdf.Rows();
  for (int row = 0; row < rows; ++row) {
    const pdf417::BarRun* previous = runs[open];
    const int* previousTops = tops[open];
    pdf417::BarRun* current = runs[open ^ 1];
    int* currentTops = tops[open ^ 1];
    const int count = pdf.WriteRowRuns(row, current);
    int p = 0;
    for (int k = 0; k < count; ++k) {
      // Bars of the row above that start further left end there.
      for (; p < previousCount && previous[p].start < current[k].start; ++p) draw(previous[p], previousTops[p], row);
      if (p < previousCount && previous[p].start == current[k].start && previous[p].end == current[k].end) {
        currentTops[k] = previousTops[p++];
      } else {
        currentTops[k] = row;
      }
    }
    for (; p < previousCount; ++p) draw(previous[p], previousTops[p], row);
    previousCount = count;
    open ^= 1;
  }
  for (int p = 0; p < previousCount; ++p) draw(runs[open][p], tops[open][p], rows);
  return ok;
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
  // The bars go to the surface together, while the brush is selected.
  CBarBatch bars(surface, PATCOPY);
  const bool added = DrawBarRows(PlacementOfBars(surface), &bars, *m_pdf417, m_moduleWidth, m_barHeight);
  if (!bars.Flush() || !added) m_drawError = kErrInvalidSurface;
  if (brush) {
    surface->SelectObject(static_cast<HBRUSH>(previous));
    surface->DeleteObject(brush);
  }
}
