// Fonts sized in points for a device context, whatever its map mode.
#pragma once

#include "platform/win32.h"

// Style bits of CreateScaledFont.
enum : int {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

// A font whose character height is `height` tenths of a point and, when `width` is not 0,
// whose average character width is `width` tenths of a point. useLogPixels takes the logical
// resolution of the device, otherwise its physical one. Faces longer than 31 characters are
// cut. The caller owns the font; null on failure.
HFONT CreateScaledFont(HDC dc, const char* face, int height, int width, int style,
                       bool useLogPixels);
