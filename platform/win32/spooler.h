// The print spooler behind printer DCs: CUPS unless a program (a test) puts in its own.
//
// CreateDCA/CreateICA look the printer up: "name" or "name/instance" (a CUPS instance, whose
// saved options go with every job). EndDoc submits the finished PDF with the job's options,
// named as CUPS names them: the queue's saved options, then what the DEVMODE chose ("media",
// "orientation-requested", "copies", "sides") and "printer-resolution" when the queue or the
// DEVMODE named the DC's resolution. A failure sets the last error; FormatMessageA adds the spooler's reason.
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
  Unreachable,     // the spooler does not answer: ERROR_NOT_READY
  Refused,         // the queue refuses the job: ERROR_WRITE_FAULT
};

// What a lookup found out about a queue.
struct QuellorPrintQueue {
  int dpiX = 0, dpiY = 0;      // the queue's resolution; 0 = it names none
  QuellorPrintOptions options;  // saved options of the queue or instance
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
