/*
 * Turns sizes in tenths of a point into a logical font for the given device context. They pass
 * through device pixels and DPtoLP, so the current map mode counts. A nonzero width takes two
 * fonts: the first is measured, then replaced by one with an explicit width. The context is saved
 * first and restored before returning.
 */
#include "common/scaled_font.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

HFONT CreateScaledFont(HDC dc, const char* face, int height, int width, int style, bool useLogPixels) {
  if (!dc) return nullptr;

  // Identity transform and zero origins, so that DPtoLP turns sizes into sizes.
  const int saved = SaveDC(dc);
  // ModifyWorldTransform fails unless the context is in advanced graphics mode.
  SetGraphicsMode(dc, GM_ADVANCED);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);

  float horizontal = 0.0f;
  float vertical = 0.0f;
  const int horzSize = GetDeviceCaps(dc, HORZSIZE);
  const int vertSize = GetDeviceCaps(dc, VERTSIZE);
  if (useLogPixels || horzSize <= 0 || vertSize <= 0) {
    horizontal = static_cast<float>(GetDeviceCaps(dc, LOGPIXELSX));
    vertical = static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY));
  } else {
    horizontal = static_cast<float>(GetDeviceCaps(dc, HORZRES)) * 25.4f / static_cast<float>(horzSize);
    vertical = static_cast<float>(GetDeviceCaps(dc, VERTRES)) * 25.4f / static_cast<float>(vertSize);
  }

  // Tenths of a device pixel, then tenths of a logical unit.
  POINT size;
  size.x = static_cast<LONG>(static_cast<float>(width) * horizontal / 72.0f);
  // At 600 dots per inch, 120 (12 points) becomes 1000 tenths of a pixel.
  size.y = static_cast<LONG>(static_cast<float>(height) * vertical / 72.0f);
  DPtoLP(dc, &size, 1);
  // Map modes whose y axis points up give negative sizes.
  const long x = std::labs(static_cast<long>(size.x));
  const long y = std::labs(static_cast<long>(size.y));

  LOGFONTA font;
  std::memset(&font, 0, sizeof font);
  // A negative lfHeight asks for character height, without internal leading; 1000 tenths become
  // -100.
  font.lfHeight = -static_cast<LONG>(static_cast<double>(y) / 10.0 + 0.5);
  font.lfWeight = (style & 1) ? 700 : 0;
  font.lfItalic = (style & 2) ? 1 : 0;
  font.lfUnderline = (style & 4) ? 1 : 0;
  font.lfStrikeOut = (style & 8) ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;
  if (face) std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);  // longer faces are cut

  HFONT result = CreateFontIndirectA(&font);
  if (result && width != 0) {
    if (y != 0) {
      HGDIOBJ previous = SelectObject(dc, result);
      TEXTMETRICA metrics;
      std::memset(&metrics, 0, sizeof metrics);
      GetTextMetricsA(dc, &metrics);
      SelectObject(dc, previous);
      // Scales the measured natural width by x / y: with x 500, y 1000 and an average of 44, the
      // result is 22.
      font.lfWidth = static_cast<LONG>(static_cast<double>(x) * metrics.tmAveCharWidth / static_cast<double>(y) + 0.5);
    } else {
      // No height to scale from: the width alone, at the face's default height.
      font.lfWidth = static_cast<LONG>(static_cast<double>(x) / 10.0 + 0.5);
    }
    DeleteObject(result);
    result = CreateFontIndirectA(&font);
  }

  RestoreDC(dc, saved);
  return result;
}
