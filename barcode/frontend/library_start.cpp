// Start-up of the library as it is loaded.
#include <cstring>

#include "platform/win32.h"

namespace {

// The platform sets font matching up on first use, which takes several milliseconds. Doing it
// while the library loads keeps that cost out of the host's first print call.
struct FontMatchingWarmUp {
  FontMatchingWarmUp() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return;
    LOGFONTA face{};
    face.lfHeight = -12;
    std::strcpy(face.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&face);
    if (font != nullptr) {
      HGDIOBJ previous = SelectObject(dc, font);
      SIZE size{};
      GetTextExtentPoint32A(dc, "0", 1, &size);
      SelectObject(dc, previous);
      DeleteObject(font);
    }
    DeleteDC(dc);
  }
};
const FontMatchingWarmUp g_fontMatchingWarmUp;

}  // namespace
