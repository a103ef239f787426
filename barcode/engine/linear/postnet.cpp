// ZIP Postnet: fixed physical geometry (thousandths of an inch) converted to device units once
// per symbol, five bars per digit plus a check digit between two frame bars.
#include "barcode/engine/barcode_object.h"
#include "barcode/engine/linear/linear_encoders.h"
#include "barcode/engine/linear/linear_internal.h"
#include "barcode/engine/linear/postnet_tables.h"
#include "barcode/frontend/CbcHDC.h"

namespace {

// Checks and pads ZIP data, sizes the symbol and draws its full and short bars. BuildPostnet
// stores the geometry in thousandths of an inch, ConvertPostnetGeometry turns it into device units
// once, and DrawPostnet places the bars from the converted sizes, working out the check digit on
// the way.
constexpr int kPostnetBarWidth = 20;     // thousandths of an inch
constexpr int kPostnetHeight = 125;      // full bar and symbol height
constexpr int kPostnetDigitPitch = 240;  // five bars of 48
// What the data digits do not cover: six steps of 48 for the check digit and closing bar, plus one
// bar width, 6 * 48 + 20 = 308.
constexpr int kPostnetFrame = 308;
constexpr int kPostnetMaxDigits = 11;
// Map mode value that the engine treats like MM_TEXT (no scaling).
constexpr int kMapModeUnscaled = 42;

int PaddedLength(int length) {
  if (length <= 5) return 5;
  if (length <= 9) return 9;
  return 11;
}

int ToDevice(int thousandths, int unitsPerInch) {
  // Adding 500 rounds to the nearest unit: 125 at 300 units per inch is 37.5 and becomes 38. The
  // product is taken in 64 bits so it cannot overflow.
  return static_cast<int>((static_cast<long long>(thousandths) * unitsPerInch + 500) / 1000);
}

}  // namespace

uint8_t PostnetDigitBars(int digit) {
  return (digit >= 0 && digit <= 9) ? postnet_tables::kDigit[digit] : 0;
}

int EncodePostnet(const char* data) {
  if (!data) return 1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(data); *p; ++p) {
    if (!linear_detail::IsDigit(*p)) return 1;
  }
  return 0;
}

void CBarcodeObject::BuildPostnet(const SymbolParams& params, const char* data) {
  m_error = kEngineOk;
  m_textFont = nullptr;
  m_geometryConverted = 0;
  m_data.Assign(data ? data : "");
  m_params = params;
  m_type = kTypePostnet;
  m_rotation = params.rotation;
  // Shorter data is padded with zeros; longer data has no room and is refused, never cut.
  const bool tooLong = m_data.Length() > kPostnetMaxDigits;
  // The length is 5, 9 or 11 from here on, which is why tooLong had to be taken first. Empty data
  // becomes five zeros.
  m_data.SetLength(PaddedLength(m_data.Length()), '0');
  if (m_rotation < 0 || m_rotation > 3) m_error = kErrRotation;
  // Comes after the rotation test, so an encoding error replaces a rotation error.
  if (tooLong || EncodePostnet(m_data.CStr())) m_error = kErrEncoding;
  if (m_error == kErrEncoding && tooLong) m_refusal = kRefusalTooLong;
  if (m_error != kEngineOk) return;
  m_width = kPostnetDigitPitch * m_data.Length() + kPostnetFrame;
  m_height = kPostnetHeight;
  m_barHeight = kPostnetHeight;
  m_moduleWidth = kPostnetBarWidth;
}

void CBarcodeObject::ConvertPostnetGeometry(CbcHDC* surface) {
  // The members are converted in place, so a second pass would scale them twice; BuildPostnet
  // clears the flag when it stores new sizes.
  if (m_geometryConverted) return;
  m_geometryConverted = 1;
  int xUnits;
  int yUnits;
  const int mode = surface->GetMapMode();
  switch (mode) {
    case MM_TEXT:
    case kMapModeUnscaled:
      if (m_fixedResolution) {
        xUnits = m_fixedResX;
        yUnits = m_fixedResY;
      } else {
        xUnits = surface->GetDeviceCaps(LOGPIXELSX);
        yUnits = surface->GetDeviceCaps(LOGPIXELSY);
      }
      break;
    case MM_LOMETRIC: xUnits = yUnits = 254; break;
    case MM_HIMETRIC: xUnits = yUnits = 2540; break;
    case MM_LOENGLISH: xUnits = yUnits = 100; break;
    case MM_HIENGLISH: xUnits = yUnits = 1000; break;
    case MM_TWIPS: xUnits = yUnits = 1440; break;
    default: xUnits = yUnits = 2540; break;
  }
  // A quarter turn lays the symbol's width along the device's vertical axis, so the two
  // resolutions change places.
  if (m_rotation == 1 || m_rotation == 3) {
    const int t = xUnits;
    xUnits = yUnits;
    yUnits = t;
  }
  m_width = ToDevice(m_width, xUnits);
  m_moduleWidth = ToDevice(m_moduleWidth, xUnits);
  m_height = ToDevice(m_height, yUnits);
  m_barHeight = ToDevice(m_barHeight, yUnits);
}

void CBarcodeObject::DrawPostnet(CbcHDC* surface, int x, int y, int anchor) {
  HBRUSH brush = surface->CreateSolidBrush(static_cast<COLORREF>(m_params.color));
  HGDIOBJ previous = brush ? surface->SelectObject(brush) : nullptr;
  ConvertPostnetGeometry(surface);  // no-op when the layout step already converted
  ComputeAnchorOrigin(x, y, anchor);

  const int n = m_data.Length();
  const int slots = 5 * n + 6;
  const int full = m_barHeight;
  // Short bars are 40 percent of the full height, rounded: 125 gives 50.
  const int shortBar = (4 * full + 5) / 10;
  auto barX = [&](int i) {
    // Each position is taken from the whole width, so rounding errors do not add up. Width 306 and
    // bar 4 with 31 slots put the first bars at 0, 10 and 19.
    return static_cast<int>(static_cast<double>(m_width - m_moduleWidth) * i / slots + 0.5);
  };
  auto bar = [&](int i, bool isFull) {
    if (isFull) DrawBar(surface, barX(i), 0, m_moduleWidth, full);
    else DrawBar(surface, barX(i), full - shortBar, m_moduleWidth, shortBar);
  };

  const char* digits = m_data.CStr();
  int sum = 0;
  bar(0, true);
  // The extra pass at j == n draws the check digit, which brings the digit sum to a multiple of
  // 10: 12345 sums to 15, so it is 5.
  for (int j = 0; j <= n; ++j) {
    int digit;
    if (j < n) {
      digit = digits[j] - '0';
      sum += digit;
    } else {
      digit = (10 - sum % 10) % 10;
    }
    const uint8_t pattern = PostnetDigitBars(digit);
    for (int k = 0; k < 5; ++k) bar(1 + 5 * j + k, (pattern >> (4 - k)) & 1u);
  }
  DrawBar(surface, m_width - m_moduleWidth, 0, m_moduleWidth, full);

  if (brush) {
    // GDI cannot delete a brush that is still selected, so the previous one goes back first.
    surface->SelectObject(static_cast<HBRUSH>(previous));
    surface->DeleteObject(brush);
  }
}
