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
// it stands upright, in millimetres, its orientation, the number of copies, the duplex mode
// (DMDUP_*; 0 leaves it to the printer) and the resolution in dots per inch (0 leaves it to the
// printer). The orientation is always named: a choice in the dialog beats what a printer
// instance saved.
DEVMODEA PrinterMode(double paperWidthMm, double paperHeightMm, bool landscape, int copies, short duplex = 0,
                     int dpiX = 0, int dpiY = 0);

// The resolution among the CUPS options of the print dialog (the printer's own "Resolution",
// or "printer-resolution"): "600dpi", "300x600dpi" or "118dpcm". False when they name none.
bool ResolutionOfOptions(const QuellorPrintOptions& options, int& dpiX, int& dpiY);

// What a printer ("name" or "name/instance") saved, so that the print dialog starts from it:
// whether it lays its page across, its number of copies (0: none saved), and the printer's own
// options with their defaults. False when the printer cannot be asked.
struct SavedPrinterSettings {
  bool landscape = false;
  int copies = 0;
  QuellorPrintOptions ownDefaults;
};
bool PrinterSavedSettings(const std::string& printer, SavedPrinterSettings& saved);

// The printer's own options as the print dialog showed them, from those it kept (`kept`) and the
// printer's defaults. Qt's dialog keeps only the options whose choice is not the default: an
// option it showed and did not keep was at its default, which must beat a value the printer's
// instance saved. The options Qt shows elsewhere (paper, copies, duplex) are not among them.
QuellorPrintOptions ShownPrinterOptions(const QuellorPrintOptions& kept, const QuellorPrintOptions& ownDefaults);

// Whether the print service answers; when it does not, the response says so with text `text`
// of module 210 and the reason. Asked before the print dialog, and before it prints, since Qt's
// dialog asks the service itself with long waits.
bool PrintServiceAnswers(RenderResult& out, int text = 371);

// One page with the request on a printer device: a printer name ("name/instance" for a CUPS
// instance), or "FILE:path" for a PDF, set up by `mode` (null: the device's defaults) and, for a
// printer, the CUPS options the print dialog chose (`jobOptions`). Returns false when nothing
// reached the printer: no device context, or a step of the document failed; the response then
// says so, with the reason. True otherwise, with the library's answer as for the preview; a job
// that waits in a stopped queue says so before it.
bool PrintOnDevice(const std::string& device, const DEVMODEA* mode, const QuellorPrintOptions& jobOptions,
                   const TestSettings& s, uint32_t featureFlags, RenderResult& out);
