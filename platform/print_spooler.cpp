// The print spooler of printer DCs: CUPS, or the one a program put in its place.
#include <cups/cups.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/gdi_internal.h"
#include "platform/win32/spooler.h"

namespace quellor::gdi {
namespace {

std::mutex g_spoolerMutex;
QuellorPrintSpooler g_spooler;

// CUPS reports a queue it could not ask about as one that does not exist: a failure is taken
// as the server's when the server does not answer.
QuellorSpoolStatus StatusOfLastCupsError(std::string& reason) {
  const ipp_status_t status = cupsLastError();
  reason = cupsLastErrorString();
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) {
    reason = std::string("The print service at ") + cupsServer() + " does not answer.";
    return QuellorSpoolStatus::Unreachable;
  }
  httpClose(http);
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND: return QuellorSpoolStatus::UnknownPrinter;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED: return QuellorSpoolStatus::Unreachable;
    default: return QuellorSpoolStatus::Refused;
  }
}

// "300dpi", "300x600dpi" or "118dpcm" in dots per inch; false for anything else.
bool ParseResolution(const char* text, int& x, int& y) {
  char* end = nullptr;
  const long a = std::strtol(text, &end, 10);
  long b = a;
  if (end != text && *end == 'x') {
    const char* second = end + 1;
    b = std::strtol(second, &end, 10);
    if (end == second) return false;
  }
  double scale = 0;
  if (strcasecmp(end, "dpi") == 0) scale = 1.0;
  else if (strcasecmp(end, "dpcm") == 0) scale = 2.54;
  if (scale == 0 || a <= 0 || b <= 0) return false;
  x = static_cast<int>(a * scale + 0.5);
  y = static_cast<int>(b * scale + 0.5);
  return true;
}

// Options of a destination that describe the queue rather than ask anything of a job.
bool DescribesTheQueue(const char* name) {
  if (strcasecmp(name, "printer-resolution") == 0) return false;
  for (const char* prefix : {"printer-", "marker-", "device-uri", "auth-info-required"})
    if (strncasecmp(name, prefix, strlen(prefix)) == 0) return true;
  return false;
}

QuellorSpoolStatus CupsLookup(const std::string& printer, const std::string& instance, QuellorPrintQueue& queue,
                              std::string& reason) {
  cups_dest_t* dest =
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), instance.empty() ? nullptr : instance.c_str());
  if (!dest) return StatusOfLastCupsError(reason);
  // CUPS names any instance asked for; only a saved one is in the list of destinations.
  if (!instance.empty()) {
    cups_dest_t* all = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &all);
    const bool saved = cupsGetDest(printer.c_str(), instance.c_str(), count, all) != nullptr;
    cupsFreeDests(count, all);
    if (!saved) {
      cupsFreeDests(1, dest);
      reason = "No instance \"" + instance + "\" of \"" + printer + "\" is saved.";
      return QuellorSpoolStatus::UnknownPrinter;
    }
  }
  queue = QuellorPrintQueue{};
  for (int i = 0; i < dest->num_options; ++i) {
    const cups_option_t& o = dest->options[i];
    if (!DescribesTheQueue(o.name)) queue.options.emplace_back(o.name, o.value);
  }
  // A resolution saved with the queue or instance, else the queue's default.
  const char* saved = cupsGetOption("printer-resolution", dest->num_options, dest->options);
  if (!saved) saved = cupsGetOption("Resolution", dest->num_options, dest->options);
  if (!saved || !ParseResolution(saved, queue.dpiX, queue.dpiY)) {
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
      if (ipp_attribute_t* res = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int y = 0;
        const int x = ippGetResolution(res, 0, &y, &units);
        const double scale = units == IPP_RES_PER_CM ? 2.54 : 1.0;
        if (x > 0 && y > 0) {
          queue.dpiX = static_cast<int>(x * scale + 0.5);
          queue.dpiY = static_cast<int>(y * scale + 0.5);
        }
      }
      cupsFreeDestInfo(info);
    }
  }
  cupsFreeDests(1, dest);
  return QuellorSpoolStatus::Ok;
}

QuellorSpoolStatus CupsSubmit(const QuellorPrintJob& job, std::string& reason) {
  cups_option_t* options = nullptr;
  int count = 0;
  for (const auto& [name, value] : job.options) count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  // An instance is a set of saved options; the job goes to the queue itself.
  const int id = cupsPrintFile(job.printer.c_str(), job.file.c_str(), job.title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (id > 0) return QuellorSpoolStatus::Ok;
  return StatusOfLastCupsError(reason);
}

QuellorPrintSpooler Current() {
  std::lock_guard<std::mutex> lock(g_spoolerMutex);
  return g_spooler;
}

}  // namespace

QuellorSpoolStatus LookUpPrinter(const std::string& printer, const std::string& instance, QuellorPrintQueue& queue,
                                 std::string& reason) {
  const QuellorPrintSpooler spooler = Current();
  return spooler.lookup ? spooler.lookup(printer, instance, queue, reason) : CupsLookup(printer, instance, queue, reason);
}

QuellorSpoolStatus SubmitPrintJob(const QuellorPrintJob& job, std::string& reason) {
  const QuellorPrintSpooler spooler = Current();
  return spooler.submit ? spooler.submit(job, reason) : CupsSubmit(job, reason);
}

}  // namespace quellor::gdi

QuellorPrintSpooler QuellorSetPrintSpooler(QuellorPrintSpooler spooler) {
  std::lock_guard<std::mutex> lock(quellor::gdi::g_spoolerMutex);
  std::swap(spooler, quellor::gdi::g_spooler);
  return spooler;
}
