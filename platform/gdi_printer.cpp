// Printer DCs: a PDF surface at the printer's resolution, filled between StartDocA and EndDoc,
// then handed to CUPS, or left at the path of a "FILE:" printer.
#include <cairo-pdf.h>
#include <cups/cups.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/win32/kernel.h"

namespace quellor::gdi {
namespace {

constexpr int kDefaultPrinterDpi = 600;

int PrinterDpi() {
  if (const char* env = std::getenv("QUELLOR_PRINTER_DPI")) {
    char* end = nullptr;
    long v = std::strtol(env, &end, 10);
    if (end != env && v >= 72 && v <= 4800) return static_cast<int>(v);
  }
  return kDefaultPrinterDpi;
}

struct PaperMm {
  double width, height;
};

PaperMm PaperOf(const DEVMODEA* dm) {
  PaperMm p{210.0, 297.0};  // A4
  if (!dm) return p;
  if (dm->dmFields & DM_PAPERSIZE) {
    switch (dm->dmPaperSize) {
      case DMPAPER_LETTER: p = {215.9, 279.4}; break;
      case DMPAPER_LEGAL: p = {215.9, 355.6}; break;
      case DMPAPER_A3: p = {297.0, 420.0}; break;
      case DMPAPER_A5: p = {148.0, 210.0}; break;
      default: break;
    }
  }
  if ((dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperWidth > 0) p.width = dm->dmPaperWidth / 10.0;
  if ((dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperLength > 0) p.height = dm->dmPaperLength / 10.0;
  if ((dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE)
    std::swap(p.width, p.height);
  return p;
}

bool PrinterExists(const char* name) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
  if (!dest) return false;
  cupsFreeDests(1, dest);
  return true;
}

HDC CreatePrinterDc(LPCSTR driver, LPCSTR device, const DEVMODEA* dm, bool info) {
  const char* name = device;
  if ((driver && strcasecmp(driver, "DISPLAY") == 0) || (name && strcasecmp(name, "DISPLAY") == 0)) {
    HDC screen = GetDC(nullptr);
    if (info) FindDc(screen)->type = DcType::Info;
    return screen;
  }
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* dc = new Dc();
  if (strncasecmp(name, "FILE:", 5) == 0) {
    if (!name[5]) {
      delete dc;
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    dc->printToFile = true;
    dc->filePath = name + 5;
  } else {
    if (!PrinterExists(name)) {
      delete dc;
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    dc->printerName = name;
  }
  int dpiX = PrinterDpi(), dpiY = dpiX;
  if (dm && (dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0) dpiX = dpiY = dm->dmPrintQuality;
  if (dm && (dm->dmFields & DM_YRESOLUTION) && dm->dmYResolution > 0) dpiY = dm->dmYResolution;
  const PaperMm paper = PaperOf(dm);
  dc->type = info ? DcType::Info : DcType::Printer;
  dc->dpiX = dpiX;
  dc->dpiY = dpiY;
  dc->physWidth = dc->horzRes = static_cast<int>(RoundGdi(paper.width / 25.4 * dpiX));
  dc->physHeight = dc->vertRes = static_cast<int>(RoundGdi(paper.height / 25.4 * dpiY));
  dc->technology = DT_RASPRINTER;
  dc->bitsPixel = 24;
  dc->deviceToUserX = 72.0 / dpiX;
  dc->deviceToUserY = 72.0 / dpiY;
  if (dm && (dm->dmFields & DM_COPIES) && dm->dmCopies > 1) dc->copies = dm->dmCopies;
  InitialiseDcState(dc);
  Register(dc);
  return HandleOf<HDC>(dc);
}

void DropSurface(Dc* dc) {
  cairo_surface_t* s = dc->surface;
  AttachSurface(dc, nullptr);
  if (s) {
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
  }
  dc->ownsSurface = false;
}

}  // namespace

void AbortPrinterDc(Dc* dc) {
  DropSurface(dc);
  // An abandoned document leaves no file behind.
  if (dc->inDoc && !dc->outputPath.empty()) unlink(dc->outputPath.c_str());
  dc->inDoc = dc->inPage = false;
}

bool FinishDocumentSurface(Dc* dc) {
  cairo_surface_t* s = dc->surface;
  if (!s) return false;
  cairo_surface_finish(s);
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  DropSurface(dc);
  return ok;
}

}  // namespace quellor::gdi

using namespace quellor::gdi;

HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR, const DEVMODEA* pdm) {
  return CreatePrinterDc(pwszDriver, pwszDevice, pdm, false);
}

HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR, const DEVMODEA* pdm) {
  return CreatePrinterDc(pszDriver, pszDevice, pdm, true);
}

int WINAPI StartDocA(HDC hdc, const DOCINFOA* lpdi) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->type == DcType::Info) return SP_ERROR;
  if (dc->type != DcType::Printer) return 1;  // pages of their own: nothing to start
  if (dc->inDoc) return SP_ERROR;
  dc->docName = (lpdi && lpdi->lpszDocName) ? lpdi->lpszDocName : "Quellor";
  std::string path = dc->printToFile ? dc->filePath : std::string();
  dc->tempOutput = false;
  if (lpdi && lpdi->lpszOutput && *lpdi->lpszOutput) {
    path = strncasecmp(lpdi->lpszOutput, "FILE:", 5) == 0 ? lpdi->lpszOutput + 5 : lpdi->lpszOutput;
    if (path.empty()) return SP_ERROR;
  }
  if (path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/quellor-print-XXXXXX.pdf";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const int fd = mkstemps(buf.data(), 4);
    if (fd < 0) return SP_ERROR;
    close(fd);
    path = buf.data();
    dc->tempOutput = true;
  }
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), dc->physWidth * 72.0 / dc->dpiX,
                                                dc->physHeight * 72.0 / dc->dpiY);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    if (dc->tempOutput) unlink(path.c_str());
    return SP_ERROR;
  }
  dc->outputPath = path;
  dc->ownsSurface = true;
  AttachSurface(dc, s);
  dc->inDoc = true;
  dc->inPage = false;
  dc->pagesStarted = 0;
  return 1;
}

int WINAPI StartPage(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->type == DcType::Info) return SP_ERROR;
  if (dc->type != DcType::Printer) return 1;
  if (!dc->inDoc || dc->inPage) return SP_ERROR;
  dc->inPage = true;
  ++dc->pagesStarted;
  return 1;
}

int WINAPI EndPage(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->type == DcType::Info) return SP_ERROR;
  if (dc->type != DcType::Printer) return 1;
  if (!dc->inPage) return SP_ERROR;
  // Copies are pages of the document, so that a file and every printer get them alike.
  for (int copy = 1; copy < dc->copies; ++copy) cairo_copy_page(dc->cr);
  cairo_show_page(dc->cr);
  dc->inPage = false;
  return 1;
}

int WINAPI EndDoc(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->type == DcType::Info) return SP_ERROR;
  if (dc->type != DcType::Printer) return 1;
  if (!dc->inDoc) return SP_ERROR;
  if (dc->inPage) EndPage(hdc);
  const bool written = FinishDocumentSurface(dc);
  dc->inDoc = false;
  int result = written ? 1 : SP_ERROR;
  if (written && !dc->printerName.empty() && dc->pagesStarted > 0) {
    const int job = cupsPrintFile(dc->printerName.c_str(), dc->outputPath.c_str(), dc->docName.c_str(), 0, nullptr);
    result = job > 0 ? 1 : SP_ERROR;
  }
  if (dc->tempOutput) unlink(dc->outputPath.c_str());
  return result;
}

int WINAPI AbortDoc(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->type != DcType::Printer || !dc->inDoc) return SP_ERROR;
  AbortPrinterDc(dc);
  return 1;
}
