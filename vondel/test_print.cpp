#include "vondel/test_print.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "barcode/frontend/barcode.h"
#include "common/scaled_font.h"
#include "common/translate.h"
#include "vondel/library_binding.h"
#include "vondel/request_builder.h"

void DrawDcTextLine(HDC dc, int& x, int& y, const char* text, bool vertical) {
  const int length = static_cast<int>(std::strlen(text));
  TextOutA(dc, x, y, text, length);
  SIZE size{};
  GetTextExtentPoint32A(dc, text, length, &size);
  if (vertical) y += size.cy;
  else x += size.cx;
}

int PrintThroughLibrary(HDC dc, const std::string& request, bool toPaper, std::string& error) {
  PrintRequestItem item{};
  item.structVersion = 3;
  item.text = request.c_str();
  item.textLength = static_cast<int32_t>(request.size());
  if (toPaper) {
    item.x = GetDeviceCaps(dc, LOGPIXELSX) / 2;
    item.y = 2 * GetDeviceCaps(dc, LOGPIXELSY);
  } else {
    item.x = 0;
    item.y = 214;
    // A green dot marks the position the symbol is placed at.
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(dc, green);
    Ellipse(dc, item.x - 5, item.y - 5, item.x + 5, item.y + 5);
    SelectObject(dc, old);
    DeleteObject(green);
  }
  if (CallPrintEntry(dc, &item) != 1) {
    error = item.errorText ? item.errorText : "";
    // Without a bound library there is no answer at all; the failure must still show.
    if (error.empty()) error = TheTranslator().GetText(203, 29);
    return 0;
  }
  error.clear();
  if (toPaper) {
    HFONT font = CreateScaledFont(dc, "Arial", 70, 0, 0, false);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    int x = item.x;
    int y = item.y + GetDeviceCaps(dc, LOGPIXELSY) / 2;
    char line[12000];
    std::snprintf(line, sizeof line, TheTranslator().GetFormat(210, 16, "s"), request.c_str());
    DrawDcTextLine(dc, x, y, line, true);
    if (font) {
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
  return 1;
}

RenderResult RenderTestRequest(HDC dc, const TestSettings& s, uint32_t featureFlags, bool toPaper) {
  RenderResult r;
  const std::string parameters = BuildRequestParameters(s, featureFlags);
  r.parameterView = "b%" + parameters;
  r.hexView = HexEncodeText(r.parameterView);
  const std::string request = parameters + s.testData;
  std::string answer;
  r.result = PrintThroughLibrary(dc, request, toPaper, answer);
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\n' || answer.back() == '\r'))
    answer.pop_back();
  r.response = answer;
  return r;
}

RenderResult RenderPreview(const TestSettings& s, uint32_t featureFlags, int width, int height,
                           PreviewImage& image) {
  RenderResult r;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return RenderTestRequest(nullptr, s, featureFlags, false);
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  r = RenderTestRequest(dc, s, featureFlags, false);
  SelectObject(dc, oldBitmap);
  const LONG bytes = GetBitmapBits(bitmap, 0, nullptr);
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFFFu);
  if (bytes == static_cast<LONG>(image.pixels.size() * 4)) {
    GetBitmapBits(bitmap, bytes, image.pixels.data());
    for (uint32_t& p : image.pixels) p |= 0xFF000000u;
  }
  DeleteObject(bitmap);
  DeleteDC(dc);
  return r;
}

DEVMODEA PrinterMode(double paperWidthMm, double paperHeightMm, bool landscape, int copies, short duplex, int dpiX,
                     int dpiY) {
  const auto tenths = [](double mm) {
    const double t = mm * 10.0 + 0.5;
    return static_cast<short>(t < 1.0 ? 0 : (t > 32767.0 ? 32767 : t));
  };
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_COPIES | DM_ORIENTATION;
  mode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  mode.dmCopies = static_cast<short>(copies < 1 ? 1 : (copies > 9999 ? 9999 : copies));
  mode.dmPaperWidth = tenths(paperWidthMm);
  mode.dmPaperLength = tenths(paperHeightMm);
  if (mode.dmPaperWidth > 0 && mode.dmPaperLength > 0) mode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  if (duplex > 0) {
    mode.dmFields |= DM_DUPLEX;
    mode.dmDuplex = duplex;
  }
  if (dpiX > 0 && dpiX <= 32767) {
    mode.dmFields |= DM_PRINTQUALITY;
    mode.dmPrintQuality = static_cast<short>(dpiX);
    if (dpiY > 0 && dpiY <= 32767 && dpiY != dpiX) {
      mode.dmFields |= DM_YRESOLUTION;
      mode.dmYResolution = static_cast<short>(dpiY);
    }
  }
  return mode;
}

bool ResolutionOfOptions(const QuellorPrintOptions& options, int& dpiX, int& dpiY) {
  for (const char* name : {"Resolution", "printer-resolution"}) {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
      if (strcasecmp(it->first.c_str(), name) == 0) return QuellorParseResolution(it->second.c_str(), &dpiX, &dpiY);
    }
  }
  return false;
}

bool PrinterSavedSettings(const std::string& printer, SavedPrinterSettings& saved) {
  saved = SavedPrinterSettings{};
  if (printer.empty()) return false;
  HDC ic = CreateICA(nullptr, printer.c_str(), nullptr, nullptr);
  if (!ic) return false;
  saved.landscape = GetDeviceCaps(ic, PHYSICALWIDTH) > GetDeviceCaps(ic, PHYSICALHEIGHT);
  QuellorPrintOptions options;
  QuellorGetPrinterOptions(ic, &options, &saved.ownDefaults);
  for (const auto& [name, value] : options) {
    if (strcasecmp(name.c_str(), "copies") != 0) continue;
    char* end = nullptr;
    const long copies = std::strtol(value.c_str(), &end, 10);
    if (end != value.c_str() && *end == '\0' && copies > 0 && copies <= 9999) saved.copies = static_cast<int>(copies);
  }
  DeleteDC(ic);
  return true;
}

QuellorPrintOptions ShownPrinterOptions(const QuellorPrintOptions& kept, const QuellorPrintOptions& ownDefaults) {
  // Set in the dialog's own fields, not among the printer's options.
  static const char* const kShownElsewhere[] = {"Collate", "Copies", "OutputOrder", "PageRegion", "PageSize", "Duplex"};
  QuellorPrintOptions shown = kept;
  for (const auto& [name, value] : ownDefaults) {
    bool elsewhere = false;
    for (const char* other : kShownElsewhere) elsewhere = elsewhere || name == other;
    bool named = false;
    for (const auto& option : kept) named = named || strcasecmp(option.first.c_str(), name.c_str()) == 0;
    if (!elsewhere && !named) shown.emplace_back(name, value);
  }
  return shown;
}

namespace {

// Text `id` ("Nothing was printed: ...") with the reason of the last error: the reason the print
// path gave, else the system's text for the code.
std::string PrintFailure(int id) {
  const DWORD code = GetLastError();
  std::string why(QuellorGetLastErrorReason(nullptr, 0), '\0');
  if (!why.empty()) QuellorGetLastErrorReason(why.data(), static_cast<DWORD>(why.size() + 1));
  if (why.empty()) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                       FORMAT_MESSAGE_MAX_WIDTH_MASK,
                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    why = text ? text : "error " + std::to_string(code);
    LocalFree(text);
  }
  const char* format = TheTranslator().GetFormat(210, id, "s");
  char text[2000];
  std::snprintf(text, sizeof text, format ? format : "%s", why.c_str());
  return text;
}

// Before the library's answer: the print path's failure or note.
void PutFirst(const std::string& first, RenderResult& out) {
  out.response = out.response.empty() ? first : first + " " + out.response;
}

// A failure after the page was drawn: the print path's reason first, the library's after it.
// A print service that does not answer says so whatever the step.
bool Failed(int id, RenderResult& out) {
  PutFirst(PrintFailure(GetLastError() == ERROR_TIMEOUT ? 371 : id), out);
  out.result = 0;
  return false;
}

}  // namespace

bool PrintServiceAnswers(RenderResult& out, int text) {
  out = RenderResult{};
  if (QuellorPrintServiceAnswers()) return true;
  PutFirst(PrintFailure(text), out);
  return false;
}

bool PrintOnDevice(const std::string& device, const DEVMODEA* mode, const QuellorPrintOptions& jobOptions,
                   const TestSettings& s, uint32_t featureFlags, RenderResult& out) {
  out = RenderResult{};
  // A file is written, not sent.
  const bool toFile = strncasecmp(device.c_str(), "FILE:", 5) == 0;
  HDC dc = CreateDCA(nullptr, device.c_str(), nullptr, mode);
  if (!dc) return Failed(70, out);
  if (!toFile) QuellorSetJobOptions(dc, jobOptions);
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = TheTranslator().GetText(210, 5);
  if (StartDocA(dc, &info) <= 0) {
    Failed(71, out);
    DeleteDC(dc);
    return false;
  }
  if (StartPage(dc) <= 0) {
    Failed(72, out);
    DeleteDC(dc);  // abandons the document
    return false;
  }
  out = RenderTestRequest(dc, s, featureFlags, true);
  bool printed = EndPage(dc) > 0 || Failed(toFile ? 370 : 72, out);
  if (printed) {
    SetLastError(ERROR_SUCCESS);
    if (EndDoc(dc) <= 0) printed = Failed(toFile ? 370 : 73, out);
    else if (GetLastError() == ERROR_NOT_READY) PutFirst(PrintFailure(372), out);
  }
  DeleteDC(dc);
  return printed;
}
