// Printer DCs: a PDF surface at the printer's resolution, filled between StartDocA and EndDoc,
// then handed to the print spooler, or left at the path of a "FILE:" printer.
#include <cairo-pdf.h>
#include <cups/cups.h>
#include <cups/pwg.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/sys_internal.h"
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

// The sheet as it stands upright, in millimetres, and whether the page lies across it.
struct Sheet {
  double width = 210.0, height = 297.0;  // A4
  bool landscape = false;
};

const std::string* OptionOf(const QuellorPrintOptions& options, const char* name) {
  const std::string* found = nullptr;
  for (const auto& [key, value] : options)
    if (strcasecmp(key.c_str(), name) == 0) found = &value;
  return found;
}

void SetOption(QuellorPrintOptions& options, const char* name, const std::string& value) {
  std::erase_if(options, [name](const auto& o) { return strcasecmp(o.first.c_str(), name) == 0; });
  options.emplace_back(name, value);
}

// A media name as CUPS saves it ("A5", "iso_a5_148x210mm", "na_letter_8.5x11in", maybe followed
// by ",tray"), in millimetres.
bool MediaSize(const std::string& media, Sheet& sheet) {
  const std::string name = media.substr(0, media.find(','));
  pwg_media_t* m = pwgMediaForPWG(name.c_str());
  if (!m) m = pwgMediaForPPD(name.c_str());
  if (!m) m = pwgMediaForLegacy(name.c_str());
  if (!m || m->width <= 0 || m->length <= 0) return false;
  sheet.width = m->width / 100.0;
  sheet.height = m->length / 100.0;
  return true;
}

// The paper the DEVMODE names, else the one the queue saved; `chosen` tells which the DEVMODE
// named, so that the job asks for them.
Sheet SheetOf(const DEVMODEA* dm, const QuellorPrintOptions& saved, bool& paperChosen, bool& orientationChosen) {
  Sheet sheet;
  paperChosen = orientationChosen = false;
  if (dm && (dm->dmFields & DM_PAPERSIZE)) {
    paperChosen = true;
    switch (dm->dmPaperSize) {
      case DMPAPER_LETTER: sheet = {215.9, 279.4}; break;
      case DMPAPER_LEGAL: sheet = {215.9, 355.6}; break;
      case DMPAPER_A3: sheet = {297.0, 420.0}; break;
      case DMPAPER_A5: sheet = {148.0, 210.0}; break;
      default: break;
    }
  }
  if (dm && (dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperWidth > 0) {
    sheet.width = dm->dmPaperWidth / 10.0;
    paperChosen = true;
  }
  if (dm && (dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperLength > 0) {
    sheet.height = dm->dmPaperLength / 10.0;
    paperChosen = true;
  }
  if (!paperChosen) {
    if (const std::string* media = OptionOf(saved, "media")) MediaSize(*media, sheet);
  }
  if (dm && (dm->dmFields & DM_ORIENTATION)) {
    orientationChosen = true;
    sheet.landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  } else if (const std::string* orientation = OptionOf(saved, "orientation-requested")) {
    sheet.landscape = *orientation == "4" || *orientation == "5";
  } else if (OptionOf(saved, "landscape")) {
    sheet.landscape = true;
  }
  return sheet;
}

DWORD ErrorOf(QuellorSpoolStatus status) {
  switch (status) {
    case QuellorSpoolStatus::UnknownPrinter: return ERROR_INVALID_PRINTER_NAME;
    case QuellorSpoolStatus::Unreachable:
    case QuellorSpoolStatus::Waiting: return ERROR_NOT_READY;
    case QuellorSpoolStatus::NoAnswer: return ERROR_TIMEOUT;
    default: return ERROR_WRITE_FAULT;
  }
}

std::string ResolutionText(int dpiX, int dpiY) {
  return dpiX == dpiY ? std::to_string(dpiX) + "dpi" : std::to_string(dpiX) + "x" + std::to_string(dpiY) + "dpi";
}

// What the DEVMODE chose, as the job asks it of the queue.
QuellorPrintOptions ModeOptions(const DEVMODEA* dm, const Sheet& sheet, bool paperChosen, bool orientationChosen,
                                bool resolutionKnown, int dpiX, int dpiY) {
  QuellorPrintOptions options;
  if (paperChosen) {
    const pwg_media_t* media = pwgMediaForSize(static_cast<int>(sheet.width * 100.0 + 0.5),
                                               static_cast<int>(sheet.height * 100.0 + 0.5));
    if (media && media->pwg) SetOption(options, "media", media->pwg);
  }
  if (orientationChosen) SetOption(options, "orientation-requested", sheet.landscape ? "4" : "3");
  if (dm && (dm->dmFields & DM_COPIES) && dm->dmCopies > 0) SetOption(options, "copies", std::to_string(dm->dmCopies));
  if (dm && (dm->dmFields & DM_DUPLEX)) {
    const char* sides = dm->dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                        : dm->dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                           : "one-sided";
    SetOption(options, "sides", sides);
  }
  // The page is drawn on the printer's grid: the job asks for that resolution.
  if (resolutionKnown) SetOption(options, "printer-resolution", ResolutionText(dpiX, dpiY));
  return options;
}

// The job's options: the saved ones, then the dialog's, then the DEVMODE's. A resolution named
// as the printer's own option ("Resolution") says the same as the one the page is drawn at.
QuellorPrintOptions JobOptions(const Dc* dc) {
  QuellorPrintOptions options = dc->savedOptions;
  for (const auto& [name, value] : dc->dialogOptions) SetOption(options, name.c_str(), value);
  for (const auto& [name, value] : dc->modeOptions) SetOption(options, name.c_str(), value);
  const std::string* resolution = OptionOf(dc->modeOptions, "printer-resolution");
  const std::string* own = OptionOf(options, "Resolution");
  if (resolution && own && *own != *resolution && own->find("dpi") != std::string::npos)
    SetOption(options, "Resolution", *resolution);
  return options;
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
  QuellorPrintQueue queue;
  if (strncasecmp(name, "FILE:", 5) == 0) {
    if (!name[5]) {
      delete dc;
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    dc->printToFile = true;
    dc->filePath = name + 5;
  } else {
    // "name/instance": an instance is the queue with options saved under its own name.
    const std::string full = name;
    const size_t slash = full.find('/');
    dc->printerName = full.substr(0, slash);
    dc->printerInstance = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    std::string reason;
    const QuellorSpoolStatus status = LookUpPrinter(dc->printerName, dc->printerInstance, queue, reason);
    if (status != QuellorSpoolStatus::Ok) {
      delete dc;
      quellor::sys::SetLastErrorWithReason(ErrorOf(status), reason.empty() ? full : reason);
      return nullptr;
    }
  }
  int dpiX = PrinterDpi(), dpiY = dpiX;
  bool resolutionKnown = false;
  if (queue.dpiX > 0 && queue.dpiY > 0) {
    dpiX = queue.dpiX;
    dpiY = queue.dpiY;
    resolutionKnown = true;
  }
  if (dm && (dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0) {
    dpiX = dpiY = dm->dmPrintQuality;
    resolutionKnown = true;
  }
  if (dm && (dm->dmFields & DM_YRESOLUTION) && dm->dmYResolution > 0) dpiY = dm->dmYResolution;
  bool paperChosen = false, orientationChosen = false;
  const Sheet sheet = SheetOf(dm, queue.options, paperChosen, orientationChosen);
  const double pageWidth = sheet.landscape ? sheet.height : sheet.width;
  const double pageHeight = sheet.landscape ? sheet.width : sheet.height;
  dc->type = info ? DcType::Info : DcType::Printer;
  dc->dpiX = dpiX;
  dc->dpiY = dpiY;
  dc->physWidth = dc->horzRes = static_cast<int>(RoundGdi(pageWidth / 25.4 * dpiX));
  dc->physHeight = dc->vertRes = static_cast<int>(RoundGdi(pageHeight / 25.4 * dpiY));
  dc->technology = DT_RASPRINTER;
  dc->bitsPixel = 24;
  dc->deviceToUserX = 72.0 / dpiX;
  dc->deviceToUserY = 72.0 / dpiY;
  if (dc->printToFile) {
    if (dm && (dm->dmFields & DM_COPIES) && dm->dmCopies > 1) dc->copies = dm->dmCopies;
  } else {
    dc->savedOptions = queue.options;
    dc->ownDefaults = queue.ownDefaults;
    dc->modeOptions = ModeOptions(dm, sheet, paperChosen, orientationChosen, resolutionKnown, dpiX, dpiY);
  }
  InitialiseDcState(dc);
  Register(dc);
  return HandleOf<HDC>(dc);
}

// The PDF goes out through our own writes, so that a full disk makes a failed print rather
// than a short file.
cairo_status_t WriteOutput(void* closure, const unsigned char* data, unsigned int length) {
  Dc* dc = static_cast<Dc*>(closure);
  if (std::fwrite(data, 1, length, dc->outputFile) == length) return CAIRO_STATUS_SUCCESS;
  if (!dc->writeError) {
    dc->writeError = errno;
    dc->spoolFailed = dc->overwriteInPlace;
  }
  return CAIRO_STATUS_WRITE_ERROR;
}

// Closes the output file; false when what was written did not all reach it.
bool CloseOutput(Dc* dc) {
  if (!dc->outputFile) return true;
  // A write that failed earlier leaves nothing to flush, only the error mark.
  const bool flushed = std::fflush(dc->outputFile) == 0 && !std::ferror(dc->outputFile);
  if (!flushed && !dc->writeError) dc->writeError = errno;
  const bool closed = std::fclose(dc->outputFile) == 0;
  if (!closed && !dc->writeError) dc->writeError = errno;
  // Until the document is whole, a file written over in place is written to the spool file.
  if (!flushed || !closed) dc->spoolFailed = dc->overwriteInPlace;
  dc->outputFile = nullptr;
  return flushed && closed;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// A new file in the folder for temporary files.
int MakeSpoolFile(std::string& path) {
  const std::string templ = TempFolder() + "/quellor-print-XXXXXX.pdf";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const int fd = mkstemps(buf.data(), 4);
  if (fd >= 0) path = buf.data();
  return fd;
}

// The file `path` names: the end of its chain of links, a relative link counting from the
// link's own folder. Empty, with errno set, when the chain cannot be followed to its end.
std::string FileNamedBy(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // The kernel's rule for links in shared folders: a link another user left in a sticky,
    // world-writable folder (such as /tmp) is not followed, or that user could aim our write.
    const size_t end = path.rfind('/');
    const std::string folder = end == std::string::npos ? "." : end == 0 ? "/" : path.substr(0, end);
    struct stat fs;
    if (stat(folder.c_str(), &fs) != 0) return {};
    if ((fs.st_mode & S_ISVTX) && (fs.st_mode & S_IWOTH) && st.st_uid != geteuid() && st.st_uid != fs.st_uid) {
      errno = EACCES;
      return {};
    }
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n < 0) return {};
    if (n == 0 || n == static_cast<ssize_t>(sizeof target)) {
      errno = ENAMETOOLONG;
      return {};
    }
    std::string next(target, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  errno = ELOOP;
  return {};
}

FILE* OpenFd(Dc* dc, int fd, const std::string& writePath) {
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    unlink(writePath.c_str());
    errno = error;
    return nullptr;
  }
  dc->writePath = writePath;
  return file;
}

// A device, a FIFO or the spool file, written as it is. A FIFO that no program reads would hold
// the print for ever: it is refused at once (ENXIO) rather than waited on.
FILE* OpenAsItIs(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  const int flags = fcntl(fd, F_GETFL);
  FILE* file = flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ? nullptr : fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

// Opens the file a document is written to. A regular file (or a new one) is written beside the
// file the path names (through links) and takes its place only once it is whole, so that a full
// disk never leaves a short PDF under the chosen name nor spoils the file that was there; a
// device is written as it is.
FILE* OpenOutput(Dc* dc, const std::string& path) {
  dc->targetPath = path;
  dc->overwriteInPlace = dc->targetSpoiled = dc->spoolFailed = false;
  struct stat st;
  if (dc->tempOutput || (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
    dc->writePath = path;
    return OpenAsItIs(path);
  }
  // Renamed over a link, the document would replace the link and leave the file it names as it
  // was: it takes the place of that file, in that file's folder.
  const std::string target = FileNamedBy(path);
  if (target.empty()) return nullptr;
  dc->targetPath = target;
  const bool exists = stat(target.c_str(), &st) == 0;
  // A file that may not be written (a read-only one) is not replaced either.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // A long name is cut in the temporary's, which must stay within a name's 255 bytes.
  const std::string name = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                                  std::to_string(counter.fetch_add(1)) + ".part";
    // The mode the file will have: the old file's, else what the umask leaves of 0666.
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (exists) fchmod(fd, st.st_mode & 07777);
      return OpenFd(dc, fd, candidate);
    }
    if (errno == EEXIST) continue;
    // A folder that takes no new file (a shared folder, a locked one): a file there that may be
    // written is written over, once the document is whole, from a spool file elsewhere.
    const int error = errno;
    if ((error == EACCES || error == EPERM) && exists) {
      const int writable = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (writable >= 0) {
        close(writable);
        std::string spool;
        const int spoolFd = MakeSpoolFile(spool);
        if (spoolFd < 0) {
          dc->spoolFailed = true;
          return nullptr;
        }
        dc->overwriteInPlace = true;
        return OpenFd(dc, spoolFd, spool);
      }
    }
    errno = error;
    return nullptr;
  }
  errno = EEXIST;
  return nullptr;
}

// Writes the whole document over the target, in place, and cuts the target to its length.
bool OverwriteTarget(Dc* dc) {
  const int in = open(dc->writePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    dc->writeError = errno;
    return false;
  }
  // Not truncated first: a document no longer than the old file needs no new room on the disk.
  // The target is the end of any chain of links: one put in its place since (by whoever owns the
  // folder) is not followed to a file of the user's elsewhere, nor is a FIFO waited on.
  const int out = open(dc->targetPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (out < 0) {
    dc->writeError = errno;
    close(in);
    return false;
  }
  // The room the document needs is taken before a byte of the old file is written over, so that
  // a disk too full for it leaves the old file whole, where the file system can tell.
  struct stat spooled, old;
  if (fstat(in, &spooled) == 0 && fstat(out, &old) == 0 && spooled.st_size > old.st_size &&
      fallocate(out, 0, 0, spooled.st_size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
    dc->writeError = errno;
    // The room taken in part: the old file keeps its length.
    if (ftruncate(out, old.st_size) != 0) dc->targetSpoiled = true;
    close(out);
    close(in);
    return false;
  }
  char buffer[65536];
  off_t total = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
      dc->targetSpoiled = true;
    }
    if (!ok) break;
    total += n;
  }
  if (ok) ok = ftruncate(out, total) == 0 && fsync(out) == 0;
  if (!ok && !dc->writeError) dc->writeError = errno ? errno : EIO;
  if (close(out) != 0 && ok) {
    dc->writeError = errno;
    ok = false;
  }
  close(in);
  return ok;
}

// Removes what was written when it is not to stay: a file beside the chosen path or a spool
// file. A device stays as it is.
void DiscardOutput(Dc* dc) {
  if (!dc->writePath.empty() && (dc->tempOutput || dc->writePath != dc->targetPath)) unlink(dc->writePath.c_str());
  dc->writePath.clear();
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

// The last error for a document that could not be written: what the system said of the write
// when it said anything, else `what`.
void SetWriteFailure(const Dc* dc, const char* what) {
  const int error = dc->writeError;
  std::string reason = dc->outputPath + ": " + (error ? std::strerror(error) : what);
  if (dc->spoolFailed) reason += " (in the folder for temporary files, " + TempFolder() + ")";
  if (dc->targetSpoiled) reason += " (written over in part: the file is incomplete)";
  quellor::sys::SetLastErrorWithReason(error ? quellor::sys::ErrorFromErrno(error) : ERROR_WRITE_FAULT, reason);
}

}  // namespace

void AbortPrinterDc(Dc* dc) {
  DropSurface(dc);
  CloseOutput(dc);
  // An abandoned document leaves no file behind.
  if (dc->inDoc) DiscardOutput(dc);
  dc->inDoc = dc->inPage = false;
}

bool FinishDocumentSurface(Dc* dc) {
  cairo_surface_t* s = dc->surface;
  if (!s) return false;
  cairo_surface_finish(s);
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  DropSurface(dc);
  const bool closed = CloseOutput(dc);
  if (!ok || !closed) return false;
  // The whole document takes the chosen file's place, or is written over it.
  if (dc->overwriteInPlace) {
    if (!OverwriteTarget(dc)) return false;
    unlink(dc->writePath.c_str());
    dc->writePath = dc->targetPath;
  } else if (dc->writePath != dc->targetPath) {
    if (rename(dc->writePath.c_str(), dc->targetPath.c_str()) != 0) {
      // A shared folder (sticky) lets a new file be made but not another's file be replaced:
      // that file, when it may be written, is written over from the whole document.
      const int error = errno;
      if ((error != EPERM && error != EACCES) || !OverwriteTarget(dc)) {
        if (!dc->writeError) dc->writeError = error;
        return false;
      }
      unlink(dc->writePath.c_str());
    }
    dc->writePath = dc->targetPath;
  }
  return true;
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
    const int fd = MakeSpoolFile(path);
    if (fd < 0) {
      quellor::sys::SetLastErrorFromErrno();
      return SP_ERROR;
    }
    close(fd);
    dc->tempOutput = true;
  }
  dc->outputPath = path;
  dc->writeError = 0;
  FILE* file = OpenOutput(dc, path);
  if (!file) {
    const int error = errno;
    std::string reason = path + ": " + std::strerror(error);
    if (dc->spoolFailed) reason += " (in the folder for temporary files, " + TempFolder() + ")";
    quellor::sys::SetLastErrorWithReason(quellor::sys::ErrorFromErrno(error), reason);
    if (dc->tempOutput) unlink(path.c_str());
    dc->writePath.clear();
    return SP_ERROR;
  }
  dc->outputFile = file;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(&WriteOutput, dc, dc->physWidth * 72.0 / dc->dpiX,
                                                           dc->physHeight * 72.0 / dc->dpiY);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    quellor::sys::SetLastErrorWithReason(ERROR_WRITE_FAULT, path + ": " + cairo_status_to_string(cairo_surface_status(s)));
    cairo_surface_destroy(s);
    CloseOutput(dc);
    DiscardOutput(dc);
    return SP_ERROR;
  }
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
  // A file holds its copies as pages; a printer is asked for them with the job.
  for (int copy = 1; copy < dc->copies; ++copy) cairo_copy_page(dc->cr);
  cairo_show_page(dc->cr);
  dc->inPage = false;
  const cairo_status_t status = cairo_surface_status(dc->surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    SetWriteFailure(dc, cairo_status_to_string(status));
    return SP_ERROR;
  }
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
  int result = 1;
  if (!written) {
    SetWriteFailure(dc, "the document could not be written");
    DiscardOutput(dc);
    return SP_ERROR;
  }
  if (!dc->printerName.empty() && dc->pagesStarted > 0) {
    const QuellorPrintJob job{dc->printerName, dc->printerInstance, dc->outputPath, dc->docName, JobOptions(dc)};
    std::string reason;
    const QuellorSpoolStatus status = SubmitPrintJob(job, reason);
    // A job that waits in a stopped queue was printed as far as the spooler goes; the last
    // error tells that it waits.
    if (status != QuellorSpoolStatus::Ok) quellor::sys::SetLastErrorWithReason(ErrorOf(status), reason);
    if (status != QuellorSpoolStatus::Ok && status != QuellorSpoolStatus::Waiting) result = SP_ERROR;
  }
  if (dc->tempOutput) unlink(dc->outputPath.c_str());
  dc->writePath.clear();
  return result;
}

BOOL QuellorSetJobOptions(HDC hdc, const QuellorPrintOptions& options) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->type != DcType::Printer || dc->printerName.empty()) return FALSE;
  dc->dialogOptions = options;
  return TRUE;
}

BOOL QuellorGetPrinterOptions(HDC hdc, QuellorPrintOptions* saved, QuellorPrintOptions* ownDefaults) {
  const Dc* dc = FindDc(hdc);
  if (!dc || (dc->type != DcType::Printer && dc->type != DcType::Info) || dc->printerName.empty()) return FALSE;
  if (saved) *saved = dc->savedOptions;
  if (ownDefaults) *ownDefaults = dc->ownDefaults;
  return TRUE;
}

int WINAPI AbortDoc(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->type != DcType::Printer || !dc->inDoc) return SP_ERROR;
  AbortPrinterDc(dc);
  return 1;
}
