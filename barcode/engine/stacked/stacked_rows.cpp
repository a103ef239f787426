// Stacked-row build and drawing of Code 16K and Code 49, and the kept lines any stacked symbol
// draws from.
#include "barcode/engine/stacked/stacked_rows.h"

#include <cstring>

#include "barcode/engine/bar_batch.h"
#include "barcode/engine/barcode_object.h"
#include "barcode/engine/linear/bar_row.h"
#include "barcode/engine/linear/linear_internal.h"
#include "barcode/engine/stacked/stacked_encoders.h"
#include "barcode/frontend/CbcHDC.h"

using linear_detail::EmitRun;

void StackedRows::Clear() {
  lines_.clear();
  bits_.clear();
  widthModules_ = 0;
  heightPixels_ = 0;
}

bool StackedRows::AddBarRowLine(int modules, int height) {
  if (LineCount() >= kMaxLines || modules < 0 || modules > BarRowModuleCount) return false;
  if (lines_.empty()) {
    // Room for the 33 lines of the tallest Code 16K symbol without growing on the way.
    lines_.reserve(33);
    bits_.reserve(33 * static_cast<size_t>((modules + 7) / 8));
  }
  Line line;
  line.modules = modules;
  line.height = height;
  line.offset = static_cast<int>(bits_.size());
  const int bytes = (modules + 7) / 8;
  bits_.insert(bits_.end(), BarRow, BarRow + bytes);
  lines_.push_back(line);
  if (modules > widthModules_) widthModules_ = modules;
  heightPixels_ += height;
  return true;
}

bool StackedRows::Module(int line, int module) const {
  const Line& l = lines_[line];
  if (module < 0 || module >= l.modules) return false;
  return (bits_[l.offset + module / 8] >> (module % 8)) & 1u;
}

namespace {

// The first module from `from` on that is a bar (bar) or a space (!bar), or n when none is;
// a byte at a time where it can.
int NextModule(const uint8_t* bytes, int n, int from, bool bar) {
  while (from < n) {
    unsigned byte = bar ? bytes[from >> 3] : static_cast<uint8_t>(~bytes[from >> 3]);
    byte >>= (from & 7);
    if (byte) {
      from += __builtin_ctz(byte);
      return from < n ? from : n;
    }
    from = (from | 7) + 1;
  }
  return n;
}

}  // namespace

bool StackedRows::Draw(const BarPlacement& place, CBarBatch* bars, int moduleWidth) const {
  bool ok = true;
  int y = 0;
  for (const Line& l : lines_) {
    const uint8_t* bytes = bits_.data() + l.offset;
    for (int m = NextModule(bytes, l.modules, 0, true); m < l.modules;) {
      const int end = NextModule(bytes, l.modules, m, false);
      POLYPATBLT r;
      if (place.Place(m * moduleWidth, y, (end - m) * moduleWidth, l.height, &r) && !bars->Add(r)) ok = false;
      m = NextModule(bytes, l.modules, end, true);
    }
    y += l.height;
  }
  return ok;
}

void EmitStackedFullLine() { EmitRun(true, kStackedLineModules); }

int EmitStackedLine(int line, int rows, void (*emitRow)(int row), int* error) {
  if (rows == 0 || line > 2 * rows) {
    *error = kErrTooMuchData;
    return kErrTooMuchData;
  }
  ResetBarRow();
  if (line % 2 == 1) {
    emitRow(line / 2);
    return 0;
  }
  if (line == 0 || line == 2 * rows) {
    EmitStackedFullLine();
    return line == 0 ? 0 : kLastStackedLine;
  }
  EmitStackedSeparatorLine();
  return 0;
}

void EmitStackedSeparatorLine() {
  EmitRun(false, kStackedLeadingSpace);
  EmitRun(true, kStackedLineModules - kStackedLeadingSpace - 1);
  EmitRun(false, 1);
}

void EmitStackedRowLead() { EmitRun(false, kStackedLeadingSpace); }

void CBarcodeObject::BuildStacked(const SymbolParams& params, const char* data) {
  if (!data) data = "";
  m_error = 0;
  m_textFont = nullptr;
  m_data.Assign(data);
  m_text.Assign("");
  m_params = params;
  m_type = params.barCodeType;
  m_rotation = params.rotation;
  m_moduleWidth = params.moduleWidth;
  m_barHeight = params.barHeight;
  m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 0;
  m_width = m_height = 0;
  m_rowCount = 0;
  m_stackedRows.Clear();
  if (params.rotation < 0 || params.rotation > 3) m_error = kErrRotation;  // the build goes on
  if (params.moduleWidth < 1) {  // nothing would be drawn
    m_error = kErrModuleWidth;
    return;
  }

  const bool code49 = m_type == kTypeCode49;
  const size_t length = std::strlen(data);
  if (length == 0) {
    m_error = kErrNoData;
    return;
  }
  if (length > static_cast<size_t>(code49 ? kCode49MaxData : kCode16KMaxData)) {
    m_error = kErrTooMuchData;
    return;
  }
  if (!code49) {
    Code128CodeSet = m_type == kTypeCode16KA ? 1 : m_type == kTypeCode16KB ? 2
                   : m_type == kTypeCode16KC ? 3 : 0;
  }
  auto encode = [&](int line, int* error) {
    return code49 ? EncodeCode49Line(line, data, error) : EncodeCode16KLine(line, data, error);
  };

  int error = 0;
  const int rows = encode(-1, &error);
  if (rows <= 0) {
    m_error = error ? error : kErrTooMuchData;
    return;
  }
  m_rowCount = rows;
  for (int line = 0;; ++line) {
    error = 0;
    const int answer = encode(line, &error);
    if (answer != 0 && answer != kLastStackedLine) {
      m_error = error ? error : kErrTooMuchData;
      m_stackedRows.Clear();
      return;
    }
    const int height = (line % 2 == 0) ? m_moduleWidth : m_barHeight;
    if (BarRowOverflow || !m_stackedRows.AddBarRowLine(kStackedLineModules, height)) {
      m_error = kErrTooMuchData;
      m_stackedRows.Clear();
      return;
    }
    if (answer == kLastStackedLine) break;
  }

  // Sizes stay far inside the int range of the sums the drawing and the measure make.
  const long long width = static_cast<long long>(kStackedLineModules) * m_moduleWidth;
  const long long height = static_cast<long long>(rows + 1) * m_moduleWidth +
                           static_cast<long long>(rows) * m_barHeight;
  if (width > kMaxSymbolWidth || height > kMaxSymbolWidth || width < 0 || height < 0) {
    m_error = kErrTooMuchData;
    return;
  }
  m_width = static_cast<int32_t>(width);
  m_height = static_cast<int32_t>(height);
}

void CBarcodeObject::DrawStacked(CbcHDC* surface, int x, int y, int anchor) {
  HBRUSH brush = surface->CreateSolidBrush(static_cast<COLORREF>(m_params.color));
  HGDIOBJ previousBrush = brush ? surface->SelectObject(brush) : nullptr;
  ComputeAnchorOrigin(x, y, anchor);
  // The bars go to the surface together, while the brush is selected.
  CBarBatch bars(surface, PATCOPY);
  const bool added = m_stackedRows.Draw(PlacementOfBars(surface), &bars, m_moduleWidth);
  if (!bars.Flush() || !added) m_drawError = kErrInvalidSurface;
  m_penY = m_stackedRows.HeightPixels();
  if (brush) {
    surface->SelectObject(static_cast<HBRUSH>(previousBrush));
    surface->DeleteObject(brush);
  }
}
