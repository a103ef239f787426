// The print spooler of printer DCs: CUPS, or the one a program put in its place.
#include <cups/cups.h>
#include <cups/ppd.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/gdi_internal.h"
#include "platform/sys_internal.h"
#include "platform/win32/spooler.h"

namespace quellor::gdi {
namespace {

std::mutex g_spoolerMutex;
QuellorPrintSpooler g_spooler;
std::atomic<int> g_waitMs{5000};

// CUPS waits a minute for a server that took the connection but does not answer (a stopped
// cupsd), on the caller's thread: every request goes over a connection of our own that gives up
// after the wait.
int GiveUp(http_t*, void*) { return 0; }

std::string NoAnswer() {
  const int ms = g_waitMs.load();
  const std::string wait = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return std::string(cupsServer()) + ": no answer within " + wait + ".";
}

std::string NotReached() { return std::string(cupsServer()) + ": " + std::strerror(errno) + "."; }

// A connection to the print service, or null with the status and the reason.
http_t* Connect(QuellorSpoolStatus& status, std::string& reason) {
  const int waitMs = g_waitMs.load();
  errno = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, waitMs, nullptr);
  if (!http) {
    const bool timedOut = errno == ETIMEDOUT;
    status = timedOut ? QuellorSpoolStatus::NoAnswer : QuellorSpoolStatus::Unreachable;
    reason = timedOut ? NoAnswer() : NotReached();
    return nullptr;
  }
  httpSetTimeout(http, waitMs / 1000.0, &GiveUp, nullptr);
  return http;
}

// CUPS reports a queue it could not ask about as one that does not exist: a failure is taken
// as the server's when the connection broke or timed out.
QuellorSpoolStatus StatusOfLastCupsError(http_t* http, std::string& reason) {
  const ipp_status_t status = cupsLastError();
  reason = cupsLastErrorString();
  const int error = httpError(http);
  if (error == ETIMEDOUT) {
    reason = NoAnswer();
    return QuellorSpoolStatus::NoAnswer;
  }
  if (error == ECONNRESET || error == EPIPE || error == ECONNREFUSED) {
    errno = error;
    reason = NotReached();
    return QuellorSpoolStatus::Unreachable;
  }
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND: return QuellorSpoolStatus::UnknownPrinter;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED: return QuellorSpoolStatus::Unreachable;
    default: return QuellorSpoolStatus::Refused;
  }
}

// Options of a destination that describe the queue rather than ask anything of a job.
bool DescribesTheQueue(const char* name) {
  if (strcasecmp(name, "printer-resolution") == 0) return false;
  for (const char* prefix : {"printer-", "marker-", "device-uri", "auth-info-required"})
    if (strncasecmp(name, prefix, strlen(prefix)) == 0) return true;
  return false;
}

// The queue's state, asked over `http`; null when the service gave no answer.
ipp_t* AskQueueState(http_t* http, const std::string& printer) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   printer.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kAsked[] = {"printer-state", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAsked);
  return cupsDoRequest(http, request, "/");
}

// A stopped queue takes jobs and keeps them: the job waits, for the reason the queue gives.
QuellorSpoolStatus WaitingInStoppedQueue(http_t* http, const std::string& printer, std::string& reason) {
  ipp_t* response = AskQueueState(http, printer);
  if (!response) return QuellorSpoolStatus::Ok;  // the job was taken: that is what counts
  QuellorSpoolStatus status = QuellorSpoolStatus::Ok;
  ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    status = QuellorSpoolStatus::Waiting;
    ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
    reason = "\"" + printer + "\" is stopped" + (text && *text ? " (" + std::string(text) + ")" : std::string()) + ".";
  }
  ippDelete(response);
  return status;
}

// The options of a PPD group and its subgroups with their defaults; installable accessories are
// the printer's equipment, not a job's options.
void CollectDefaults(const ppd_group_t& group, QuellorPrintOptions& defaults) {
  if (strcmp(group.name, "InstallableOptions") == 0) return;
  for (int i = 0; i < group.num_options; ++i) {
    const ppd_option_t& option = group.options[i];
    if (option.num_choices > 1 && option.defchoice[0]) defaults.emplace_back(option.keyword, option.defchoice);
  }
  for (int i = 0; i < group.num_subgroups; ++i) CollectDefaults(group.subgroups[i], defaults);
}

// The printer's own options, read from its PPD as a print dialog reads them (CUPS offers them
// nowhere else); none for a printer without one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
QuellorPrintOptions OwnDefaults(http_t* http, const std::string& printer) {
  QuellorPrintOptions defaults;
  char path[1024] = "";
  time_t modified = 0;
  const http_status_t status = cupsGetPPD3(http, printer.c_str(), &modified, path, sizeof path);
  if (status == HTTP_STATUS_OK) {
    if (ppd_file_t* ppd = ppdOpenFile(path)) {
      for (int i = 0; i < ppd->num_groups; ++i) CollectDefaults(ppd->groups[i], defaults);
      ppdClose(ppd);
    }
  }
  if (path[0]) unlink(path);
  return defaults;
}
#pragma GCC diagnostic pop

QuellorSpoolStatus CupsLookup(http_t* http, const std::string& printer, const std::string& instance,
                              QuellorPrintQueue& queue, std::string& reason) {
  // CUPS looks a name it does not find up again over connections of its own, with its long
  // waits: a service that does not answer must be found out first.
  ipp_t* state = AskQueueState(http, printer);
  if (!state) return StatusOfLastCupsError(http, reason);
  ippDelete(state);
  cups_dest_t* dest = cupsGetNamedDest(http, printer.c_str(), instance.empty() ? nullptr : instance.c_str());
  if (!dest) return StatusOfLastCupsError(http, reason);
  // CUPS names any instance asked for; only a saved one is in the list of destinations.
  if (!instance.empty()) {
    cups_dest_t* all = nullptr;
    const int count = cupsGetDests2(http, &all);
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
  if (!saved || !QuellorParseResolution(saved, &queue.dpiX, &queue.dpiY)) {
    if (cups_dinfo_t* info = cupsCopyDestInfo(http, dest)) {
      if (ipp_attribute_t* res = cupsFindDestDefault(http, dest, info, "printer-resolution")) {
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
  queue.ownDefaults = OwnDefaults(http, printer);
  return QuellorSpoolStatus::Ok;
}

// No printer named: whether the service answers at all (its default destination is asked for).
QuellorSpoolStatus CupsAnswers(http_t* http, std::string& reason) {
  ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  if (!response) return StatusOfLastCupsError(http, reason);
  ippDelete(response);
  return QuellorSpoolStatus::Ok;
}

QuellorSpoolStatus CupsLookup(const std::string& printer, const std::string& instance, QuellorPrintQueue& queue,
                              std::string& reason) {
  QuellorSpoolStatus status = QuellorSpoolStatus::Ok;
  http_t* http = Connect(status, reason);
  if (!http) return status;
  status = printer.empty() ? CupsAnswers(http, reason) : CupsLookup(http, printer, instance, queue, reason);
  httpClose(http);
  return status;
}

QuellorSpoolStatus CupsSubmit(const QuellorPrintJob& job, std::string& reason) {
  QuellorSpoolStatus status = QuellorSpoolStatus::Ok;
  http_t* http = Connect(status, reason);
  if (!http) return status;
  cups_option_t* options = nullptr;
  int count = 0;
  for (const auto& [name, value] : job.options) count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  // An instance is a set of saved options; the job goes to the queue itself.
  const int id = cupsPrintFile2(http, job.printer.c_str(), job.file.c_str(), job.title.c_str(), count, options);
  cupsFreeOptions(count, options);
  status = id > 0 ? WaitingInStoppedQueue(http, job.printer, reason) : StatusOfLastCupsError(http, reason);
  httpClose(http);
  return status;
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

BOOL QuellorParseResolution(const char* text, int* x, int* y) {
  if (!text || !x || !y) return FALSE;
  char* end = nullptr;
  const long a = std::strtol(text, &end, 10);
  if (end == text) return FALSE;
  long b = a;
  if (*end == 'x') {
    const char* second = end + 1;
    b = std::strtol(second, &end, 10);
    if (end == second) return FALSE;
  }
  double scale = 0;
  if (strcasecmp(end, "dpi") == 0) scale = 1.0;
  else if (strcasecmp(end, "dpcm") == 0) scale = 2.54;
  if (scale == 0 || a <= 0 || b <= 0 || a > 9600 || b > 9600) return FALSE;
  *x = static_cast<int>(a * scale + 0.5);
  *y = static_cast<int>(b * scale + 0.5);
  return TRUE;
}

BOOL QuellorPrintServiceAnswers(void) {
  QuellorPrintQueue queue;
  std::string reason;
  if (quellor::gdi::LookUpPrinter("", "", queue, reason) != QuellorSpoolStatus::NoAnswer) return TRUE;
  quellor::sys::SetLastErrorWithReason(ERROR_TIMEOUT, reason);
  return FALSE;
}

namespace {
thread_local bool t_offline = false;
thread_local std::string t_onlineServer;  // the server to return to
}  // namespace

BOOL QuellorSetPrintServiceOffline(BOOL offline) {
  const BOOL was = t_offline ? TRUE : FALSE;
  if (offline && !t_offline) {
    // CUPS keeps a host's port apart from its name.
    const char* server = cupsServer();
    t_onlineServer = server ? server : "";
    if (!t_onlineServer.empty() && t_onlineServer[0] != '/') t_onlineServer += ":" + std::to_string(ippPort());
    // A socket below a file that is no folder: every connection fails at once.
    cupsSetServer("/dev/null/quellor-print-service-offline");
  } else if (!offline && t_offline) {
    cupsSetServer(t_onlineServer.empty() ? nullptr : t_onlineServer.c_str());
  }
  t_offline = offline != FALSE;
  return was;
}

int QuellorSetPrintServiceWait(int milliseconds) {
  return quellor::gdi::g_waitMs.exchange(milliseconds > 0 ? milliseconds : 1);
}

QuellorPrintSpooler QuellorSetPrintSpooler(QuellorPrintSpooler spooler) {
  std::lock_guard<std::mutex> lock(quellor::gdi::g_spoolerMutex);
  std::swap(spooler, quellor::gdi::g_spooler);
  return spooler;
}
