#include "barcode/frontend/print_path.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "barcode/frontend/CbcHDC.h"
#include "barcode/frontend/defaults.h"
#include "barcode/frontend/print_step.h"
#include "barcode/frontend/request_interpreter.h"
#include "common/log.h"
#include "common/translate.h"
#include "platform/win32.h"

namespace {

std::recursive_mutex g_printLock;
static_assert(std::is_trivially_destructible_v<std::recursive_mutex>);
bool g_initialised = false;

// The log is closed when the library is unloaded: a host that loads and unloads it for each
// job would otherwise keep a descriptor and a buffer per load. A print still running on another
// thread while the process ends keeps the log open (the process's end closes it).
struct CloseLogOnUnload {
  ~CloseLogOnUnload() {
    if (!g_printLock.try_lock()) return;
    CloseLogFile();
    g_printLock.unlock();
  }
} g_closeLogOnUnload;
bool g_pieceMode = false;
char g_banner[kBannerSize] = {};

// The set-up and a reload read some forty profile keys: one bracket finds and reads each file
// once instead of once per key.
struct ProfileReads {
  ProfileReads() { QuellorBeginProfileReads(); }
  ~ProfileReads() { QuellorEndProfileReads(); }
  ProfileReads(const ProfileReads&) = delete;
  ProfileReads& operator=(const ProfileReads&) = delete;
};

// A set-defaults call before the first print must survive that print's initialisation.
bool g_setDefaultsPending = false;
SetDefaultsRecord g_setDefaults = {};

// The pending command of a thread lives with the thread: its storage is bounded by
// kMaxCommandLength and freed when the thread ends, and a later thread that is given the same
// id never inherits it.
struct PendingCommand {
  bool exists = false;
  bool overflowed = false;
  std::string bytes;
};
thread_local PendingCommand t_pending;

// The error text that records point to after a call: each thread that printed has a buffer of
// its own, kept until its next call whatever the number of threads. A host may read the text
// after its thread has ended, so the buffer of an ended thread is kept further, among the last
// kKeptEndedTexts of them, and freed only when more threads have ended.
struct ErrorTextBuffer {
  char text[kFailureBufferSize];
  ErrorTextBuffer* next = nullptr;  // in the queue of ended threads' texts
};

constexpr int kKeptEndedTexts = 64;

// Texts of ended threads, oldest first. Never destroyed: threads may end during the exit of the
// process, after its static objects are gone.
struct EndedTexts {
  std::mutex lock;
  ErrorTextBuffer* oldest = nullptr;
  ErrorTextBuffer* newest = nullptr;
  int count = 0;

  void Keep(ErrorTextBuffer* buffer) {
    ErrorTextBuffer* dropped = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock);
      if (newest) newest->next = buffer;
      else oldest = buffer;
      newest = buffer;
      if (++count > kKeptEndedTexts) {
        dropped = oldest;
        oldest = oldest->next;
        --count;
      }
    }
    delete dropped;
  }
};

EndedTexts& TheEndedTexts() {
  static EndedTexts* texts = new EndedTexts;
  return *texts;
}

struct ThreadErrorText {
  ErrorTextBuffer* buffer = nullptr;
  ~ThreadErrorText() {
    if (buffer) TheEndedTexts().Keep(buffer);
    buffer = nullptr;
  }
};
thread_local ThreadErrorText t_errorText;

// Null only when the buffer cannot be made (out of memory).
char* ErrorTextOfThisThread() {
  if (!t_errorText.buffer) {
    TheEndedTexts();  // made before any thread ends
    t_errorText.buffer = new (std::nothrow) ErrorTextBuffer;
  }
  return t_errorText.buffer ? t_errorText.buffer->text : nullptr;
}

unsigned long ThreadId() { return static_cast<unsigned long>(GetCurrentThreadId()); }

void AppendBounded(PendingCommand& pending, const char* bytes, int length) {
  if (length <= 0) return;
  size_t room = kMaxCommandLength - pending.bytes.size();
  size_t n = static_cast<size_t>(length);
  if (n > room) {
    n = room;
    pending.overflowed = true;
  }
  pending.bytes.append(bytes, n);
}

constexpr const char* kPendingDiscarded = "; the command pending via data channel was discarded";

bool EndsWithMarker(const char* text, int length) {
  return length >= kPieceMarkerLength &&
         std::memcmp(text + length - kPieceMarkerLength, kPieceMarker, kPieceMarkerLength) == 0;
}

// Reports a failure of the print path itself. The record's own text may be unusable (null or of
// negative length), so the report shows the text given here.
void ReportPathFailure(CbcHDC* surface, PrintRequestItem* record, const char* shownText, int shownLength,
                       const char* format, ...) __attribute__((format(printf, 5, 6)));
void ReportPathFailure(CbcHDC* surface, PrintRequestItem* record, const char* shownText, int shownLength,
                       const char* format, ...) {
  char text[kFailureBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  PrintRequestItem shown = *record;
  shown.text = shownText;
  shown.textLength = shownLength;
  shown.errorText = nullptr;
  ReportRequestError(surface, &shown, "%s", text);
  record->errorText = shown.errorText;
}

// A text this call left in the record moves to this thread's buffer, out of reach of other
// threads' calls. A text the call did not set (a stored piece) stays as the host left it.
// Without memory for it the record keeps the text it has, valid until the next failure.
void KeepErrorTextForThread(PrintRequestItem* record, const char* before) {
  if (record->errorText == before || record->errorText == nullptr || record->errorText[0] == '\0') return;
  char* kept = ErrorTextOfThisThread();
  if (kept == nullptr) return;
  if (kept != record->errorText) std::snprintf(kept, kFailureBufferSize, "%s", record->errorText);
  record->errorText = kept;
}

// A refused text breaks the sequence of pieces like any other: a pending command goes.
bool DiscardPendingCommand() {
  if (!g_pieceMode || !ChannelBufferPending()) return false;
  ChannelBufferClear();
  return true;
}

int PrintPath(HDC dc, PrintRequestItem* record, int clipboard, int xResolution, int yResolution) {
  // The thread id costs a system call: asked only when the line is written.
  if (LogWouldWrite(9)) LogLine(9, "\n>> Enter Quellor, hdc = %p, tid = 0x%08lx\n", static_cast<void*>(dc), ThreadId());
  if (!g_initialised) InitLibraryOnce(g_banner, sizeof g_banner);
  CbcWinHDC surface(dc);
  if (record == nullptr) {
    LogLine(1, "\n<< Leave Quellor, result = 0, errormsg = no request record\n");
    return 0;
  }

  const char* text = record->text;
  int length = record->textLength;
  if (text == nullptr || length < 0) {
    const bool discarded = DiscardPendingCommand();
    ReportPathFailure(&surface, record, "", 0, "invalid request text (%s, length %d)%s",
                      text == nullptr ? "none" : "given", length, discarded ? kPendingDiscarded : "");
    LogLine(1, "\n<< Leave Quellor, result = 0, errormsg = %s\n", record->errorText);
    return 0;
  }

  if (dc == nullptr) {
    const bool discarded = DiscardPendingCommand();
    ReportPathFailure(&surface, record, "", 0, "no device context given with the request%s",
                      discarded ? kPendingDiscarded : "");
    LogLine(1, "\n<< Leave Quellor, result = 0, errormsg = %s\n", record->errorText);
    return 0;
  }

  char command[kMaxCommandLength + 1];
  if (length >= 1 && text[0] == '%') {
    ++text;
    --length;
    g_pieceMode = true;
  }
  if (g_pieceMode) {
    if (ChannelBufferPending()) {
      if (length < 2 || text[0] != '&') {
        ReportPathFailure(&surface, record, text, length, "received incomplete command via data channel: %s",
                          EscapeForLog(text, length));
        ChannelBufferClear();
        return 0;
      }
      if (EndsWithMarker(text, length)) {
        // A middle piece. The marker alone (its "&" is the leading one) is an empty middle piece:
        // the command goes on.
        if (length > kPieceMarkerLength) ChannelBufferAppend(text + 1, length - 1 - kPieceMarkerLength);
        return 1;
      }
      ChannelBufferAppend(text + 1, length - 1);
      const bool overflowed = ChannelBufferOverflowed();
      int taken = ChannelBufferGet(command, kMaxCommandLength, true);
      command[taken] = '\0';
      ChannelBufferClear();
      if (overflowed) {
        ReportPathFailure(&surface, record, command, taken,
                          "command received via data channel is longer than %d bytes", kMaxCommandLength);
        LogLine(1, "\n<< Leave Quellor, result = 0, errormsg = %s\n", record->errorText);
        return 0;
      }
      text = command;
      length = taken;
    } else if (EndsWithMarker(text, length)) {
      ChannelBufferStart(text, length - kPieceMarkerLength);
      LogLine(1, "\n====\n");
      LogLine(3, "\nControl channel signaled start of command.\n");
      return 1;
    }
  }
  int result = DoBarcodePrint(&surface, text, length, record, clipboard, xResolution, yResolution);
  if (!LogWouldWrite(1)) return result;
  if (record->errorText != nullptr && record->errorText[0] != '\0')
    LogLine(1, "\n<< Leave Quellor, result = %d, errormsg = %s\n", result, record->errorText);
  else
    LogLine(9, "\n<< Leave Quellor, result = %d\n", result);
  return result;
}

}  // namespace

std::recursive_mutex& ThePrintLock() { return g_printLock; }

int HandlePrintCall(HDC dc, PrintRequestItem* record, int clipboard, int xResolution, int yResolution) {
  std::lock_guard<std::recursive_mutex> lock(g_printLock);
  const char* before = record != nullptr ? record->errorText : nullptr;
  int result = PrintPath(dc, record, clipboard, xResolution, yResolution);
  if (record != nullptr) KeepErrorTextForThread(record, before);
  return result;
}

int HandleTestPrintCall(HDC dc, PrintRequestItem* record) { return HandlePrintCall(dc, record, 0, 0, 0); }

int FailPrintCallOnException(PrintRequestItem* record, const char* reason) noexcept {
  try {
    std::lock_guard<std::recursive_mutex> lock(g_printLock);
    char* kept = ErrorTextOfThisThread();
    if (kept == nullptr) throw std::bad_alloc();
    std::snprintf(kept, kFailureBufferSize, "internal error while printing: %s\n", reason ? reason : "unknown");
    LogLine(1, "\n<< Leave Quellor, result = 0, errormsg = %s\n", kept);
    if (record != nullptr) record->errorText = kept;
  } catch (...) {
    // The lock itself failed: the record gets a text that needs no memory.
    if (record != nullptr) record->errorText = "internal error while printing\n";
  }
  return 0;
}

int InitLibraryOnce(char* buffer, int size) {
  if (g_initialised) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 1;
  }
  ProfileReads reads;
  CTranslate& tr = TheTranslator();
  const char* section = tr.GetText(104, 18, true);
  InitLogFile(tr.GetText(104, 234, true), section);
  ReadDefaultsFromIni(section);
  if (g_setDefaultsPending) ApplySetDefaultsRecord(&g_setDefaults);
  g_setDefaultsPending = false;
  if (buffer != nullptr && size > 0) {
    int n = std::snprintf(buffer, static_cast<size_t>(size), tr.GetFormat(104, 111, "sss"), kVersionText,
                          tr.GetText(104, 110), "barcode.ini");
    if (n >= 0 && n < size - 1) {
      buffer[n] = '\n';
      buffer[n + 1] = '\0';
    }
    LogText(1, tr.GetFormat(104, 112, "s"), buffer);
  }
  g_initialised = true;
  return 1;
}

int PinLibrary() {
  HMODULE self = GetModuleHandleA("barcode");
  if (self == nullptr) return static_cast<int>(GetLastError());
  char path[1025] = {};
  if (GetModuleFileNameA(self, path, 1024) == 0) return static_cast<int>(GetLastError());
  if (LoadLibraryA(path) == nullptr) return static_cast<int>(GetLastError());
  return 0;
}

int InitializeLibrary(char* text, int size) {
  std::lock_guard<std::recursive_mutex> lock(g_printLock);
  int pinned = PinLibrary();
  // Logged once the log is set up: the first call opens it.
  if (!g_initialised) InitLibraryOnce(g_banner, sizeof g_banner);
  if (pinned != 0) LogLine(1, "Barcode library not pinned in memory: error %d\n", pinned);
  if (text != nullptr && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", g_banner);
  return 1;
}

int GetVersionInfoRecord(VersionInfoRecord** info) {
  static VersionInfoRecord record = {2, kVersionText, kVersionBuild, kFeatureWord};
  std::lock_guard<std::recursive_mutex> lock(g_printLock);
  if (info == nullptr) return 0;
  *info = &record;
  return 1;
}

int GetVersionText(char* buffer, int size) {
  std::lock_guard<std::recursive_mutex> lock(g_printLock);
  if (buffer != nullptr && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", kVersionText);
  return 0;
}

int ReloadDefaults() {
  std::lock_guard<std::recursive_mutex> lock(g_printLock);
  ProfileReads reads;
  ReadDefaultsFromIni(TheTranslator().GetText(104, 18, true));
  g_setDefaultsPending = false;
  return 0;
}

int HandleSetDefaultsCall(const SetDefaultsRecord* record) {
  std::lock_guard<std::recursive_mutex> lock(g_printLock);
  if (!ApplySetDefaultsRecord(record)) return 0;
  if (!g_initialised) {
    g_setDefaults = *record;
    g_setDefaultsPending = true;
  }
  return 1;
}

void ChannelBufferStart(const char* bytes, int length) {
  LogLine(6, "S id %lu\n", ThreadId());
  t_pending.exists = true;
  t_pending.overflowed = false;
  t_pending.bytes.clear();
  AppendBounded(t_pending, bytes, length);
}

void ChannelBufferAppend(const char* bytes, int length) {
  LogLine(6, "A id %lu\n", ThreadId());
  t_pending.exists = true;
  AppendBounded(t_pending, bytes, length);
}

int ChannelBufferGet(char* out, int capacity, bool log) {
  LogLine(6, "G id %lu\n", ThreadId());
  if (!t_pending.exists || out == nullptr || capacity <= 0) return 0;
  int n = static_cast<int>(t_pending.bytes.size());
  if (n > capacity) n = capacity;
  std::memcpy(out, t_pending.bytes.data(), static_cast<size_t>(n));
  if (log && LogWouldWrite(3)) LogLine(3, "Received command via data channel: \"%s\"\n", EscapeForLog(out, n));
  return n;
}

bool ChannelBufferPending() {
  LogLine(6, "I id %lu\n", ThreadId());
  return t_pending.exists && !t_pending.bytes.empty();
}

bool ChannelBufferOverflowed() { return t_pending.exists && t_pending.overflowed; }

void ChannelBufferClear() {
  LogLine(6, "C id %lu\n", ThreadId());
  t_pending.exists = false;
  t_pending.overflowed = false;
  std::string().swap(t_pending.bytes);
}

void ResetPrintPathForTesting() {
  std::lock_guard<std::recursive_mutex> lock(g_printLock);
  g_initialised = false;
  g_pieceMode = false;
  g_setDefaultsPending = false;
  g_banner[0] = '\0';
  t_pending = PendingCommand{};
  InitDefaultsRecord();
}
