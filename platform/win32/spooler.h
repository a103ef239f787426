// The print spooler behind printer DCs: CUPS unless a program (a test) puts in its own.
//
// CreateDCA/CreateICA look the printer up: "name" or "name/instance" (a CUPS instance, whose
// saved options go with every job). EndDoc submits the finished PDF with the job's options,
// named as CUPS names them: the queue's saved options, then the options the print dialog chose
// (QuellorSetJobOptions), then what the DEVMODE chose ("media", "orientation-requested",
// "copies", "sides") and "printer-resolution" when the queue or the DEVMODE named the DC's
// resolution. A failure sets the last error; FormatMessageA adds the spooler's reason. A job that
// a stopped queue took waits there: EndDoc succeeds and leaves ERROR_NOT_READY with the queue's
// reason as the last error. A spooler that takes the connection but does not answer in time
// fails with ERROR_TIMEOUT.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/types.h"

#ifndef QUELLOR_PLATFORM_API
#define QUELLOR_PLATFORM_API __attribute__((visibility("default")))
#endif

using QuellorPrintOptions = std::vector<std::pair<std::string, std::string>>;

enum class QuellorSpoolStatus {
  Ok,
  UnknownPrinter,  // no such queue or instance: ERROR_INVALID_PRINTER_NAME
  Unreachable,     // no spooler to connect to: ERROR_NOT_READY
  NoAnswer,        // the spooler took the connection but did not answer in time: ERROR_TIMEOUT
  Refused,         // the queue refuses the job: ERROR_WRITE_FAULT
  Waiting,         // the job was taken but waits in a stopped queue (a submission only)
};

// What a lookup found out about a queue.
struct QuellorPrintQueue {
  int dpiX = 0, dpiY = 0;      // the queue's resolution; 0 = it names none
  QuellorPrintOptions options;  // saved options of the queue or instance
  // The printer's own options (those of its PPD, which a print dialog shows) with their
  // defaults; installable accessories are no job's options and are left out.
  QuellorPrintOptions ownDefaults;
};

struct QuellorPrintJob {
  std::string printer, instance;  // instance empty for the queue itself
  std::string file;               // the PDF to print
  std::string title;
  QuellorPrintOptions options;
};

struct QuellorPrintSpooler {
  std::function<QuellorSpoolStatus(const std::string& printer, const std::string& instance,
                                    QuellorPrintQueue& queue, std::string& reason)>
      lookup;
  std::function<QuellorSpoolStatus(const QuellorPrintJob& job, std::string& reason)> submit;
};

// Installs a spooler (an empty function keeps CUPS for that step) and returns the previous one.
QUELLOR_PLATFORM_API QuellorPrintSpooler QuellorSetPrintSpooler(QuellorPrintSpooler spooler);

// A resolution as CUPS writes it ("300dpi", "300x600dpi", "118dpcm") in dots per inch; FALSE for
// anything else.
QUELLOR_PLATFORM_API BOOL QuellorParseResolution(const char* text, int* x, int* y);

// Whether the print service answers within the wait. Programs whose own print dialog asks CUPS
// with its long waits call it first. A service that cannot be reached at all answers in its
// way: there is nothing to wait for. FALSE sets ERROR_TIMEOUT with the reason.
QUELLOR_PLATFORM_API BOOL QuellorPrintServiceAnswers(void);

// While on, the calling thread's CUPS calls (a program's own print dialog's among them) find no
// print service, at once, instead of waiting on one that does not answer; off returns to the
// service named before. Returns the previous state.
QUELLOR_PLATFORM_API BOOL QuellorSetPrintServiceOffline(BOOL offline);

// How long a step with CUPS (connecting, each answer) may take before the print fails with
// ERROR_TIMEOUT; returns the previous wait. 5000 ms unless set.
QUELLOR_PLATFORM_API int QuellorSetPrintServiceWait(int milliseconds);

// Options the print dialog chose for the job of a printer DC (pages per sheet, priority, billing,
// the printer's own options), named as CUPS names them. They beat the options the queue saved;
// what the DEVMODE chose beats them. FALSE for a DC that is no spooled printer.
QUELLOR_PLATFORM_API BOOL QuellorSetJobOptions(HDC hdc, const QuellorPrintOptions& options);

// What the lookup of a printer DC (or information context) found: the options its queue or
// instance saved, and the printer's own options with their defaults (QuellorPrintQueue). FALSE
// for a DC that is no spooled printer.
QUELLOR_PLATFORM_API BOOL QuellorGetPrinterOptions(HDC hdc, QuellorPrintOptions* saved,
                                                   QuellorPrintOptions* ownDefaults);
