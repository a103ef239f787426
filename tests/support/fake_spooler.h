// A print spooler standing in for CUPS while it is installed: it knows the queues it is given
// ("name" or "name/instance"), keeps each job it takes with the PDF it was handed, and fails
// a lookup or a submission where a test says so.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace testsupport {

class FakeSpooler {
 public:
  struct Queue {
    int dpi = 0;  // 0: the queue names no resolution
    QuellorPrintOptions options{};
    QuellorPrintOptions ownDefaults{};  // the printer's own options with their defaults (its PPD's)
    int dpiY = 0;                     // 0: as dpi
  };
  struct Job {
    QuellorPrintJob job;
    std::string pdf;  // the file's bytes when it was submitted

    const std::string* Option(const std::string& name) const {
      for (const auto& [key, value] : job.options)
        if (key == name) return &value;
      return nullptr;
    }
  };

  std::map<std::string, Queue> queues;
  // Status and reason of every lookup (when not Ok) and of every submission (a job submitted
  // with Waiting is kept, as a stopped queue keeps it).
  QuellorSpoolStatus lookupStatus = QuellorSpoolStatus::Ok, submitStatus = QuellorSpoolStatus::Ok;
  std::string lookupReason, submitReason;
  std::vector<Job> jobs;

  FakeSpooler() {
    QuellorPrintSpooler mine;
    mine.lookup = [this](const std::string& printer, const std::string& instance, QuellorPrintQueue& queue,
                         std::string& reason) {
      if (lookupStatus != QuellorSpoolStatus::Ok) {
        reason = lookupReason;
        return lookupStatus;
      }
      const auto it = queues.find(instance.empty() ? printer : printer + "/" + instance);
      if (it == queues.end()) {
        reason = "The printer or class does not exist.";
        return QuellorSpoolStatus::UnknownPrinter;
      }
      queue.dpiX = it->second.dpi;
      queue.dpiY = it->second.dpiY > 0 ? it->second.dpiY : it->second.dpi;
      queue.options = it->second.options;
      queue.ownDefaults = it->second.ownDefaults;
      return QuellorSpoolStatus::Ok;
    };
    mine.submit = [this](const QuellorPrintJob& job, std::string& reason) {
      // A stopped queue takes the job and keeps it.
      if (submitStatus == QuellorSpoolStatus::Ok || submitStatus == QuellorSpoolStatus::Waiting) {
        std::ifstream in(job.file, std::ios::binary);
        jobs.push_back({job, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
      }
      if (submitStatus != QuellorSpoolStatus::Ok) reason = submitReason;
      return submitStatus;
    };
    m_previous = QuellorSetPrintSpooler(mine);
  }
  ~FakeSpooler() { QuellorSetPrintSpooler(m_previous); }
  FakeSpooler(const FakeSpooler&) = delete;
  FakeSpooler& operator=(const FakeSpooler&) = delete;

 private:
  QuellorPrintSpooler m_previous;
};

// The text FormatMessageA gives for the last error, on one line.
inline std::string LastErrorText() {
  char text[1024] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                 GetLastError(), 0, text, sizeof text, nullptr);
  return text;
}

}  // namespace testsupport
