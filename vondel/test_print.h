// Printing a request of the main dialog through the bound library, on the screen (the
// preview) and on paper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "vondel/test_settings.h"

// Texts the dialog shows after one print.
struct RenderResult {
  std::string parameterView;  // "b%" + the parameter part
  std::string hexView;        // HexEncodeText of the parameter view
  std::string response;       // the library's answer, trailing blanks and line ends removed
  int result = 0;             // 1 success, 0 failure
};

// Draws one line at (x, y) and advances y by the text's height (vertical) or x by its width.
void DrawDcTextLine(HDC dc, int& x, int& y, const char* text, bool vertical);

// Prints the request through the library: 1 success, 0 failure (then `error` holds why).
int PrintThroughLibrary(HDC dc, const std::string& request, bool toPaper, std::string& error);

// Builds the request from the values, prints it and returns what the dialog shows.
RenderResult RenderTestRequest(HDC dc, const TestSettings& s, uint32_t featureFlags, bool toPaper);

// The preview: the request printed on a white memory bitmap of the screen's resolution.
struct PreviewImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down
};
RenderResult RenderPreview(const TestSettings& s, uint32_t featureFlags, int width, int height,
                           PreviewImage& image);

// The printer settings the user chose, for the printer's device context: the paper's size as
// it stands upright, in millimetres, its orientation, the number of copies and the duplex
// mode (DMDUP_*; 0 leaves it to the printer). Portrait leaves the orientation to the printer:
// the print dialog offers portrait whatever a printer instance saved.
DEVMODEA PrinterMode(double paperWidthMm, double paperHeightMm, bool landscape, int copies, short duplex = 0);

// One page with the request on a printer device: a printer name ("name/instance" for a CUPS
// instance), or "FILE:path" for a PDF, set up by `mode` (null: the device's defaults). Returns
// false when nothing reached the printer: no device context, or a step of the document failed;
// the response then says so, with the system's reason. True otherwise, with the library's
// answer as for the preview.
bool PrintOnDevice(const std::string& device, const DEVMODEA* mode, const TestSettings& s, uint32_t featureFlags,
                   RenderResult& out);
