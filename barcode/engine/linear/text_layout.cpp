// Human-readable line of the linear symbols: the text font, the text height and the margins the
// text needs around the bars.
#include <cstdlib>
#include <cstring>

#include "barcode/engine/barcode_object.h"
#include "barcode/engine/linear/bar_row.h"
#include "barcode/engine/linear_build.h"
#include "barcode/frontend/CbcHDC.h"

namespace {

bool LeftAligned(int position) { return position == 1 || position == 4; }
bool RightAligned(int position) { return position == 3 || position == 6; }

// As CBufferObject::TrimRight takes them.
bool IsTrailingBlank(char c) { return c == ' ' || c == '\n' || c == '\t'; }

void Raise(int32_t& margin, int value) {
  if (value > margin) margin = value;
}

SIZE MeasureText(CbcHDC* surface, const char* text) {
  SIZE size{};
  if (!surface->GetTextExtent(text, static_cast<int>(std::strlen(text)), &size)) size = SIZE{};
  return size;
}

}  // namespace

void CBarcodeObject::LayoutHumanReadable(CbcHDC* surface) {
  ReleaseTextFont(surface);
  if (m_type == kTypeMaxiCode) {
    SizeMaxiCode(surface);
    return;
  }
  if (IsStackedOrMatrixType(m_type)) return;  // their builders set size and margins
  if (m_type == kTypePostnet) {
    ConvertPostnetGeometry(surface);
    return;
  }

  // No text is shown: no text height, no margins, and no font to make (a font's first use can
  // cost the platform a one-time set-up that a symbol without text should not pay).
  if (m_params.textPosition == 0) {
    m_textHeight = 0;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 0;
    return;
  }

  // Face: the requested one without trailing blanks, else the surface's current face.
  char faceName[LF_FACESIZE] = {};
  size_t faceLength = strnlen(m_params.fontFace, LF_FACESIZE - 1);
  while (faceLength > 0 && IsTrailingBlank(m_params.fontFace[faceLength - 1])) --faceLength;
  if (faceLength == 0) {
    surface->GetTextFace(LF_FACESIZE, faceName);
  } else {
    std::memcpy(faceName, m_params.fontFace, faceLength);
  }
  faceName[LF_FACESIZE - 1] = '\0';

  int height;
  if (m_params.fontHeight == 0) {
    height = MeasureText(surface, "X").cy;
  } else if (m_params.fontHeight > 0) {
    height = m_params.fontHeight;
  } else {
    const int dpi = surface->GetDeviceCaps((m_rotation == 1 || m_rotation == 3) ? LOGPIXELSX : LOGPIXELSY);
    height = MulDiv(m_params.fontHeight, dpi, 72);  // negative: character height
  }

  LOGFONTA lf{};
  lf.lfWidth = 0;
  lf.lfEscapement = m_rotation * 900;
  lf.lfOrientation = m_rotation * 900;
  lf.lfWeight = (m_params.textStyle & kStyleBold) ? 700 : 400;
  lf.lfItalic = (m_params.textStyle & kStyleItalic) ? 1 : 0;
  lf.lfCharSet = 0;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  std::memcpy(lf.lfFaceName, faceName, LF_FACESIZE);

  HGDIOBJ previous = nullptr;
  bool selected = false;
  // Creates the text font at height h and selects it; a font that cannot be created leaves the
  // surface's font in use.
  auto createFont = [&](int h) {
    HFONT measured = m_textFont;
    lf.lfHeight = h;
    m_textFont = surface->CreateFontIndirect(&lf);
    // The new font takes the place of the one measured before in a single selection.
    if (m_textFont) {
      HGDIOBJ replaced = surface->SelectObject(m_textFont);
      if (!selected) previous = replaced;
      selected = true;
    } else if (selected) {
      surface->SelectObject(static_cast<HFONT>(previous));
      selected = false;
    }
    if (measured) surface->DeleteObject(measured);
  };
  createFont(height);
  SIZE digits{};
  // A surface that measures nothing has no face to draw the text in: the draw refuses the
  // symbol before it draws anything.
  if (!surface->GetTextExtent("0123456789", 10, &digits)) {
    digits = SIZE{};
    if (surface->IsValid()) m_drawError = kErrNoFont;
  }

  if (IsEanFamily(m_type) && !m_textDiffers) {
    // Ten digits should span about 60 modules.
    const int dw = 6 * m_moduleWidth;
    if (digits.cx > 0 && (digits.cx > 10 * dw || digits.cx < 8 * dw)) {
      height = static_cast<int>(int64_t{10} * dw * height / digits.cx);
      createFont(height);
      digits = MeasureText(surface, "0123456789");
    }
  } else if (m_params.textStyle & kStyleShrink) {
    // The text takes at most about six tenths of the symbol width.
    CBufferObject measured(m_text.CStr());
    if (m_params.textStyle & kStyleAsterisks) measured.Append("**");
    if (m_params.textStyle & kStyleShowCheck) measured.Append("X");
    const int tw = MeasureText(surface, measured.CStr()).cx;
    if (tw > 0) {
      const int64_t n = (int64_t{m_width} * height / tw) * 6 / 10;
      if (n < height) {
        height = static_cast<int>(n);
        createFont(height);
        digits = MeasureText(surface, "0123456789");
      }
    }
  }

  m_textHeight = digits.cy < m_height / 2 ? digits.cy : m_height / 2;
  ComputeTextMargins(surface);
  if (selected) surface->SelectObject(static_cast<HFONT>(previous));
}

void CBarcodeObject::ComputeTextMargins(CbcHDC* surface) {
  m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 0;
  const int position = m_params.textPosition;
  if (position == 0) return;
  const char* text = m_text.CStr();
  const int T = m_textHeight, W = m_width, H = m_height, M = m_moduleWidth;
  const bool below = TextBelowBars(position);
  const bool standardEan = IsEanFamily(m_type) && !m_textDiffers;
  // Only the extents that the margins below use are measured.
  const bool eanLeadingDigit = standardEan && m_type != kTypeEan8;
  const bool upcCheckDigit = eanLeadingDigit && m_type != kTypeEan13;
  TextExtent e1, ec, et;
  if (standardEan) e1.FromChar(surface, text[0]);
  if (upcCheckDigit && m_params.supplement == 0) ec.FromChar(surface, static_cast<char>(SymbolCheckChar));
  if (!upcCheckDigit) et.FromText(surface, text);

  // Vertical: EAN digits stand half inside the bar area.
  if (standardEan) Raise(below ? m_marginBottom : m_marginTop, e1.height - T / 2);
  else Raise(below ? m_marginBottom : m_marginTop, et.height);

  // Left: the leading digit of UPC-A, UPC-E and EAN-13 stands left of the symbol.
  if (eanLeadingDigit) {
    Raise(m_marginLeft, M + e1.width + e1.left);
    Raise(below ? m_marginTop : m_marginBottom, e1.height - H);
  } else if (LeftAligned(position)) {
    Raise(m_marginLeft, et.left);
  } else if (RightAligned(position)) {
    Raise(m_marginLeft, et.width - W + et.left);
  } else {
    Raise(m_marginLeft, et.width / 2 - W / 2 + et.left);
  }

  // Right: the check digit of UPC-A and UPC-E stands right of the symbol (no add-on).
  if (upcCheckDigit) {
    if (m_params.supplement == 0) Raise(m_marginRight, M + ec.width + ec.right);
  } else if (LeftAligned(position)) {
    Raise(m_marginRight, et.width - W + et.right);
  } else if (RightAligned(position)) {
    Raise(m_marginRight, et.right);
  } else {
    Raise(m_marginRight, et.right + (W / 2 + et.width / 2 - W));
  }
}

void CBarcodeObject::ReleaseTextFont(CbcHDC* surface) {
  if (!m_textFont) return;
  surface->DeleteObject(m_textFont);
  m_textFont = nullptr;
}
